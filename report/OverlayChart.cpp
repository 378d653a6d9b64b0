#include "Report.h"

#include "chart/RadarChart.h"
#include "model/AtomicFile.h"
#include "report/PainterCanvas.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QPainter>

#include <array>
#include <optional>

namespace korvel::report {

using summary::PersonSummary;
using summary::RaterGroup;

namespace {

const QString ChartFontName = QStringLiteral("Courier New");
constexpr int TextPoints = 10;
// Courier New at 10 points is 8 pixels a character: enough for the header
// texts to stop short of the legend.
constexpr int CharWidth = 8;
constexpr int HeaderTextRight = 560;
constexpr int LegendLeft = 560, LegendColumnWidth = 230, LegendTop = 10, LegendRowHeight = 20;
constexpr int LegendSampleLength = 36;
// A mean standing alone between two spokes without means: a small cross, so
// that it still shows.
constexpr int LoneMarkHalf = 4;

QString clipped(const QString &text, int maxCharacters)
{
    if (text.size() <= maxCharacters)
        return text;
    return text.left(std::max(0, maxCharacters - 1)) + QStringLiteral("…");
}

void applyStyle(chart::Canvas &canvas, const SeriesStyle &style)
{
    canvas.setPenColor(style.color);
    canvas.setPenWidth(style.width);
    canvas.setPenStyle(style.penStyle);
}

// A competency without a mean in the group, or hidden in it, has no point:
// the line breaks there instead of diving to the centre, which would read as
// the lowest rating.
void drawMeansPolygon(chart::Canvas &canvas, QPoint centre, const summary::GroupFigures &figures)
{
    std::array<std::optional<QPoint>, chart::SpokeCount> points;
    for (int j = 0; j < chart::SpokeCount; ++j) {
        const summary::CompetencyFigures &c = figures.competencies[static_cast<std::size_t>(j)];
        if (c.count > 0 && !c.hidden)
            points[static_cast<std::size_t>(j)] = chart::spokePoint(centre, j, 15.0 * (c.mean + 1.0));
    }
    const auto at = [&](int j) -> const std::optional<QPoint> & {
        return points[static_cast<std::size_t>((j + chart::SpokeCount) % chart::SpokeCount)];
    };

    int start = 0; // a spoke whose predecessor has no point, when there is one
    while (start < chart::SpokeCount && at(start - 1))
        ++start;
    if (start == chart::SpokeCount) { // closed polygon, drawn as the single chart draws its own
        canvas.moveTo(at(0)->x(), at(0)->y());
        for (int j = 1; j <= chart::SpokeCount; ++j)
            canvas.lineTo(at(j)->x(), at(j)->y());
        return;
    }
    for (int k = 0; k < chart::SpokeCount; ++k) {
        const int j = start + k;
        if (!at(j) || at(j - 1))
            continue;
        // j begins a run of spokes with points.
        int end = j;
        while (end + 1 < start + chart::SpokeCount && at(end + 1))
            ++end;
        const QPoint p = *at(j);
        if (end == j) {
            canvas.moveTo(p.x() - LoneMarkHalf, p.y());
            canvas.lineTo(p.x() + LoneMarkHalf, p.y());
            canvas.moveTo(p.x(), p.y() - LoneMarkHalf);
            canvas.lineTo(p.x(), p.y() + LoneMarkHalf);
            continue;
        }
        canvas.moveTo(p.x(), p.y());
        for (int i = j + 1; i <= end; ++i)
            canvas.lineTo(at(i)->x(), at(i)->y());
    }
}

QString legendText(const PersonSummary &person, RaterGroup group)
{
    return summary::raterGroupName(group) + QStringLiteral(" (")
        + QString::number(person.group(group).recordCount) + QStringLiteral(")");
}

// The earlier round's all raters: grey and dashed, behind the current lines.
const SeriesStyle EarlierStyle { QColor(128, 128, 128), Qt::DashLine, 2 };

bool hasEarlierLine(const PersonSummary *earlier)
{
    return earlier && earlier->group(RaterGroup::AllRaters).shown();
}

void drawHeaderAndLegend(chart::Canvas &canvas, const PersonSummary &person,
    const std::vector<RaterGroup> &groups, const PersonSummary *earlier)
{
    canvas.setBrushColor(Qt::white);
    canvas.setFontName(ChartFontName);
    canvas.setFontSize(TextPoints);
    canvas.setFontColor(Qt::black);

    const int maxCharacters = (HeaderTextRight - 20) / CharWidth;
    canvas.textOut(10, 10, clipped(QStringLiteral("Фамилия И.О.  ") + person.subjectName, maxCharacters));
    canvas.textOut(10, 30, clipped(QStringLiteral("Должность     ") + person.subjectJob, maxCharacters));
    if (groups.empty())
        canvas.textOut(10, 50, QStringLiteral("Нет показанных групп"));
    else if (person.selfOnly() && person.group(RaterGroup::Self).recordCount > 0)
        canvas.textOut(10, 50, QStringLiteral("Только самооценка"));
    else if (person.selfOnly())
        canvas.textOut(10, 50, QStringLiteral("Нет показанных оценок"));

    for (std::size_t i = 0; i < groups.size(); ++i) {
        const int x = LegendLeft + static_cast<int>(i % 2) * LegendColumnWidth;
        const int y = LegendTop + static_cast<int>(i / 2) * LegendRowHeight;
        applyStyle(canvas, seriesStyle(groups[i]));
        canvas.moveTo(x, y + 7);
        canvas.lineTo(x + LegendSampleLength, y + 7);
        canvas.textOut(x + LegendSampleLength + 8, y, legendText(person, groups[i]));
    }
    if (hasEarlierLine(earlier)) {
        const std::size_t i = groups.size();
        const int x = LegendLeft + static_cast<int>(i % 2) * LegendColumnWidth;
        const int y = LegendTop + static_cast<int>(i / 2) * LegendRowHeight;
        applyStyle(canvas, EarlierStyle);
        canvas.moveTo(x, y + 7);
        canvas.lineTo(x + LegendSampleLength, y + 7);
        canvas.textOut(x + LegendSampleLength + 8, y, QStringLiteral("Все оценивающие (ранее)"));
    }
}

} // namespace

SeriesStyle seriesStyle(RaterGroup group)
{
    // Colours that stay apart for most colour-blind readers; the line styles
    // and widths tell the groups apart in grey print. All raters together is
    // the chart's own red, solid and widest.
    switch (group) {
    case RaterGroup::Self:
        return { QColor(0, 90, 181), Qt::DashLine, 2 };
    case RaterGroup::Manager:
        return { QColor(140, 80, 20), Qt::DashDotLine, 2 };
    case RaterGroup::Subordinates:
        return { QColor(0, 140, 100), Qt::DotLine, 2 };
    case RaterGroup::Colleagues:
        return { QColor(150, 60, 170), Qt::DashDotDotLine, 2 };
    case RaterGroup::Clients:
        return { QColor(190, 110, 0), Qt::SolidLine, 1 };
    case RaterGroup::AllRaters:
        break;
    }
    return { QColor(Qt::red), Qt::SolidLine, 3 };
}

SeriesStyle earlierSeriesStyle()
{
    return EarlierStyle;
}

std::vector<RaterGroup> chartedGroups(const PersonSummary &person)
{
    std::vector<RaterGroup> groups;
    for (int g = 0; g < summary::RaterGroupCount; ++g) {
        const auto group = static_cast<RaterGroup>(g);
        if (person.group(group).shown())
            groups.push_back(group);
    }
    return groups;
}

void drawOverlayChart(
    chart::Canvas &canvas, int width, int height, const PersonSummary &person, const PersonSummary *earlier)
{
    canvas.setBrushColor(Qt::white);
    canvas.fillRect(0, 0, width, height);

    const std::vector<RaterGroup> groups = chartedGroups(person);
    const QPoint centre = chart::chartCentre(width, height);
    // The means are on the 13-position scale, as in the tables.
    const chart::SpokePoints ring7
        = chart::drawChartRings(canvas, centre, chart::RingNumbers::ScalePositions);
    drawHeaderAndLegend(canvas, person, groups, earlier);
    canvas.setBrushColor(Qt::white);
    chart::drawChartSpokes(canvas, centre, ring7);
    if (hasEarlierLine(earlier)) {
        applyStyle(canvas, EarlierStyle);
        drawMeansPolygon(canvas, centre, earlier->group(RaterGroup::AllRaters));
    }
    // AllRaters comes last in the list, so it lies on top.
    for (const RaterGroup group : groups) {
        applyStyle(canvas, seriesStyle(group));
        drawMeansPolygon(canvas, centre, person.group(group));
    }
    canvas.setPenStyle(Qt::SolidLine);
}

QImage renderOverlayChart(const PersonSummary &person, QSize size, const PersonSummary *earlier)
{
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        PainterCanvas canvas(painter);
        drawOverlayChart(canvas, size.width(), size.height(), person, earlier);
    }
    return image;
}

bool writeOverlayPng(
    const QString &path, const PersonSummary &person, QString *error, const PersonSummary *earlier)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = model::writeFailureMessage(path, reason);
        return false;
    };

    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(renderOverlayChart(person, { 1021, 655 }, earlier)))
            return fail(writer.errorString());
    }
    QString reason;
    if (!model::writeFileAtomically(path, bytes, &reason))
        return fail(reason);
    return true;
}

} // namespace korvel::report
