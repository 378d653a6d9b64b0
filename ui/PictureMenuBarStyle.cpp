/*
 * Lays out and paints a menu bar item that has both an icon and a caption with the two side by
 * side, and leaves everything else to the base style. The size step and the paint step each
 * compute the same content width, picture side plus Gap plus caption width, so they must change
 * together or the caption no longer fits its item.
 */
#include "PictureMenuBarStyle.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace korvel::ui {

QSize PictureMenuBarStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
    const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (type != CT_MenuBarItem || !item || item->icon.isNull() || item->text.isEmpty())
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const int side = pixelMetric(PM_SmallIconSize, option, widget);
    const QSize text = item->fontMetrics.size(Qt::TextShowMnemonic, item->text);
    // With a 16 pixel icon and a caption of 50 by 15 this gives 70 by 16, which the base style
    // then turns into the item's size.
    const QSize contents(side + Gap + text.width(), std::max(side, text.height()));
    return QProxyStyle::sizeFromContents(type, option, contents, widget);
}

void PictureMenuBarStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
    const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (element != CE_MenuBarItem || !item || item->icon.isNull() || item->text.isEmpty()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The base style draws the item's face alone.
    QStyleOptionMenuItem face = *item;
    // Text and icon are both cleared, as the base style would otherwise paint them under the
    // picture and caption drawn below.
    face.text.clear();
    face.icon = QIcon();
    QProxyStyle::drawControl(element, &face, painter, widget);

    const bool enabled = item->state & State_Enabled;
    const int side = pixelMetric(PM_SmallIconSize, option, widget);
    const QSize text = item->fontMetrics.size(Qt::TextShowMnemonic, item->text);
    QRect content(QPoint(), QSize(side + Gap + text.width(), item->rect.height()));
    content.moveCenter(item->rect.center());
    const QRect picture(content.left(), content.top() + (content.height() - side) / 2, side, side);
    item->icon.paint(painter, picture, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    // QRect::right() is the last column inside the rectangle, hence the 1: a 16 pixel picture at
    // left 10 ends at 25 and the caption starts at 30.
    const QRect caption(picture.right() + 1 + Gap, content.top(), text.width(), content.height());
    const bool selected = (item->state & State_Selected) && enabled;
    drawItemText(painter, caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, item->palette,
        enabled, item->text, selected ? QPalette::HighlightedText : QPalette::ButtonText);
}

} // namespace korvel::ui
