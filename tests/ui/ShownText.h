#pragma once

// What a user reads in a label or a tool tip: Qt shows markup as markup
// unless the text format says plain, so a name like "<b>x</b>" would lose
// its tags and turn bold.

#include <QLabel>
#include <QString>
#include <QTextDocument>

inline QString asRendered(const QString &text, Qt::TextFormat format)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

inline QString shownText(const QLabel *label)
{
    return asRendered(label->text(), label->textFormat());
}

// Qt decides a tool tip's format by Qt::mightBeRichText alone.
inline QString shownToolTip(const QWidget *widget)
{
    return asRendered(widget->toolTip(), Qt::AutoText);
}
