#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace korvel::ui {

// The text the same keys give under the standard Russian keyboard layout:
// each of a..z becomes the Cyrillic letter on its key; anything else stays.
QString russianLayoutText(QStringView latinText);

// The four accepted forms of the code: as set, upper case, the Russian-layout
// text and its upper case. None for an empty code, which would otherwise let
// an empty field in.
QStringList acceptedAccessCodes(const QString &viewerAccessCode);

// Whole text, case-sensitive, untrimmed.
bool isAcceptedAccessCode(const QString &typed, const QString &viewerAccessCode);

} // namespace korvel::ui
