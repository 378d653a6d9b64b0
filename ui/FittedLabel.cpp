/*
 * Caps a label's width at the room given and, while its text is wider than that, paints a
 * shortened copy in place of the stored text.
 */
#include "FittedLabel.h"

#include <QPainter>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>

namespace korvel::ui {

void FittedLabel::setFittedText(const QString &text, int room)
{
    setText(text);
    // The cap comes before adjustSize(), which stays within it; a negative room counts as 0.
    setMaximumWidth(std::max(room, 0));
    adjustSize();
    // A tool tip that looks like markup would be shown as markup.
    setToolTip(
        sizeHint().width() > width() ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : QString());
}

void FittedLabel::paintEvent(QPaintEvent *event)
{
    if (sizeHint().width() <= width()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect room = contentsRect();
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(),
        fontMetrics().elidedText(text(), Qt::ElideRight, room.width()), foregroundRole());
}

} // namespace korvel::ui
