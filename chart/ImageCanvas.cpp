#include "ImageCanvas.h"

#include "chart/RadarChart.h"

#include <QFontMetrics>
#include <QPen>
#include <QRect>

#include <algorithm>

namespace korvel::chart {

ImageCanvas::ImageCanvas(QImage &image)
    : m_painter(&image)
{
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, false);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    fontChanged();
}

ImageCanvas::~ImageCanvas() = default;

void ImageCanvas::fontChanged()
{
    QFont font = baseFont();
    font.setStyleStrategy(QFont::NoAntialias);
    // Qt's default hinting follows the screen's density, which would change
    // the picture from one screen to another; full hinting also gives whole
    // pixel advances, as GDI's character cells have.
    font.setHintingPreference(QFont::PreferFullHinting);
    m_font = font;
    m_painter.setFont(m_font);
}

void ImageCanvas::fillRect(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return;
    m_painter.fillRect(QRect(left, top, right - left, bottom - top), m_brushColor);
}

void ImageCanvas::lineTo(int x, int y)
{
    QPen pen(m_penColor);
    if (m_penWidth <= 1) {
        // A GDI cosmetic pen leaves out the last pixel, as Qt's flat cap does.
        pen.setCosmetic(true);
        pen.setWidth(1);
        pen.setCapStyle(Qt::FlatCap);
    } else {
        // A wide GDI pen has round ends, so consecutive segments join smoothly.
        pen.setWidth(m_penWidth);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    pen.setStyle(m_penStyle);
    m_painter.setPen(pen);
    const QPoint to(x, y);
    m_painter.drawLine(m_position, to);
    m_position = to;
}

QSize ImageCanvas::textExtent(const QString &text) const
{
    const QFontMetrics metrics(m_font);
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

void ImageCanvas::textOut(int x, int y, const QString &text)
{
    if (text.isEmpty())
        return;
    const QSize extent = textExtent(text);
    m_painter.fillRect(QRect(QPoint(x, y), extent), m_brushColor);
    m_painter.setPen(QPen(m_fontColor));
    m_painter.drawText(QPoint(x, y + QFontMetrics(m_font).ascent()), text);
}

} // namespace korvel::chart
