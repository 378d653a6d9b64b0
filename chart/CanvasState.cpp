#include "CanvasState.h"

#include "chart/RadarChart.h"

#include <QStringList>

#include <algorithm>

namespace korvel::chart {

namespace {
// Metric-compatible with Courier New and shipped by most Linux systems, so the
// placement of the chart's texts keeps its proportions without Courier New.
const QString FallbackFontFamily = QStringLiteral("Liberation Mono");
} // namespace

CanvasState::CanvasState()
    : m_fontName(QStringLiteral("Courier New"))
{ }

void CanvasState::setPenWidth(int width)
{
    m_penWidth = std::max(1, width);
}

void CanvasState::setFontName(const QString &name)
{
    m_fontName = name;
    fontChanged();
}

void CanvasState::setFontSize(int points)
{
    m_fontPoints = points;
    fontChanged();
}

int CanvasState::pixelSizeForPoints(int points)
{
    // Qt refuses a pixel size below 1; GDI's 0 ("default") has no use here.
    return std::max(1, roundHalfEven(points * 96.0 / 72.0));
}

QFont CanvasState::baseFont() const
{
    QFont font;
    QStringList families { m_fontName };
    if (m_fontName != FallbackFontFamily)
        families.append(FallbackFontFamily);
    font.setFamilies(families);
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(pixelSizeForPoints(m_fontPoints));
    font.setKerning(false);
    return font;
}

} // namespace korvel::chart
