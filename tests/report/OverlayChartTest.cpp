/*
 * Checks the overlay chart, which draws the rater groups of one person as polygons on a single
 * radar frame, mostly by replaying the drawing calls that a recording canvas has kept. A test
 * builds a summary by hand or through the summary builder, draws it, and cuts the recorded calls
 * down by position, by pen style or to bare points before comparing them. Cutting by pen style
 * works because a test of its own holds the group styles apart. The last two tests go through the
 * PNG writer and the disk instead.
 */
#include "ReportFixtures.h"
#include "chart/RadarChart.h"
#include "chart/RecordingCanvas.h"
#include "report/Report.h"
#include "session/AssessmentSession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <set>
#include <utility>

using korvel::chart::test::DrawCall;
using korvel::chart::test::RecordingCanvas;
using korvel::summary::RaterGroup;

namespace korvel::report {
namespace {

using test::at;
using test::uniformGroup;

// The centre the chart is expected to use at its standard size. Expected points are measured from
// here: score 7 on spoke 0 has radius 15 * (7 + 1) = 120 and so lies at y = 342 - 120 = 222.
constexpr QPoint Centre { 510, 342 };

// Draws at the standard size and without an earlier round, so the calls hold the person's own
// groups only.
std::vector<DrawCall> record(const summary::PersonSummary &person)
{
    RecordingCanvas canvas;
    drawOverlayChart(canvas, chart::ChartWidth, chart::ChartHeight, person);
    return canvas.calls();
}

// The calls after the last competency name: the groups' polygons.
std::vector<DrawCall> polygonCalls(const std::vector<DrawCall> &calls)
{
    const QString lastName = model::competencyNames[15].toString();
    // The search runs backwards, so it stops at the last place the name is written, whatever text
    // came before it.
    const auto name = std::find_if(calls.rbegin(), calls.rend(),
        [&](const DrawCall &c) { return c.kind == DrawCall::TextOut && c.text == lastName; });
    EXPECT_NE(name, calls.rend());
    // base() of a reverse iterator is the element after the one found, so the name itself is left
    // out. If the name is missing, base() is the beginning and all calls are returned after the
    // failed check.
    return { name.base(), calls.end() };
}

// Picks line calls by colour, line style and width together. The legend draws its sample lines in
// the same styles, so a count of polygon points has to start from polygonCalls; given all calls,
// the legend is searched too.
std::vector<DrawCall> callsInStyle(const std::vector<DrawCall> &calls, RaterGroup group)
{
    const SeriesStyle style = seriesStyle(group);
    std::vector<DrawCall> result;
    for (const DrawCall &c : calls) {
        if ((c.kind == DrawCall::MoveTo || c.kind == DrawCall::LineTo) && c.state.penColor == style.color
            && c.state.penStyle == style.penStyle && c.state.penWidth == style.width)
            result.push_back(c);
    }
    return result;
}

// Drops the pen state and keeps what was done and where, so a whole line can be compared with a
// hand-written list in one check.
std::vector<std::pair<DrawCall::Kind, QPoint>> path(const std::vector<DrawCall> &calls)
{
    std::vector<std::pair<DrawCall::Kind, QPoint>> result;
    for (const DrawCall &c : calls)
        result.emplace_back(c.kind, c.point());
    return result;
}

// Three charted groups, hence three polygons. The manager is the only other rater, so the figures
// of all raters equal the manager's; the self rating does not enter them.
summary::PersonSummary selfAndManager()
{
    summary::PersonSummary p;
    p.subjectName = QStringLiteral("Петров П.П.");
    p.subjectJob = QStringLiteral("Инженер");
    at(p, RaterGroup::Self) = uniformGroup(1, 7);
    at(p, RaterGroup::Manager) = uniformGroup(1, 6);
    at(p, RaterGroup::AllRaters) = uniformGroup(1, 6);
    return p;
}

TEST(OverlayChartStyleTest, EveryGroupHasItsOwnColourAndLine)
{
    // A set keeps equal entries once, so its size reaches the number of groups only when no two
    // groups share a colour, or a pair of line style and width.
    std::set<QRgb> colours;
    std::set<std::pair<int, int>> lines;
    for (int g = 0; g < summary::RaterGroupCount; ++g) {
        const SeriesStyle style = seriesStyle(static_cast<RaterGroup>(g));
        colours.insert(style.color.rgb());
        lines.insert({ style.penStyle, style.width });
    }
    EXPECT_EQ(colours.size(), std::size_t(summary::RaterGroupCount));
    // Grey print keeps the line style and width only.
    EXPECT_EQ(lines.size(), std::size_t(summary::RaterGroupCount));
}

TEST(OverlayChartTest, ChartedGroupsAreTheShownOnesThenAllRaters)
{
    EXPECT_EQ(chartedGroups(test::samplePerson()),
        (std::vector {
            RaterGroup::Self, RaterGroup::Manager, RaterGroup::Subordinates, RaterGroup::AllRaters }));

    // The colleagues have a record but are hidden, and no figures of all raters are set: neither
    // may be charted, which leaves the self rating alone.
    summary::PersonSummary selfOnly;
    at(selfOnly, RaterGroup::Self) = uniformGroup(1, 5);
    at(selfOnly, RaterGroup::Colleagues).recordCount = 1;
    at(selfOnly, RaterGroup::Colleagues).hidden = true;
    EXPECT_EQ(chartedGroups(selfOnly), std::vector { RaterGroup::Self });
}

TEST(OverlayChartTest, FrameIsTheSingleChartsRingsAndSpokes)
{
    RecordingCanvas rings;
    // The rings are drawn first because the call returns the points that the spokes need.
    const chart::SpokePoints ring7 = chart::drawChartRings(rings, Centre, chart::RingNumbers::ScalePositions);
    RecordingCanvas spokes;
    chart::drawChartSpokes(spokes, Centre, ring7);

    const std::vector<DrawCall> calls = record(selfAndManager());
    // The comparison below reads as many calls as there are ring calls, starting at the second
    // one. This check keeps it inside the list.
    ASSERT_GT(calls.size(), rings.calls().size() + spokes.calls().size());
    EXPECT_EQ(calls.front().kind, DrawCall::FillRect);
    // Compares shape, place, text and pen; the brush is not compared.
    const auto same = [](const DrawCall &a, const DrawCall &b) {
        return a.kind == b.kind && a.point() == b.point() && a.text == b.text
            && a.state.penWidth == b.state.penWidth && a.state.penStyle == b.state.penStyle
            && a.state.penColor == b.state.penColor;
    };
    // The first call fills the background and is skipped; the rings have to follow it directly.
    EXPECT_TRUE(std::equal(rings.calls().begin(), rings.calls().end(), calls.begin() + 1, same));
    // Searched for rather than expected at a fixed place, since other calls may stand between the
    // rings and the spokes.
    const auto spokesAt
        = std::search(calls.begin(), calls.end(), spokes.calls().begin(), spokes.calls().end(), same);
    ASSERT_NE(spokesAt, calls.end());
    // A closed polygon is one MoveTo and sixteen LineTo, the last one back to the start: 17 calls,
    // and 51 for self, manager and all raters.
    EXPECT_EQ(
        std::distance(spokesAt + static_cast<std::ptrdiff_t>(spokes.calls().size()), calls.end()), 3 * 17)
        << "after the spokes only the three polygons";
}

// A mean read in the table is found on the chart: ring n lies where a mean
// of 2n - 1 does, and says so; the chart of a record keeps its levels 1..7.
TEST(OverlayChartTest, RingsAreNumberedWithTheScalePositionsTheyStandFor)
{
    // Draws the rings alone with the given numbering and keeps the numbers written, in drawing
    // order.
    const auto ringNumbers = [](chart::RingNumbers numbers) {
        RecordingCanvas canvas;
        chart::drawChartRings(canvas, Centre, numbers);
        std::vector<DrawCall> texts;
        for (const DrawCall &call : canvas.calls()) {
            if (call.kind == DrawCall::TextOut)
                texts.push_back(call);
        }
        return texts;
    };
    const std::vector<DrawCall> levels = ringNumbers(chart::RingNumbers::Levels);
    const std::vector<DrawCall> positions = ringNumbers(chart::RingNumbers::ScalePositions);
    // Each of the seven rings carries its number four times. The numbers come ring by ring, so
    // number k of ring n is at (n - 1) * 4 + k.
    ASSERT_EQ(levels.size(), 4u * 7);
    ASSERT_EQ(positions.size(), levels.size());
    for (int n = 1; n <= 7; ++n) {
        for (std::size_t k = 0; k < 4; ++k) {
            const DrawCall &level = levels[std::size_t(n - 1) * 4 + k];
            const DrawCall &position = positions[std::size_t(n - 1) * 4 + k];
            EXPECT_EQ(level.text, QString::number(n));
            EXPECT_EQ(position.text, QString::number(2 * n - 1));
            // Two digits at the right end begin a digit further left.
            const int shift = k == 1 && n >= 6 ? 8 : 0;
            // Ring 6 is the first with two digits, 2 * 6 - 1 = 11. Only the number with k = 1
            // moves, by 8 to the left; the other three stay where the level numbers are.
            EXPECT_EQ(position.point(), level.point() - QPoint(shift, 0)) << n << ' ' << k;
        }
        // The ring of position 2n - 1 is where a mean of 2n - 1 lies.
        EXPECT_EQ(chart::spokePoint(Centre, 0, 15.0 * (2 * n - 1 + 1)),
            chart::spokePoint(Centre, 0, chart::RingSpacing * n));
    }

    const std::vector<DrawCall> calls = record(selfAndManager());
    std::vector<QString> drawn;
    for (const DrawCall &call : calls) {
        if (call.kind == DrawCall::TextOut)
            drawn.push_back(call.text);
    }
    // Rings 1 to 3 write 1, 3 and 5 four times each, which fills places 0 to 11. Numbered by
    // levels, the first "7" would come only with the seventh ring, at place 24.
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), QStringLiteral("7")) - drawn.begin(), 12)
        << "\"7\" is the fourth ring's, the number of position 7";
}

