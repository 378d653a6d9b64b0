#include "ReportFonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

#include <array>

using namespace Qt::StringLiterals;

namespace korvel::report {

namespace {

struct Stand
{
    QString wanted; // what the text asks for first
    QString fallback; // the same metrics, and what the file holds
    QString fileName;
};

// Kept in step with the families of PdfReport.cpp and PainterCanvas.cpp.
const std::array<Stand, 2> &stands()
{
    static const std::array<Stand, 2> list { {
        { u"Times New Roman"_s, u"Liberation Serif"_s, u"LiberationSerif-Regular.ttf"_s },
        { u"Courier New"_s, u"Liberation Mono"_s, u"LiberationMono-Regular.ttf"_s },
    } };
    return list;
}

bool available(const Stand &stand)
{
    return QFontDatabase::hasFamily(stand.wanted) || QFontDatabase::hasFamily(stand.fallback);
}

} // namespace

QStringList addMissingReportFonts(const QString &folder)
{
    const QDir dir(folder);
    QStringList missing;
    for (const Stand &stand : stands()) {
        if (available(stand))
            continue;
        const QString path = dir.filePath(stand.fileName);
        const int id = QFileInfo::exists(path) ? QFontDatabase::addApplicationFont(path) : -1;
        if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(stand.fallback))
            missing << stand.wanted;
    }
    return missing;
}

} // namespace korvel::report
