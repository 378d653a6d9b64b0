#pragma once

#include <QProxyStyle>

namespace korvel::ui {

// Menu bar styles draw a top-level item's picture instead of its caption;
// this one puts the picture beside the caption, as the items are designed.
class PictureMenuBarStyle : public QProxyStyle
{
public:
    static constexpr int Gap = 4;

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
        const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override;
};

} // namespace korvel::ui
