#pragma once

#include "chart/CanvasState.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QSize>

namespace korvel::chart {

// Paints into a QImage the way a GDI canvas paints into a bitmap: no
// anti-aliasing for lines or text, so the picture keeps to the few colours it
// uses, and fonts sized at 96 pixels per inch whatever the screen says.
// The image must be in a format QPainter paints on (e.g. Format_RGB32) and must
// outlive the canvas; it must not be resized while the canvas exists.
//
// Starts as a fresh GDI canvas does: pen black, width 1, solid; brush white; font
// "Courier New" 10 points, black.
class ImageCanvas : public CanvasState
{
public:
    explicit ImageCanvas(QImage &image);
    ~ImageCanvas() override;

    void fillRect(int left, int top, int right, int bottom) override;
    void lineTo(int x, int y) override;
    void textOut(int x, int y, const QString &text) override;

    // The font as it paints now, and the cell textOut fills for a text.
    QFont font() const { return m_font; }
    QSize textExtent(const QString &text) const;

private:
    void fontChanged() override;

    QPainter m_painter;
    QFont m_font;
};

} // namespace korvel::chart
