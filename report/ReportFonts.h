#pragma once

// The families the report and its chart draw with, and the fonts that stand
// in for them where a system has none of them.

#include <QString>
#include <QStringList>

namespace korvel::report {

// Registers the font files of `folder` for each family the system lacks
// together with the one that could stand in for it. Returns the families
// still missing afterwards: their text would show as empty boxes. Needs a
// QGuiApplication.
QStringList addMissingReportFonts(const QString &folder);

} // namespace korvel::report