TEST(OverlayChartTest, PolygonsLieAtTheMeansOnTheChartsScale)
{
    summary::PersonSummary p = selfAndManager();
    // A mean of 6.5 is a radius of 112.5: spoke 0 at y = 229.5, which goes
    // to the even 230; spoke 4 at x = 622.5, to 622.
    at(p, RaterGroup::AllRaters) = uniformGroup(2, 6);
    // The fixture gives whole scores only, so the mean is overwritten to get a radius that ends in
    // a half.
    for (auto &f : at(p, RaterGroup::AllRaters).competencies)
        f.mean = 6.5;

    const std::vector<DrawCall> polygons = polygonCalls(record(p));
    const auto self = callsInStyle(polygons, RaterGroup::Self);
    ASSERT_EQ(self.size(), 17u);
    EXPECT_EQ(self.front().kind, DrawCall::MoveTo);
    // Every spoke is compared, so a polygon that is turned or mirrored fails as well as one of the
    // wrong size.
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ(
            self[static_cast<std::size_t>(j)].point(), chart::spokePoint(Centre, j, chart::scoreRadius(7)));
    EXPECT_EQ(self[16].point(), self[0].point()) << "closed";
    EXPECT_EQ(self[0].point(), QPoint(510, 222)) << "Score 7 on ring 4";

    const auto all = callsInStyle(polygons, RaterGroup::AllRaters);
    ASSERT_EQ(all.size(), 17u);
    // Spokes 0, 4, 8 and 12 point up, right, down and left. With radius 112.5 the moving
    // coordinates are 229.5, 622.5, 454.5 and 397.5, and each goes to its even neighbour: 230,
    // 622, 454, 398.
    EXPECT_EQ(all[0].point(), QPoint(510, 230));
    EXPECT_EQ(all[4].point(), QPoint(622, 342));
    EXPECT_EQ(all[8].point(), QPoint(510, 454));
    EXPECT_EQ(all[12].point(), QPoint(398, 342));
    EXPECT_EQ(callsInStyle(polygons, RaterGroup::Manager).size(), 17u);
    // Three polygons of 17 calls account for the whole list, so nothing else is drawn after the
    // last competency name.
    EXPECT_EQ(polygons.size(), 3u * 17u);
    EXPECT_EQ(callsInStyle(polygons, RaterGroup::AllRaters).back().state.penStyle, Qt::SolidLine);
}

