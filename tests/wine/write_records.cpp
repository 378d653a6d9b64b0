// Writes the record set with the Linux build's own record code, for the
// Windows build to read under Wine.

#include "RecordSet.h"

#include "records/ProgramSettings.h"
#include "records/RecordFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <cstdio>

// Saves each entry of recordSet() under its own file name in the folder given as the single
// argument, and stops at the first failure with status 1, leaving the files saved before it.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: write_records FOLDER\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // mkpath also succeeds when the folder already exists, so a repeated run can use the same one.
    if (!QDir().mkpath(folder)) {
        std::fputs("write_records: cannot create the folder\n", stderr);
        return 1;
    }
    const QByteArray key = korvel::records::defaultProgramSettings().recordKey;
    for (korvel::winetest::RecordEntry &entry : korvel::winetest::recordSet()) {
        QString error;
        if (!korvel::records::saveRecordFile(folder + u'/' + entry.fileName, entry.session, key, &error)) {
            std::fprintf(stderr, "write_records: %s\n", qPrintable(error));
            return 1;
        }
    }
    return 0;
}
