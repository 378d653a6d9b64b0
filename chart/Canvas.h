#pragma once

#include <QColor>
#include <QString>

namespace korvel::chart {

// The few drawing operations the chart needs, in the manner of a GDI canvas,
// so that the chart's geometry can be checked without painting anything.
// Coordinates are pixels, origin at the top left, y growing downwards;
// whatever falls outside the surface is clipped.
class Canvas
{
public:
    virtual ~Canvas() = default;

    virtual void setPenColor(QColor color) = 0;
    // Width 0 or 1 is a one-pixel line.
    virtual void setPenWidth(int width) = 0;
    // Solid, dashed, dotted...: how lines are drawn from now on.
    virtual void setPenStyle(Qt::PenStyle style) = 0;
    virtual void setBrushColor(QColor color) = 0;
    virtual void setFontName(const QString &name) = 0;
    virtual void setFontSize(int points) = 0;
    virtual void setFontColor(QColor color) = 0;

    // Fills the columns left..right-1 and the rows top..bottom-1 with the
    // brush colour: the right and bottom edges are not included, so
    // fillRect(0, 0, w, h) covers exactly a w x h surface.
    virtual void fillRect(int left, int top, int right, int bottom) = 0;
    // Sets the pen position without drawing.
    virtual void moveTo(int x, int y) = 0;
    // A line from the pen position to (x, y), which becomes the pen position.
    virtual void lineTo(int x, int y) = 0;
    // (x, y) is the top left corner of the text's cell, not its baseline; the
    // cell is first filled with the brush colour (an opaque background).
    virtual void textOut(int x, int y, const QString &text) = 0;

protected:
    Canvas() = default;
    Canvas(const Canvas &) = default;
    Canvas &operator=(const Canvas &) = default;
};

} // namespace korvel::chart
