#include "PainterCanvas.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QRectF>

#include <algorithm>

namespace korvel::report {

PainterCanvas::PainterCanvas(QPainter &painter)
    : m_painter(painter)
{
    fontChanged();
}

void PainterCanvas::fontChanged()
{
    QFont font = baseFont();
    // Hinting would fit the glyphs to one device's pixels; a page is scaled.
    font.setHintingPreference(QFont::PreferNoHinting);
    m_font = font;
    m_fontSet = false;
}

void PainterCanvas::fillRect(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return;
    m_painter.fillRect(QRectF(left, top, right - left, bottom - top), m_brushColor);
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
    // Set and measured once: each setFont and each measure takes Qt's one
    // lock of all fonts, which every core making a report waits for.
    if (!m_fontSet) {
        m_painter.setFont(m_font);
        const QFontMetricsF metrics = m_painter.fontMetrics();
        m_fontHeight = metrics.height();
        m_fontAscent = metrics.ascent();
        m_fontSet = true;
    }
    const QFontMetricsF metrics = m_painter.fontMetrics();
    m_painter.fillRect(QRectF(x, y, metrics.horizontalAdvance(text), m_fontHeight), m_brushColor);
    m_painter.setPen(QPen(m_fontColor));
    m_painter.drawText(QPointF(x, y + m_fontAscent), text);
}

} // namespace korvel::report
