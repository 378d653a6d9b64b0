#include "PainterCanvas.h"

#include "chart/ImageCanvas.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QRectF>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel::report {

namespace {
// Liberation Mono has Courier New's metrics, so the chart's character-counted
// text places hold where Courier New is missing.
const QString FallbackFontFamily = u"Liberation Mono"_s;
} // namespace

PainterCanvas::PainterCanvas(QPainter &painter)
    : m_painter(painter)
    , m_fontName(u"Courier New"_s)
{
    updateFont();
}

void PainterCanvas::setPenColor(QColor color)
{
    m_penColor = color;
}

void PainterCanvas::setPenWidth(int width)
{
    m_penWidth = std::max(1, width);
}

void PainterCanvas::setPenStyle(Qt::PenStyle style)
{
    m_penStyle = style;
}

void PainterCanvas::setBrushColor(QColor color)
{
    m_brushColor = color;
}

void PainterCanvas::setFontName(const QString &name)
{
    m_fontName = name;
    updateFont();
}

void PainterCanvas::setFontSize(int points)
{
    m_fontPoints = points;
    updateFont();
}

void PainterCanvas::setFontColor(QColor color)
{
    m_fontColor = color;
}

void PainterCanvas::updateFont()
{
    QFont font;
    QStringList families { m_fontName };
    if (m_fontName != FallbackFontFamily)
        families.append(FallbackFontFamily);
    font.setFamilies(families);
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(chart::ImageCanvas::pixelSizeForPoints(m_fontPoints));
    // Hinting would fit the glyphs to one device's pixels; a page is scaled.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    m_font = font;
}

void PainterCanvas::fillRect(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return;
    m_painter.fillRect(QRectF(left, top, right - left, bottom - top), m_brushColor);
}

void PainterCanvas::moveTo(int x, int y)
{
    m_position = QPoint(x, y);
}

void PainterCanvas::lineTo(int x, int y)
{
    // Widths are the chart's pixels and scale with the page; round ends let
    // consecutive segments join smoothly.
    QPen pen(m_penColor, m_penWidth, m_penStyle, m_penWidth > 1 ? Qt::RoundCap : Qt::FlatCap, Qt::RoundJoin);
    m_painter.setPen(pen);
    const QPoint to(x, y);
    m_painter.drawLine(m_position, to);
    m_position = to;
}

void PainterCanvas::textOut(int x, int y, const QString &text)
{
    if (text.isEmpty())
        return;
    m_painter.setFont(m_font);
    const QFontMetricsF metrics = m_painter.fontMetrics();
    m_painter.fillRect(QRectF(x, y, metrics.horizontalAdvance(text), metrics.height()), m_brushColor);
    m_painter.setPen(QPen(m_fontColor));
    m_painter.drawText(QPointF(x, y + metrics.ascent()), text);
}

} // namespace korvel::report
