#include "ImageCanvas.h"

#include "chart/RadarChart.h"

#include <QFontMetrics>
#include <QPen>
#include <QRect>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel::chart {

namespace {
// Metric-compatible with Courier New and shipped by most Linux systems, so the
// placement of the chart's texts keeps its proportions without Courier New.
const QString FallbackFontFamily = u"Liberation Mono"_s;
} // namespace

ImageCanvas::ImageCanvas(QImage &image)
    : m_painter(&image)
    , m_fontName(u"Courier New"_s)
{
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, false);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    updateFont();
}

ImageCanvas::~ImageCanvas() = default;

int ImageCanvas::pixelSizeForPoints(int points)
{
    // Qt refuses a pixel size below 1; GDI's 0 ("default") has no use here.
    return std::max(1, roundHalfEven(points * 96.0 / 72.0));
}

void ImageCanvas::setPenColor(QColor color)
{
    m_penColor = color;
}

void ImageCanvas::setPenWidth(int width)
{
    m_penWidth = std::max(1, width);
}

void ImageCanvas::setPenStyle(Qt::PenStyle style)
{
    m_penStyle = style;
}

void ImageCanvas::setBrushColor(QColor color)
{
    m_brushColor = color;
}

void ImageCanvas::setFontName(const QString &name)
{
    m_fontName = name;
    updateFont();
}

void ImageCanvas::setFontSize(int points)
{
    m_fontPoints = points;
    updateFont();
}

void ImageCanvas::setFontColor(QColor color)
{
    m_fontColor = color;
}

void ImageCanvas::updateFont()
{
    QFont font;
    QStringList families { m_fontName };
    if (m_fontName != FallbackFontFamily)
        families.append(FallbackFontFamily);
    font.setFamilies(families);
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(pixelSizeForPoints(m_fontPoints));
    font.setStyleStrategy(QFont::NoAntialias);
    // Qt's default hinting follows the screen's density, which would change
    // the picture from one screen to another; full hinting also gives whole
    // pixel advances, as GDI's character cells have.
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setKerning(false);
    m_font = font;
    m_painter.setFont(m_font);
}

void ImageCanvas::fillRect(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return;
    m_painter.fillRect(QRect(left, top, right - left, bottom - top), m_brushColor);
}

void ImageCanvas::moveTo(int x, int y)
{
    m_position = QPoint(x, y);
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
