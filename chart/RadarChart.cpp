#include "RadarChart.h"

#include "chart/ImageCanvas.h"
#include "model/UnitResorce.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace korvel::chart {

namespace {

constexpr double AngleStep = std::numbers::pi / 8;
const QString ChartFontName = QStringLiteral("Courier New");
constexpr int TextPoints = 10;
constexpr int FooterPoints = 8;

void drawClosedPolygon(Canvas &canvas, const SpokePoints &points)
{
    canvas.moveTo(points[0].x(), points[0].y());
    for (std::size_t i = 1; i < points.size(); ++i)
        canvas.lineTo(points[i].x(), points[i].y());
    canvas.lineTo(points[0].x(), points[0].y());
}

void setChartFont(Canvas &canvas, int points)
{
    canvas.setFontName(ChartFontName);
    canvas.setFontSize(points);
    canvas.setFontColor(Qt::black);
}

// The chart's face is fixed-pitch: at 10 points (13 pixels) every character
// fills a cell 8 pixels wide, so a text's width is its length in cells.
constexpr int HeaderCellWidth = 8;
constexpr int HeaderRight = 1021;

// The text written at x so that it ends before nextX, where the next text on
// its line starts: a longer one is cut with "…" (a name typed in full would
// otherwise run under its neighbour).
QString fitted(const QString &text, int x, int nextX)
{
    const qsizetype cells = std::max(0, (nextX - x) / HeaderCellWidth);
    if (text.size() <= cells)
        return text;
    if (cells == 0)
        return {};
    return text.left(cells - 1) + u'…';
}

void drawHeader(Canvas &canvas, const session::AssessmentSession &session, const QString &footerText)
{
    canvas.setPenColor(Qt::black);
    canvas.setPenWidth(2);
    setChartFont(canvas, TextPoints);
    canvas.setBrushColor(Qt::white);
    canvas.fillRect(1, 1, 1021, 55);

    // The red box stands for the polygon's colour, like a legend.
    canvas.setBrushColor(Qt::red);
    canvas.textOut(10, 10, QStringLiteral("   "));
    canvas.setBrushColor(Qt::white);

    canvas.textOut(40, 10, fitted(session::formKindText(session.formKind), 40, 420));
    if (session.formKind > 0) {
        canvas.textOut(40, 30, fitted(QStringLiteral("Фамилия И.О. ") + session.assessorName, 40, 420));
        canvas.textOut(
            40, 50, fitted(QStringLiteral("Должность    ") + session.assessorJob, 40, HeaderRight));
    }
    canvas.textOut(420, 10, fitted(QStringLiteral("Фамилия И.О.  ") + session.subjectName, 420, 865));
    canvas.textOut(420, 30, fitted(QStringLiteral("Должность     ") + session.subjectJob, 420, HeaderRight));
    canvas.textOut(865, 10, fitted(QStringLiteral("Дата    ") + session.dateText, 865, HeaderRight));

    canvas.setFontSize(FooterPoints);
    canvas.textOut(10, 635, footerText);
    canvas.setFontSize(TextPoints);
}

// Top left corner of competency name i, with its spoke ending at ring7Point.
// Names on the left are pulled leftwards by nine pixels a character, less half
// the length: the length is counted in characters, never measured.
QPoint namePlace(int spoke, QPoint ring7Point, int length)
{
    const int x = ring7Point.x();
    const int y = ring7Point.y();
    const int leftShift = 9 * length - roundHalfEven(length / 2.0);
    if (spoke == 0)
        return { x - 10, y - 30 };
    if (spoke <= 4)
        return { x + 7, y - 11 };
    if (spoke <= 7)
        return { x + 7, y - 4 };
    if (spoke == 8)
        return { x - 10, y + 15 };
    if (spoke <= 12)
        return { x - leftShift, y - 10 };
    return { x - leftShift - 5, y - 10 };
}

void drawScorePolygon(Canvas &canvas, QPoint centre, const session::AssessmentSession &session)
{
    std::array<double, SpokeCount> radii;
    for (int j = 0; j < SpokeCount; ++j)
        radii[static_cast<std::size_t>(j)] = scoreRadius(session.scores[static_cast<std::size_t>(j)]);
    canvas.setPenColor(Qt::red);
    canvas.setPenWidth(3);
    drawClosedPolygon(canvas, pointsAtRadii(centre, radii));
}

} // namespace