TEST(OverlayChartTest, AllRatersIsDrawnLastOnTop)
{
    // The order matters because later lines cover earlier ones where they meet.
    const std::vector<DrawCall> polygons = polygonCalls(record(test::samplePerson()));
    ASSERT_FALSE(polygons.empty());
    const SeriesStyle all = seriesStyle(RaterGroup::AllRaters);
    EXPECT_EQ(polygons.back().state.penColor, all.color);
    EXPECT_EQ(callsInStyle(polygons, RaterGroup::AllRaters).size(), 17u);
}

TEST(OverlayChartTest, LineBreaksWhereAGroupHasNoMean)
{
    summary::PersonSummary p = selfAndManager();
    auto &self = at(p, RaterGroup::Self).competencies;
    // An emptied competency has no mean. Three of them leave the runs 4 to 7, 9 alone, and 11
    // round to 2.
    self[3] = {};
    // Spoke 9 stands alone between two spokes without means.
    self[8] = {};
    self[10] = {};
    // The remainder lets a run count on past spoke 15: 16, 17 and 18 are spokes 0, 1 and 2.
    const auto point = [](int j) { return chart::spokePoint(Centre, j % 16, chart::scoreRadius(7)); };

    std::vector<std::pair<DrawCall::Kind, QPoint>> expected;
    // Drawing starts at the spoke after the first gap, not at spoke 0. The run that passes over
    // spoke 0 therefore stays in one piece and comes last.
    expected.emplace_back(DrawCall::MoveTo, point(4));
    for (int j = 5; j <= 7; ++j)
        expected.emplace_back(DrawCall::LineTo, point(j));
    const QPoint lone = point(9);
    // A single point has no neighbour to be joined to, so it is shown as a cross of two strokes,
    // each reaching 4 to either side.
    expected.emplace_back(DrawCall::MoveTo, lone - QPoint(4, 0));
    expected.emplace_back(DrawCall::LineTo, lone + QPoint(4, 0));
    expected.emplace_back(DrawCall::MoveTo, lone - QPoint(0, 4));
    expected.emplace_back(DrawCall::LineTo, lone + QPoint(0, 4));
    expected.emplace_back(DrawCall::MoveTo, point(11));
    for (int j = 12; j <= 18; ++j) // over spoke 0 round to spoke 2
        expected.emplace_back(DrawCall::LineTo, point(j));

    EXPECT_EQ(path(callsInStyle(polygonCalls(record(p)), RaterGroup::Self)), expected);
}

