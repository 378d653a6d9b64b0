#pragma once

#include "chart/Canvas.h"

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
class ImageCanvas : public Canvas
{
public:
    explicit ImageCanvas(QImage &image);
    ~ImageCanvas() override;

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

    // The font as it paints now, and the cell textOut fills for a text.
    QFont font() const { return m_font; }
    QSize textExtent(const QString &text) const;

    // 10 points are 13 pixels and 8 points 11, as at 96 dpi.
    static int pixelSizeForPoints(int points);

private:
    void updateFont();

    QPainter m_painter;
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

} // namespace korvel::chart
