#pragma once

#include "chart/CanvasState.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>

class QPainter;

namespace korvel::report {

// The chart's canvas over any painter: a PDF page, where lines and text stay
// vectors, or an image for a smooth picture. Coordinates are the painter's
// logical ones, so the caller scales the chart by the painter's transform;
// fonts are sized as the chart's pixels (10 points are 13 units) so they
// scale with it. The painter must outlive the canvas; its pen, brush and font
// are the canvas's while it draws.
//
// Starts with pen black, width 1, solid; brush white; font "Courier New"
// 10 points, black.
class PainterCanvas : public chart::CanvasState
{
public:
    explicit PainterCanvas(QPainter &painter);

    void fillRect(int left, int top, int right, int bottom) override;
    void lineTo(int x, int y) override;
    void textOut(int x, int y, const QString &text) override;

private:
    void fontChanged() override;

    QPainter &m_painter;
    QFont m_font;
    bool m_fontSet = false; // m_font is the painter's, and measured
    qreal m_fontHeight = 0;
    qreal m_fontAscent = 0;
};

} // namespace korvel::report