// Goes through the real builder, so groups and competencies with too few ratings are hidden by its
// rules and not by hand. All records carry the same name and job and make one person.
summary::PersonSummary summarized(const std::vector<std::pair<int, std::array<int, 16>>> &records)
{
    summary::SummaryBuilder builder;
    int assessor = 0;
    for (const auto &[form, scores] : records) {
        records::LoadedRecord r;
        r.formKind = form;
        r.subjectName = QStringLiteral("Орлова Е.В.");
        r.subjectJob = QStringLiteral("Бухгалтер");
        r.assessorRead = form != 0;
        // Each record its own assessor: one assessor's records count once.
        r.assessorName = QStringLiteral("Оценивающий %1").arg(++assessor);
        // A score of 0 stands for a competency left unrated.
        for (std::size_t c = 0; c < scores.size(); ++c)
            r.scores[c] = static_cast<session::Score>(scores[c]);
        builder.add(r);
    }
    return builder.people().at(0);
}

// Gives every competency the same score and, if asked, one of them another: ratedAll(7, 0, 13) is
// 13 followed by fifteen 7s. With first left at -1 no competency is changed.
std::array<int, 16> ratedAll(int score, int first = -1, int firstScore = 0)
{
    std::array<int, 16> s {};
    s.fill(score);
    if (first >= 0)
        s[static_cast<std::size_t>(first)] = firstScore;
    return s;
}

TEST(OverlayChartTest, LineBreaksAtACompetencyTooFewRated)
{
    // Three colleagues, competency 1 rated by one of them alone.
    const summary::PersonSummary p
        = summarized({ { 3, ratedAll(7, 0, 13) }, { 3, ratedAll(7, 0, 0) }, { 3, ratedAll(7, 0, 0) } });
    const auto point = [](int j) { return chart::spokePoint(Centre, j, chart::scoreRadius(7)); };
    std::vector<std::pair<DrawCall::Kind, QPoint>> expected;
    expected.emplace_back(DrawCall::MoveTo, point(1));
    // The gap at spoke 0 leaves the line open: it ends at spoke 15 and does not return to its
    // start.
    for (int j = 2; j < 16; ++j)
        expected.emplace_back(DrawCall::LineTo, point(j));
    const std::vector<DrawCall> polygons = polygonCalls(record(p));
    EXPECT_EQ(path(callsInStyle(polygons, RaterGroup::Colleagues)), expected);
    // The colleagues are the only other raters, so all raters have the same gap and the same line.
    EXPECT_EQ(path(callsInStyle(polygons, RaterGroup::AllRaters)), expected);

    // Whatever a hidden competency might still hold, it is never drawn.
    summary::PersonSummary held = p;
    // Puts a full set of figures behind the hidden flag. If the chart looked only at the mean,
    // spoke 0 would be drawn at 13.
    at(held, RaterGroup::Colleagues).competencies[0]
        = { .count = 1, .hidden = true, .mean = 13.0, .minimum = 13, .maximum = 13 };
    EXPECT_EQ(path(callsInStyle(polygonCalls(record(held)), RaterGroup::Colleagues)), expected);
}