SpokePoints pointsAtRadii(QPoint centre, const std::array<double, SpokeCount> &radii)
{
    SpokePoints points;
    for (int i = 0; i < SpokeCount; ++i)
        points[static_cast<std::size_t>(i)] = spokePoint(centre, i, radii[static_cast<std::size_t>(i)]);
    return points;
}

SpokePoints drawChartRings(Canvas &canvas, QPoint centre, RingNumbers numbers)
{
    SpokePoints points;
    for (int n = 1; n <= RingCount; ++n) {
        std::array<double, SpokeCount> radii;
        radii.fill(RingSpacing * n);
        points = pointsAtRadii(centre, radii);

        canvas.setPenColor(Qt::black);
        canvas.setPenWidth(1);
        canvas.setPenStyle(Qt::SolidLine);
        setChartFont(canvas, TextPoints);

        // The numbers go first so the ring's line stays whole over their cells.
        const QString number = QString::number(numbers == RingNumbers::Levels ? n : 2 * n - 1);
        // The number left of the ring's right end ends where a single digit does.
        const int extraDigits = static_cast<int>(number.size()) - 1;
        canvas.textOut(points[0].x() + 1, points[0].y(), number);
        canvas.textOut(points[4].x() - 10 - 8 * extraDigits, points[4].y() - 2, number);
        canvas.textOut(points[8].x() + 1, points[8].y() - 15, number);
        canvas.textOut(points[12].x() + 3, points[12].y() - 2, number);

        drawClosedPolygon(canvas, points);
    }
    return points;
}

void drawChartSpokes(Canvas &canvas, QPoint centre, const SpokePoints &ring7)
{
    canvas.setPenColor(Qt::black);
    canvas.setPenWidth(2);
    canvas.setPenStyle(Qt::SolidLine);
    setChartFont(canvas, TextPoints);
    for (int i = 0; i < SpokeCount; ++i) {
        const QPoint end = ring7[static_cast<std::size_t>(i)];
        canvas.moveTo(centre.x(), centre.y());
        canvas.lineTo(end.x(), end.y());
        const QString name = model::competencyNames[static_cast<std::size_t>(i)].toString();
        const QPoint place = namePlace(i, end, static_cast<int>(name.size()));
        canvas.textOut(place.x(), place.y(), name);
    }
}

int roundHalfEven(double value)
{
    const double below = std::floor(value);
    const double fraction = value - below;
    double rounded = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        rounded = below + 1.0;
    return static_cast<int>(rounded);
}

QPoint chartCentre(int width, int height)
{
    return { roundHalfEven(width / 2.0), roundHalfEven(height / 2.0 + 15.0) };
}

QPoint spokePoint(QPoint centre, int spoke, double radius)
{
    const double angle = spoke * AngleStep;
    return { roundHalfEven(centre.x() + radius * std::sin(angle)),
        roundHalfEven(centre.y() - radius * std::cos(angle)) };
}

double scoreRadius(int score)
{
    return score >= 1 ? 15.0 * (score + 1) : 0.0;
}

void drawRadarChart(Canvas &canvas, int width, int height, const session::AssessmentSession &session,
    const QString &footerText)
{
    canvas.setBrushColor(Qt::white);
    canvas.fillRect(0, 0, width, height);

    const QPoint centre = chartCentre(width, height);
    const SpokePoints ring7 = drawChartRings(canvas, centre);
    drawHeader(canvas, session, footerText);
    drawChartSpokes(canvas, centre, ring7);
    drawScorePolygon(canvas, centre, session);
}

QImage renderRadarChart(const session::AssessmentSession &session, const QString &footerText, QSize size)
{
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        ImageCanvas canvas(image);
        drawRadarChart(canvas, size.width(), size.height(), session, footerText);
    }
    return image;
}

} // namespace korvel::chart
