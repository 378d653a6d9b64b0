#pragma once

#include <QLabel>
#include <QString>
#include <QTextDocument>

namespace korvel::ui {

// Tool tips guess whether a text is markup; a name from a record that looks
// like markup must still show as it was typed.
inline QString plainToolTip(const QString &text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

// A label for text from records and files: never markup, and the user can
// select it to copy it.
inline QLabel *plainLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A message of several lines on one line of a list.
inline QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    return text;
}

} // namespace korvel::ui