TEST(OverlayChartTest, HeaderSaysWhatIsShownWithoutOthersFigures)
{
    // Each colleague rated other competencies than the rest: all of them hidden.
    std::array<std::array<int, 16>, 3> apart {};
    // Competency c goes to colleague c % 3, so each competency has one rating, fewer than the
    // three needed.
    for (int c = 0; c < 16; ++c)
        apart[static_cast<std::size_t>(c % 3)][static_cast<std::size_t>(c)] = 9;
    const auto header = [](const summary::PersonSummary &p) {
        QStringList texts;
        for (const DrawCall &c : record(p)) {
            // The note is recognised by its height in the header, y = 50; a change of the header
            // layout has to be followed here.
            if (c.kind == DrawCall::TextOut && c.y == 50)
                texts.append(c.text);
        }
        return texts;
    };
    // Three cases: nothing shown at all, only the self rating shown, and a shown manager, where no
    // note is written.
    EXPECT_EQ(header(summarized({ { 3, apart[0] }, { 3, apart[1] }, { 3, apart[2] } })),
        QStringList { QStringLiteral("Нет показанных оценок") });
    EXPECT_EQ(header(summarized({ { 0, ratedAll(8) }, { 3, apart[0] }, { 3, apart[1] }, { 3, apart[2] } })),
        QStringList { QStringLiteral("Только самооценка") });
    EXPECT_EQ(header(summarized({ { 0, ratedAll(8) }, { 1, ratedAll(8) } })), QStringList {});
}

TEST(OverlayChartTest, HiddenAndEmptyGroupsAreNeitherDrawnNorInTheLegend)
{
    summary::PersonSummary p = test::samplePerson();
    // Whatever a hidden group might still hold, it is never drawn.
    at(p, RaterGroup::Colleagues) = uniformGroup(2, 13);
    // The group is given figures and hidden only after that, since the assignment above replaces
    // the whole group, flag included.
    at(p, RaterGroup::Colleagues).hidden = true;
    const std::vector<DrawCall> calls = record(p);

    // Searches all calls and not just the polygons, so a sample line in the legend would be found
    // too.
    EXPECT_TRUE(callsInStyle(calls, RaterGroup::Colleagues).empty());
    EXPECT_TRUE(callsInStyle(calls, RaterGroup::Clients).empty());
    for (const DrawCall &c : calls) {
        EXPECT_FALSE(c.text.contains(QStringLiteral("Коллеги"))) << c.text.toStdString();
        EXPECT_FALSE(c.text.contains(QStringLiteral("Клиенты"))) << c.text.toStdString();
    }
}

TEST(OverlayChartTest, LegendNamesEachChartedGroupBesideALineInItsStyle)
{
    const summary::PersonSummary p = test::samplePerson();
    const std::vector<DrawCall> calls = record(p);
    // The number in brackets counts records. All raters are the manager and the four subordinates,
    // 5; the self rating is not among them.
    const std::vector<std::pair<RaterGroup, QString>> entries = {
        { RaterGroup::Self, QStringLiteral("Самооценка (1)") },
        { RaterGroup::Manager, QStringLiteral("Руководитель (1)") },
        { RaterGroup::Subordinates, QStringLiteral("Подчиненные (4)") },
        { RaterGroup::AllRaters, QStringLiteral("Все оценивающие (5)") },
    };
    for (const auto &[group, text] : entries) {
        const auto entry = std::find_if(calls.begin(), calls.end(),
            [&](const DrawCall &c) { return c.kind == DrawCall::TextOut && c.text == text; });
        ASSERT_NE(entry, calls.end()) << text.toStdString();
        // The two calls before the text are read next, so they have to exist. They must be the
        // MoveTo and LineTo of the sample line, with nothing drawn between line and text.
        ASSERT_GE(entry - calls.begin(), 2);
        const DrawCall &move = *(entry - 2);
        const DrawCall &line = *(entry - 1);
        EXPECT_EQ(move.kind, DrawCall::MoveTo);
        EXPECT_EQ(line.kind, DrawCall::LineTo);
        EXPECT_EQ(move.y, line.y) << "a level sample line";
        EXPECT_LT(line.x, entry->x);
        EXPECT_EQ(line.state.penColor, seriesStyle(group).color);
        EXPECT_EQ(line.state.penStyle, seriesStyle(group).penStyle);
        EXPECT_EQ(entry->state.brushColor, QColor(Qt::white));
    }
    const auto header = std::find_if(calls.begin(), calls.end(),
        [&](const DrawCall &c) { return c.kind == DrawCall::TextOut && c.text.contains(p.subjectName); });
    EXPECT_NE(header, calls.end());
}

