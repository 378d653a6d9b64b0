#pragma once

#include "chart/Canvas.h"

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
class PainterCanvas : public chart::Canvas
{
public:
    explicit PainterCanvas(QPainter &painter);

    void setPenColor(QColor color) override;
    void setPenWidth(int width) override;
    void setPenStyle(Qt::PenStyle style) override;
    void setBrushColor(QColor color) override;
    void setFontName(const QString &name) override;
    void setFontSize(int points) override;
    void setFontColor(QColor color) override;

    void fillRect(int left, int top, int right, int bottom) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void textOut(int x, int y, const QString &text) override;

private:
    void updateFont();

    QPainter &m_painter;
    QColor m_penColor { Qt::black };
    int m_penWidth = 1;
    Qt::PenStyle m_penStyle = Qt::SolidLine;
    QColor m_brushColor { Qt::white };
    QString m_fontName;
    int m_fontPoints = 10;
    QColor m_fontColor { Qt::black };
    QFont m_font;
    QPoint m_position;
};

} // namespace korvel::report
