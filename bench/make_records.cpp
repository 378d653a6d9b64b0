// make_records N FOLDER: N random valid records under FOLDER with the record
// key of the settings, for profiling korvel360-report by hand.

#include "RecordGenerator.h"
#include "records/ProgramSettings.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = false;
    const int count = args.size() == 3 ? args[1].toInt(&ok) : 0;
    if (!ok || count < 0) {
        std::fputs("usage: make_records N FOLDER\n", stderr);
        return 2;
    }
    const QByteArray key = korvel::records::loadProgramSettings().recordKey;
    return korvel::bench::generateRecords(args[2], count, key) ? 0 : 1;
}