// The earlier round's all raters: one more line, grey and dashed, at its
// means, and a legend entry; none where that round showed no other raters.
TEST(OverlayChartTest, EarlierRoundIsOneMoreGreyDashedLine)
{
    const summary::PersonSummary now = test::samplePerson();
    summary::PersonSummary before = selfAndManager();
    at(before, RaterGroup::AllRaters) = uniformGroup(1, 3);
    RecordingCanvas canvas;
    drawOverlayChart(canvas, chart::ChartWidth, chart::ChartHeight, now, &before);
    const std::vector<DrawCall> calls = canvas.calls();
    const SeriesStyle grey = earlierSeriesStyle();
    EXPECT_EQ(grey.penStyle, Qt::DashLine);
    EXPECT_EQ(grey.color.red(), grey.color.green());
    EXPECT_EQ(grey.color.green(), grey.color.blue());
    std::vector<DrawCall> line;
    // Only calls after the last competency name are taken, which keeps the legend's sample line
    // out of the count of 17.
    for (const DrawCall &c : polygonCalls(calls)) {
        if ((c.kind == DrawCall::MoveTo || c.kind == DrawCall::LineTo) && c.state.penColor == grey.color
            && c.state.penStyle == grey.penStyle)
            line.push_back(c);
    }
    ASSERT_EQ(line.size(), 17u);
    // The earlier mean is 3 on all competencies: radius 15 * 4 = 60, so spoke 0 lies at y = 282.
    EXPECT_EQ(line.front().point(), chart::spokePoint(Centre, 0, 15.0 * (3 + 1.0)));
    const auto entry = std::find_if(calls.begin(), calls.end(), [](const DrawCall &c) {
        return c.kind == DrawCall::TextOut && c.text == QStringLiteral("Все оценивающие (ранее)");
    });
    ASSERT_NE(entry, calls.end());
    EXPECT_EQ((entry - 1)->state.penColor, grey.color);
    // The current lines lie over it.
    EXPECT_EQ(polygonCalls(calls).back().state.penColor, seriesStyle(RaterGroup::AllRaters).color);

    // The figures stay and only the flag changes, so both the line and its legend entry must
    // depend on the flag.
    at(before, RaterGroup::AllRaters).hidden = true;
    RecordingCanvas hidden;
    drawOverlayChart(hidden, chart::ChartWidth, chart::ChartHeight, now, &before);
    for (const DrawCall &c : hidden.calls()) {
        EXPECT_NE(c.text, QStringLiteral("Все оценивающие (ранее)"));
        EXPECT_FALSE(c.kind == DrawCall::LineTo && c.state.penColor == grey.color);
    }
}

TEST(OverlayChartTest, PngHoldsTheRenderedChart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Иванова.png"));
    const summary::PersonSummary p = test::samplePerson();
    QString error;
    ASSERT_TRUE(writeOverlayPng(path, p, &error)) << error.toStdString();
    QImage read(path, "PNG");
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), QSize(chart::ChartWidth, chart::ChartHeight));
    // Images are compared in one pixel format, because a decoded PNG may come back in another one
    // than the chart was rendered in.
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), renderOverlayChart(p));
    // Hidden files are listed too, so a temporary file left beside the picture would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("Иванова.png") });
}

TEST(OverlayChartTest, PngIntoAMissingFolderNamesThePath)
{
    QTemporaryDir dir;
    // The folder in this path does not exist. The PNG writer does not make it, but fails and names
    // the path with the system's own separators.
    const QString path = dir.filePath(QStringLiteral("нет/a.png"));
    QString error;
    EXPECT_FALSE(writeOverlayPng(path, test::samplePerson(), &error));
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
}

} // namespace
} // namespace korvel::report
