#include "ReportFonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

#include <array>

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
        { QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
            QStringLiteral("LiberationSerif-Regular.ttf") },
        { QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
            QStringLiteral("LiberationMono-Regular.ttf") },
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
