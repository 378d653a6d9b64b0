#pragma once

#include <QString>
#include <QTextDocument>

namespace korvel::ui {

// Tool tips guess whether a text is markup; a name from a record that looks
// like markup must still show as it was typed.
inline QString plainToolTip(const QString &text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace korvel::ui
