#pragma once

#include "chart/Canvas.h"
#include "session/AssessmentSession.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <array>

namespace korvel::chart {

// The chart image of the window layout.
inline constexpr int ChartWidth = 1021, ChartHeight = 655;

inline constexpr int SpokeCount = 16;
inline constexpr int RingCount = 7;
inline constexpr int RingSpacing = 30;

// Nearest integer, a half going to the even neighbour (510.5 -> 510,
// 511.5 -> 512). The value must be finite and within the range of int.
int roundHalfEven(double value);

// (round(W / 2), round(H / 2 + 15)): (510, 342) for the 1021 x 655 surface.
QPoint chartCentre(int width, int height);

// Spoke i (0..15) points at i * pi / 8 clockwise from straight up; the point
// at radius r is (round(cx + r sin), round(cy - r cos)). Radius 0 gives the
// centre.
QPoint spokePoint(QPoint centre, int spoke, double radius);

// 15 * (s + 1) for a Score s >= 1, so odd scores lie on their level's ring and
// even ones halfway between two rings; 0 (the centre) for an unrated one.
// Values above 13 are taken as they are and land outside ring 7.
double scoreRadius(int score);

using SpokePoints = std::array<QPoint, SpokeCount>;

// The points at the given radii, spoke by spoke.
SpokePoints pointsAtRadii(QPoint centre, const std::array<double, SpokeCount> &radii);

// The frame every radar chart shares, in two steps so that a header can go
// between them: the seven rings with their numbers (pen black, width 1,
// solid), giving the ring-7 points; then the spokes out to those points
// (pen black, width 2, solid) with the competency names at their ends. Both
// write their texts in "Courier New" 10 points, black, on the brush colour.
// The rings' numbers: the levels of the behaviour statements, 1..7, as the
// chart of a record has them; or, for a chart of means, which the tables
// give on the 13-position scale, the position each ring stands for: ring n
// lies at 15 * (2n - 1 + 1), so it reads 2n - 1 (1, 3, ..., 13).
enum class RingNumbers { Levels, ScalePositions };
SpokePoints drawChartRings(Canvas &canvas, QPoint centre, RingNumbers numbers = RingNumbers::Levels);
void drawChartSpokes(Canvas &canvas, QPoint centre, const SpokePoints &ring7);

// Draws the whole chart of the session on a W x H canvas: background, rings
// with their numbers, header (form, people, date, footer), spokes with the
// competency names, and the red score polygon on top. Leaves the brush white.
void drawRadarChart(Canvas &canvas, int width, int height, const session::AssessmentSession &session,
    const QString &footerText);

// The chart as a Format_RGB32 image of the given size; needs a
// QGuiApplication for its fonts.
QImage renderRadarChart(const session::AssessmentSession &session, const QString &footerText,
    QSize size = { ChartWidth, ChartHeight });

} // namespace korvel::chart
