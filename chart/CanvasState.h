#pragma once

#include "chart/Canvas.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>

namespace korvel::chart {

// What every painting canvas keeps between calls: pen, brush, font and pen
// position, starting as a fresh GDI canvas does (pen black, width 1, solid;
// brush white; font "Courier New" 10 points, black). The canvases differ only
// in how they paint.
class CanvasState : public Canvas
{
public:
    void setPenColor(QColor color) override { m_penColor = color; }
    // Width 0 paints as 1.
    void setPenWidth(int width) override;
    void setPenStyle(Qt::PenStyle style) override { m_penStyle = style; }
    void setBrushColor(QColor color) override { m_brushColor = color; }
    void setFontName(const QString &name) override;
    void setFontSize(int points) override;
    void setFontColor(QColor color) override { m_fontColor = color; }
    void moveTo(int x, int y) override { m_position = QPoint(x, y); }

    // 10 points are 13 pixels and 8 points 11, as at 96 dpi.
    static int pixelSizeForPoints(int points);

protected:
    CanvasState();

    // The font of the name and size set: Liberation Mono, with Courier New's
    // metrics, stands in where the font is missing; no kerning, so texts
    // keep the character cells their places are counted in.
    QFont baseFont() const;
    // The name or the size changed; also to be called once by the canvas's
    // constructor.
    virtual void fontChanged() = 0;

    QColor m_penColor { Qt::black };
    int m_penWidth = 1;
    Qt::PenStyle m_penStyle = Qt::SolidLine;
    QColor m_brushColor { Qt::white };
    QString m_fontName;
    int m_fontPoints = 10;
    QColor m_fontColor { Qt::black };
    QPoint m_position;
};

} // namespace korvel::chart
