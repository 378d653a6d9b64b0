/*
 * Checks the radar chart by its drawing calls: a session is drawn on a recording canvas, the flat
 * list of calls is cut into background, rings, header, spokes and score polygon, and the tests
 * compare points, texts and pen, brush or font state in those parts. The cutting walks the list
 * once from front to back, so a call of an unexpected kind is reported there by its index. The
 * rounding and geometry functions are also tested directly with tables of values. Expected points
 * are mostly figures for one standard surface; other sizes are checked as the same chart moved
 * with its centre.
 */
#include "RecordingCanvas.h"

#include "chart/ImageCanvas.h"
#include "chart/RadarChart.h"
#include "model/UnitResorce.h"

#include <gtest/gtest.h>

#include <QList>

#include <array>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

using korvel::chart::test::DrawCall;
using korvel::chart::test::RecordingCanvas;

namespace korvel::chart {
namespace {

const QColor White(Qt::white);
const QColor Black(Qt::black);
const QColor Red(Qt::red);

// Ring 7 of the 1021 x 655 surface, spokes 0 to 15, as the chart's figures
// give them.
constexpr std::array<QPoint, 16> Ring7 = { { { 510, 132 }, { 590, 148 }, { 658, 194 }, { 704, 262 },
    { 720, 342 }, { 704, 422 }, { 658, 490 }, { 590, 536 }, { 510, 552 }, { 430, 536 }, { 362, 490 },
    { 316, 422 }, { 300, 342 }, { 316, 262 }, { 362, 194 }, { 430, 148 } } };
// Half of 1021 is 510.5, and half of 655 plus 15 is 342.5; both go to the even neighbour. The
// points of Ring7 lie 210 pixels around this one.
constexpr QPoint Centre { 510, 342 };

// Fills in the texts that the header prints. The scores run from 0 to 13 along the spokes and then
// start again, so spokes 14 and 15 get 0 and 1, and unrated, odd and even scores all occur in one
// chart.
session::AssessmentSession sampleSession(int formKind = session::ByManager)
{
    session::AssessmentSession s;
    s.formKind = formKind;
    s.subjectName = QStringLiteral("Петров П.П.");
    s.subjectJob = QStringLiteral("Инженер");
    s.assessorName = QStringLiteral("Сидоров С.С.");
    s.assessorJob = QStringLiteral("Мастер");
    s.dateText = QStringLiteral("22.12.2025");
    for (std::size_t i = 0; i < s.scores.size(); ++i)
        s.scores[i] = static_cast<session::Score>(i % 14);
    return s;
}

// The calls are returned by value, so they outlive the canvas, which ends with this function.
std::vector<DrawCall> record(const session::AssessmentSession &session,
    QSize size = { ChartWidth, ChartHeight }, const QString &footer = QStringLiteral("Подвал"))
{
    RecordingCanvas canvas;
    drawRadarChart(canvas, size.width(), size.height(), session, footer);
    return canvas.calls();
}

// The chart's calls cut into its parts. Cutting only succeeds when the calls
// come in the chart's order: background; per ring its four numbers, then the
// ring; the header; per spoke its line and name; the polygon last.
struct ChartParts
{
    DrawCall background;
    struct Ring
    {
        // In drawing order: top, right, bottom, left.
        std::vector<DrawCall> numbers;
        DrawCall move;
        // lines[k] ends at vertex k + 1, and the sixteenth comes back to vertex 0, where move
        // started. Tests therefore read vertex i as lines[i - 1].
        std::vector<DrawCall> lines;
    };
    std::vector<Ring> rings;
    DrawCall headerFill;
    // The number of texts depends on the form, so this part has no fixed length. The red box comes
    // first and the footer last.
    std::vector<DrawCall> headerTexts;
    struct Spoke
    {
        DrawCall move, line, name;
    };
    std::vector<Spoke> spokes;
    DrawCall polygonMove;
    // Laid out like a ring's lines: entry i - 1 ends on spoke i, and the sixteenth closes the
    // polygon.
    std::vector<DrawCall> polygonLines;
};

// A cursor over the recorded calls. It moves on only when a call of the expected kind is taken; a
// failed take leaves the position and the output as they were and notes which call did not match.
// It keeps a reference to the list, so the list has to outlive it.
class Cutter
{
public:
    explicit Cutter(const std::vector<DrawCall> &calls)
        : m_calls(calls)
    { }
    bool take(DrawCall::Kind kind, DrawCall &out, const char *what)
    {
        // The bounds test has to come first, as there is no call to read past the end. Running out
        // of calls counts as a mismatch just like a wrong kind.
        if (m_next >= m_calls.size() || m_calls[m_next].kind != kind) {
            m_error = "call " + std::to_string(m_next) + " is not the expected " + what;
            return false;
        }
        out = m_calls[m_next++];
        return true;
    }
    bool atEnd() const { return m_next == m_calls.size(); }
    bool nextIs(DrawCall::Kind kind) const { return m_next < m_calls.size() && m_calls[m_next].kind == kind; }
    const std::string &error() const { return m_error; }

private:
    const std::vector<DrawCall> &m_calls;
    std::size_t m_next = 0;
    std::string m_error;
};

// Takes 1 + 7 * (4 + 1 + 16) = 148 calls up to the header, then the header fill and its texts, 16
// * 3 calls for the spokes and 17 for the polygon. Only the kinds are matched; places, texts and
// state are left to the tests. Rings, texts, spokes and lines are appended, so the parts passed in
// must be empty, and after a failure they hold what was read before the mismatch.
testing::AssertionResult cut(const std::vector<DrawCall> &calls, ChartParts &parts)
{
    Cutter c(calls);
    DrawCall call {};
    // Captures the cursor by reference, so the message is the one set by the take that has just
    // failed.
    const auto failed = [&] { return testing::AssertionFailure() << c.error(); };
    if (!c.take(DrawCall::FillRect, parts.background, "background fill"))
        return failed();
    for (int n = 1; n <= 7; ++n) {
        ChartParts::Ring ring;
        for (int k = 0; k < 4; ++k) {
            if (!c.take(DrawCall::TextOut, call, "ring number"))
                return failed();
            ring.numbers.push_back(call);
        }
        if (!c.take(DrawCall::MoveTo, ring.move, "ring start"))
            return failed();
        for (int k = 0; k < 16; ++k) {
            if (!c.take(DrawCall::LineTo, call, "ring line"))
                return failed();
            ring.lines.push_back(call);
        }
        parts.rings.push_back(ring);
    }
    if (!c.take(DrawCall::FillRect, parts.headerFill, "header fill"))
        return failed();
    // A spoke opens with a MoveTo, and that is what ends the header. The result of take can be
    // ignored because nextIs has already confirmed the kind.
    while (c.nextIs(DrawCall::TextOut)) {
        c.take(DrawCall::TextOut, call, "header text");
        parts.headerTexts.push_back(call);
    }
    for (int i = 0; i < 16; ++i) {
        ChartParts::Spoke spoke;
        if (!c.take(DrawCall::MoveTo, spoke.move, "spoke start")
            || !c.take(DrawCall::LineTo, spoke.line, "spoke")
            || !c.take(DrawCall::TextOut, spoke.name, "competency name"))
            return failed();
        parts.spokes.push_back(spoke);
    }
    if (!c.take(DrawCall::MoveTo, parts.polygonMove, "polygon start"))
        return failed();
    for (int k = 0; k < 16; ++k) {
        if (!c.take(DrawCall::LineTo, call, "polygon line"))
            return failed();
        parts.polygonLines.push_back(call);
    }
    // Without this, extra calls after the closing line of the polygon would go unnoticed.
    if (!c.atEnd())
        return testing::AssertionFailure() << "calls after the score polygon";
    return testing::AssertionSuccess();
}

ChartParts partsOf(const session::AssessmentSession &session, QSize size = { ChartWidth, ChartHeight })
{
    ChartParts parts;
    // ASSERT_TRUE would not compile here: it returns without a value, which only a void function
    // allows. A failed cut is recorded against the running test, and the parts read so far are
    // returned.
    EXPECT_TRUE(cut(record(session, size), parts));
    return parts;
}

// --- rounding, centre, spoke points -------------------------------------------------------------

struct RoundCase
{
    double value;
    int expected;
};

class RoundHalfEvenTest : public testing::TestWithParam<RoundCase>
{
};

// The table has halves with an even and an odd neighbour on both sides of zero: 510.5 goes down to
// 510 and 511.5 up to 512, while -1.5 and -2.5 both give -2. With 2.4999 and 2.5001 it shows that
// only an exact half follows the even rule.
TEST_P(RoundHalfEvenTest, RoundsToNearestAndHalvesToEven)
{
    EXPECT_EQ(roundHalfEven(GetParam().value), GetParam().expected) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(Values, RoundHalfEvenTest,
    testing::Values(RoundCase { 510.5, 510 }, RoundCase { 342.5, 342 }, RoundCase { 511.5, 512 },
        RoundCase { 21.5, 22 }, RoundCase { 8.5, 8 }, RoundCase { 0.5, 0 }, RoundCase { -0.5, 0 },
        RoundCase { -1.5, -2 }, RoundCase { -2.5, -2 }, RoundCase { 2.4999, 2 }, RoundCase { 2.5001, 3 },
        RoundCase { -2.6, -3 }, RoundCase { 7.0, 7 }, RoundCase { -7.0, -7 }));

struct CentreCase
{
    QSize size;
    QPoint centre;
};

class ChartCentreTest : public testing::TestWithParam<CentreCase>
{
};

// Each coordinate is rounded by itself: 1023 x 657 gives 511.5 and 343.5, so (512, 344), while 3 x
// 3 gives 1.5 and 16.5, so (2, 16). On very small surfaces the centre lies below the picture, and
// that is accepted.
TEST_P(ChartCentreTest, IsHalfTheWidthAndFifteenBelowHalfTheHeight)
{
    const auto &[size, centre] = GetParam();
    EXPECT_EQ(chartCentre(size.width(), size.height()), centre);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChartCentreTest,
    testing::Values(CentreCase { { 1021, 655 }, { 510, 342 } }, CentreCase { { 1020, 654 }, { 510, 342 } },
        CentreCase { { 1023, 657 }, { 512, 344 } }, CentreCase { { 800, 600 }, { 400, 315 } },
        CentreCase { { 1, 1 }, { 0, 16 } }, CentreCase { { 3, 3 }, { 2, 16 } }));

// Spoke i stands i * 22.5 degrees clockwise from straight up. Spoke 1 at radius 210 lies 210 *
// sin(22.5°) = 80.4 to the right and 210 * cos(22.5°) = 194.0 up, which rounds to (590, 148).
TEST(SpokePointTest, RingSevenOfTheStandardSurface)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(spokePoint(Centre, i, 210), Ring7[static_cast<std::size_t>(i)]) << "spoke " << i;
}

TEST(SpokePointTest, RadiusZeroIsTheCentre)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(spokePoint(Centre, i, 0), Centre) << "spoke " << i;
}

// Screen y grows downwards, so up means 100 - 50. A swapped sine and cosine, or spokes counted the
// other way round, would show in these four points.
TEST(SpokePointTest, SpokesZeroFourEightTwelvePointUpRightDownLeft)
{
    EXPECT_EQ(spokePoint({ 100, 100 }, 0, 50), QPoint(100, 50));
    EXPECT_EQ(spokePoint({ 100, 100 }, 4, 50), QPoint(150, 100));
    EXPECT_EQ(spokePoint({ 100, 100 }, 8, 50), QPoint(100, 150));
    EXPECT_EQ(spokePoint({ 100, 100 }, 12, 50), QPoint(50, 100));
}

struct RadiusCase
{
    int score;
    double radius;
};

class ScoreRadiusTest : public testing::TestWithParam<RadiusCase>
{
};

// A rated score s lies at 15 * (s + 1): 1 gives 30, 2 gives 45 and 13 gives 210, the radius of
// ring 7. Score 0 is the exception, since the formula would put it at 15. The values 14 and 255
// show that the radius is not capped at the last ring.
TEST_P(ScoreRadiusTest, OddOnItsRingEvenBetweenUnratedAtCentre)
{
    EXPECT_DOUBLE_EQ(scoreRadius(GetParam().score), GetParam().radius) << "score " << GetParam().score;
}

INSTANTIATE_TEST_SUITE_P(Scores, ScoreRadiusTest,
    testing::Values(RadiusCase { 0, 0 }, RadiusCase { 1, 30 }, RadiusCase { 2, 45 }, RadiusCase { 3, 60 },
        RadiusCase { 7, 120 }, RadiusCase { 12, 195 }, RadiusCase { 13, 210 }, RadiusCase { 14, 225 },
        RadiusCase { 255, 3840 }));

// --- drawing order and the parts ----------------------------------------------------------------

TEST(RadarChartOrderTest, CallsComeInTheChartsOrder)
{
    // Form -1 has no form name and no assessor lines, 0 has only the form name, and 1 to 4 have
    // both, so headers of different lengths are cut here.
    for (int form = -1; form <= 4; ++form) {
        ChartParts parts;
        EXPECT_TRUE(cut(record(sampleSession(form)), parts)) << "form " << form;
    }
}

TEST(RadarChartOrderTest, BackgroundIsTheWholeSurfaceInWhite)
{
    // A size other than the default, so a background fixed to the standard surface would fail.
    // Right and bottom equal the width and height, one past the last pixel.
    const auto parts = partsOf(sampleSession(), { 800, 600 });
    EXPECT_EQ(parts.background.x, 0);
    EXPECT_EQ(parts.background.y, 0);
    EXPECT_EQ(parts.background.right, 800);
    EXPECT_EQ(parts.background.bottom, 600);
    EXPECT_EQ(parts.background.state.brushColor, White);
}

TEST(RadarChartOrderTest, BrushIsWhiteAtTheEnd)
{
    // Draws without record(), because the state left behind is read from the canvas itself after
    // the last call. The header's box sets a red brush, which must not stay in force.
    RecordingCanvas canvas;
    drawRadarChart(canvas, ChartWidth, ChartHeight, sampleSession(), QStringLiteral("f"));
    EXPECT_EQ(canvas.state().brushColor, White);
}

TEST(RadarChartOrderTest, SameSessionTwiceGivesTheSameCalls)
{
    const auto first = record(sampleSession());
    const auto second = record(sampleSession());
    // Fatal, because the loop indexes both lists by the length of the first.
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].kind, second[i].kind) << i;
        EXPECT_EQ(first[i].point(), second[i].point()) << i;
        EXPECT_EQ(first[i].text, second[i].text) << i;
    }
}

// --- rings --------------------------------------------------------------------------------------

TEST(RadarChartRingsTest, EachRingIsAClosedSixteenGonAtItsRadius)
{
    const auto parts = partsOf(sampleSession());
    ASSERT_EQ(parts.rings.size(), 7u);
    for (int n = 1; n <= 7; ++n) {
        const auto &ring = parts.rings[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(ring.lines.back().point(), ring.move.point()) << "ring " << n << " is not closed";
        // The closing line repeats vertex 0 and is left out: the start plus the first fifteen line
        // ends make the sixteen vertices.
        QList<QPoint> vertices { ring.move.point() };
        for (std::size_t k = 0; k + 1 < ring.lines.size(); ++k)
            vertices.append(ring.lines[k].point());
        for (int i = 0; i < 16; ++i) {
            const QPoint v = vertices[i];
            const double distance = std::hypot(v.x() - Centre.x(), v.y() - Centre.y());
            // Rounding moves each coordinate by at most 0.5, so a vertex is at most sqrt(0.5) =
            // 0.71 from its exact place. The tolerance of 0.75 leaves just enough room for that.
            EXPECT_NEAR(distance, 30.0 * n, 0.75) << "ring " << n << " vertex " << i;
        }
        for (const auto &line : ring.lines) {
            EXPECT_EQ(line.state.penColor, Black);
            EXPECT_EQ(line.state.penWidth, 1);
        }
    }
}

TEST(RadarChartRingsTest, RingSevenVerticesAreTheChartsFigures)
{
    const auto parts = partsOf(sampleSession());
    const auto &ring = parts.rings.back();
    EXPECT_EQ(ring.move.point(), Ring7[0]);
    for (std::size_t i = 1; i < 16; ++i)
        EXPECT_EQ(ring.lines[i - 1].point(), Ring7[i]) << "spoke " << i;
}

TEST(RadarChartRingsTest, RingOneAndItsNumbers)
{
    const auto parts = partsOf(sampleSession());
    const auto &ring = parts.rings.front();
    EXPECT_EQ(ring.move.point(), QPoint(510, 312));
    EXPECT_EQ(ring.lines[3].point(), QPoint(540, 342));
    EXPECT_EQ(ring.lines[7].point(), QPoint(510, 372));
    EXPECT_EQ(ring.lines[11].point(), QPoint(480, 342));

    // Measured from the top, right, bottom and left vertices, the numbers are shifted by (+1, 0),
    // (-10, -2), (+1, -15) and (+3, -2).
    const std::array<QPoint, 4> numberPlaces = { { { 511, 312 }, { 530, 340 }, { 511, 357 }, { 483, 340 } } };
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(ring.numbers[k].point(), numberPlaces[k]) << "number " << k;
        EXPECT_EQ(ring.numbers[k].text, QStringLiteral("1"));
    }
}

TEST(RadarChartRingsTest, NumbersAreTheRingsInCourierNewTenPointsOnWhite)
{
    const auto parts = partsOf(sampleSession());
    for (int n = 1; n <= 7; ++n) {
        for (const auto &number : parts.rings[static_cast<std::size_t>(n - 1)].numbers) {
            EXPECT_EQ(number.text, QString::number(n));
            // Each recorded call carries the font, pen and brush that were set when it was made,
            // so the look of a number can still be checked after the drawing has ended.
            EXPECT_EQ(number.state.fontName, QStringLiteral("Courier New"));
            EXPECT_EQ(number.state.fontPoints, 10);
            EXPECT_EQ(number.state.fontColor, Black);
            EXPECT_EQ(number.state.brushColor, White);
        }
    }
    // Ring 7's top number: one right of ring-7 point 0.
    EXPECT_EQ(parts.rings.back().numbers[0].point(), QPoint(511, 132));
}

// --- header -------------------------------------------------------------------------------------

struct HeaderText
{
    QPoint place;
    QString text;
};

struct HeaderCase
{
    int formKind;
    std::vector<HeaderText> texts; // the red box and the footer are checked apart
};

class RadarChartHeaderTest : public testing::TestWithParam<HeaderCase>
{
};

// The expected texts are compared by position, so a case has to list them in drawing order: form
// name, assessor, subject, date, as far as the form has them.
TEST_P(RadarChartHeaderTest, TextsAndPlacesForTheForm)
{
    const auto parts = partsOf(sampleSession(GetParam().formKind));
    // The band is filled after the rings. On a low surface the rings reach up into it, and the
    // fill covers them before the texts are written.
    EXPECT_EQ(parts.headerFill.x, 1);
    EXPECT_EQ(parts.headerFill.y, 1);
    EXPECT_EQ(parts.headerFill.right, 1021);
    EXPECT_EQ(parts.headerFill.bottom, 55);
    EXPECT_EQ(parts.headerFill.state.brushColor, White);

    // An empty text writes nothing, whether it is written or not.
    std::vector<DrawCall> texts;
    for (const auto &call : parts.headerTexts) {
        if (!call.text.isEmpty())
            texts.push_back(call);
    }
    // Fatal, since front() and back() below take the red box and the footer out of this list.
    ASSERT_GE(texts.size(), 2u);
    const DrawCall &box = texts.front();
    EXPECT_EQ(box.point(), QPoint(10, 10));
    // Three spaces do not count as empty, so the box passes the filter above. It shows no letters;
    // its colour comes from the red brush.
    EXPECT_EQ(box.text, QStringLiteral("   "));
    EXPECT_EQ(box.state.brushColor, Red);

    const DrawCall &footer = texts.back();
    EXPECT_EQ(footer.point(), QPoint(10, 635));
    EXPECT_EQ(footer.text, QStringLiteral("Подвал"));
    EXPECT_EQ(footer.state.fontPoints, 8);

    const auto &expected = GetParam().texts;
    ASSERT_EQ(texts.size(), expected.size() + 2);
    for (std::size_t k = 0; k < expected.size(); ++k) {
        // Entry 0 is the box, so expected text k is found at k + 1.
        const DrawCall &call = texts[k + 1];
        EXPECT_EQ(call.point(), expected[k].place) << k;
        EXPECT_EQ(call.text, expected[k].text) << k;
        EXPECT_EQ(call.state.brushColor, White) << k;
        EXPECT_EQ(call.state.fontPoints, 10) << k;
        EXPECT_EQ(call.state.fontName, QStringLiteral("Courier New")) << k;
        EXPECT_EQ(call.state.fontColor, Black) << k;
    }
    // Back at 10 points for the names.
    EXPECT_EQ(parts.spokes.front().name.state.fontPoints, 10);
}

// The spaces are part of the expected texts: the subject's entries have one more after the label
// than the assessor's, two against one for the name and five against four for the job.
std::vector<HeaderText> headerWithAssessor(const QString &form)
{
    return { { { 40, 10 }, form }, { { 40, 30 }, QStringLiteral("Фамилия И.О. Сидоров С.С.") },
        { { 40, 50 }, QStringLiteral("Должность    Мастер") },
        { { 420, 10 }, QStringLiteral("Фамилия И.О.  Петров П.П.") },
        { { 420, 30 }, QStringLiteral("Должность     Инженер") },
        { { 865, 10 }, QStringLiteral("Дата    22.12.2025") } };
}

INSTANTIATE_TEST_SUITE_P(Forms, RadarChartHeaderTest,
    testing::Values(HeaderCase { -1,
                        { { { 420, 10 }, QStringLiteral("Фамилия И.О.  Петров П.П.") },
                            { { 420, 30 }, QStringLiteral("Должность     Инженер") },
                            { { 865, 10 }, QStringLiteral("Дата    22.12.2025") } } },
        HeaderCase { 0,
            { { { 40, 10 }, QStringLiteral("Самооценка") },
                { { 420, 10 }, QStringLiteral("Фамилия И.О.  Петров П.П.") },
                { { 420, 30 }, QStringLiteral("Должность     Инженер") },
                { { 865, 10 }, QStringLiteral("Дата    22.12.2025") } } },
        HeaderCase { 1, headerWithAssessor(QStringLiteral("Оценка руководителя")) },
        HeaderCase { 2, headerWithAssessor(QStringLiteral("Оценка подчиненного")) },
        HeaderCase { 3, headerWithAssessor(QStringLiteral("Оценка коллеги")) },
        HeaderCase { 4, headerWithAssessor(QStringLiteral("Оценка клиента")) }));

// Long texts are cut with "…" where the next text on their line starts,
// measured with the font the picture is painted in; what fits stays whole.
TEST(RadarChartHeaderTest, LongTextsEndBeforeTheNextText)
{
    session::AssessmentSession s = sampleSession(session::ByColleague);
    // With the 14 characters of its label this name makes 55 characters in the 445 pixels from 420
    // to 865, about 8 pixels each. One more character would need 56 * 8 = 448.
    const QString fortyOne = QStringLiteral("Константинопольский-Переименовский Ф.Ф.") + QStringLiteral("ab");
    ASSERT_EQ(fortyOne.size(), 41);
    struct Case
    {
        QString subjectName, subjectJob, assessorName, assessorJob, date;
    };
    const QString longText = QString(QStringLiteral("Ж")).repeated(130);
    // First every text is far too long, then every text fits, with the subject's name at its
    // limit. In the third case that name is one character over, while the assessor's 34 letters
    // still fit: with the 13 characters of the label they end near 40 + 47 * 8 = 416, before 420.
    const std::vector<Case> cases {
        { longText, longText, longText, longText, longText },
        { fortyOne, QStringLiteral("Инженер"), QStringLiteral("Сидоров С.С."), QStringLiteral("Мастер"),
            QStringLiteral("22.12.2025") },
        { fortyOne + u'x', QStringLiteral("Инженер"), QString(34, u'с'), QStringLiteral("Мастер"),
            QStringLiteral("22.12.2025") },
    };

    QImage scratch(8, 8, QImage::Format_RGB32);
    // This canvas only measures text here and nothing is drawn on it, so the size of the image
    // does not matter. Font name and size have to match those of the header, or the widths
    // compared below would be wrong.
    ImageCanvas painted(scratch);
    painted.setFontName(QStringLiteral("Courier New"));
    painted.setFontSize(10);

    for (const Case &c : cases) {
        s.subjectName = c.subjectName;
        s.subjectJob = c.subjectJob;
        s.assessorName = c.assessorName;
        s.assessorJob = c.assessorJob;
        s.dateText = c.date;
        SCOPED_TRACE(s.subjectName.toStdString());
        const auto parts = partsOf(s);
        // Where each text starts and where the next on its line does.
        const std::map<std::pair<int, int>, std::pair<QString, int>> lines {
            { { 40, 30 }, { QStringLiteral("Фамилия И.О. ") + s.assessorName, 420 } },
            { { 40, 50 }, { QStringLiteral("Должность    ") + s.assessorJob, 1021 } },
            { { 420, 10 }, { QStringLiteral("Фамилия И.О.  ") + s.subjectName, 865 } },
            { { 420, 30 }, { QStringLiteral("Должность     ") + s.subjectJob, 1021 } },
            { { 865, 10 }, { QStringLiteral("Дата    ") + s.dateText, 1021 } },
        };
        // The loop skips texts that are not in the table, such as the box, the form name and the
        // footer. Without this count, a line drawn at another place would be skipped too and the
        // test would still pass.
        int checked = 0;
        for (const DrawCall &call : parts.headerTexts) {
            const auto line = lines.find({ call.x, call.y });
            if (line == lines.end())
                continue;
            ++checked;
            const QString &whole = line->second.first;
            const int nextX = line->second.second;
            EXPECT_LE(call.x + painted.textExtent(call.text).width(), nextX) << call.text.toStdString();
            if (call.text == whole)
                continue;
            EXPECT_TRUE(call.text.endsWith(u'…')) << call.text.toStdString();
            // chopped(1) takes off the "…" and leaves the k characters that were kept. The next
            // check measures k + 2 characters of the whole text, which is as wide as k + 1 kept
            // characters and the "…" in a font of fixed width.
            EXPECT_TRUE(whole.startsWith(call.text.chopped(1))) << call.text.toStdString();
            // Cut no shorter than needed: one more character would not fit.
            EXPECT_GT(call.x + painted.textExtent(whole.left(call.text.size() + 1)).width(), nextX);
        }
        EXPECT_EQ(checked, 5);
    }

    // 41 characters of a name still fit before "Дата"; 42 do not.
    s.subjectName = fortyOne;
    // Entry 4 is the subject's name: the box, the form name, and the assessor's name and job come
    // before it.
    EXPECT_EQ(partsOf(s).headerTexts[4].text, QStringLiteral("Фамилия И.О.  ") + fortyOne);
    s.subjectName = fortyOne + u'x';
    // The "…" takes up a place itself, so the 42 characters become 40 and the "…", 41 in all.
    EXPECT_EQ(partsOf(s).headerTexts[4].text, QStringLiteral("Фамилия И.О.  ") + fortyOne.chopped(1) + u'…');
}

// --- spokes and names ---------------------------------------------------------------------------

TEST(RadarChartSpokesTest, FromTheCentreToRingSevenInBlackWidthTwo)
{
    const auto parts = partsOf(sampleSession());
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(parts.spokes[i].move.point(), Centre) << i;
        EXPECT_EQ(parts.spokes[i].line.point(), Ring7[i]) << i;
        EXPECT_EQ(parts.spokes[i].line.state.penColor, Black) << i;
        EXPECT_EQ(parts.spokes[i].line.state.penWidth, 2) << i;
        // Spoke i carries entry i of competencyNames, so the order of that table is the order of
        // the names clockwise from the top.
        EXPECT_EQ(parts.spokes[i].name.text, model::competencyNames[i].toString()) << i;
        EXPECT_EQ(parts.spokes[i].name.state.brushColor, White) << i;
    }
}

TEST(RadarChartSpokesTest, StartAtTheCentreOfAnotherSurface)
{
    const auto parts = partsOf(sampleSession(), { 800, 600 });
    for (const auto &spoke : parts.spokes)
        EXPECT_EQ(spoke.move.point(), QPoint(400, 315));
    // 400 + 210: the chart moves with the centre, but its radius does not shrink with the surface.
    EXPECT_EQ(parts.spokes[4].line.point(), QPoint(610, 315));
}

// The picture name tests have a different struct of this name in the same korvel::chart namespace.
// The unnamed namespace around each keeps the two apart if both are linked into one program.
struct NameCase
{
    int spoke;
    QPoint corner;
};

class RadarChartNameTest : public testing::TestWithParam<NameCase>
{
};

// Measured from the ring 7 point of the spoke, the corner is shifted by (-10, -30) for spoke 0,
// (+7, -11) for 1 to 4, (+7, -4) for 5 to 7 and (-10, +15) for 8. For 9 to 15 the name stands to
// the left: y is shifted by -10, and x differs from spoke to spoke.
TEST_P(RadarChartNameTest, TopLeftCornerOfTheName)
{
    const auto parts = partsOf(sampleSession());
    EXPECT_EQ(parts.spokes[static_cast<std::size_t>(GetParam().spoke)].name.point(), GetParam().corner);
}

// Spokes 0, 8, 9 (43 characters: half of 43 rounds to 22) and 13 are the
// chart's own figures; the rest are worked out by hand from the placement
// table and ring 7.
INSTANTIATE_TEST_SUITE_P(Spokes, RadarChartNameTest,
    testing::Values(NameCase { 0, { 500, 102 } }, NameCase { 1, { 597, 137 } }, NameCase { 2, { 665, 183 } },
        NameCase { 3, { 711, 251 } }, NameCase { 4, { 727, 331 } }, NameCase { 5, { 711, 418 } },
        NameCase { 6, { 665, 486 } }, NameCase { 7, { 597, 532 } }, NameCase { 8, { 500, 567 } },
        NameCase { 9, { 65, 526 } }, NameCase { 10, { 158, 480 } }, NameCase { 11, { 44, 412 } },
        NameCase { 12, { 11, 332 } }, NameCase { 13, { 90, 252 } }, NameCase { 14, { 153, 184 } },
        NameCase { 15, { 204, 138 } }));

// --- score polygon ------------------------------------------------------------------------------

struct PolygonCase
{
    // Becomes the last part of the test's name, so it has to be unique in the list and made of
    // letters, digits or underscores.
    const char *name;
    std::array<session::Score, 16> scores;
    // Entry i is the corner on spoke i; the return to entry 0 is not listed, as the test checks it
    // separately.
    std::array<QPoint, 16> points;
};

class RadarChartPolygonTest : public testing::TestWithParam<PolygonCase>
{
};

TEST_P(RadarChartPolygonTest, ClosedRedPolygonThroughTheScores)
{
    auto session = sampleSession();
    session.scores = GetParam().scores;
    const auto parts = partsOf(session);
    const auto &points = GetParam().points;
    EXPECT_EQ(parts.polygonMove.point(), points[0]);
    for (std::size_t i = 1; i < 16; ++i)
        EXPECT_EQ(parts.polygonLines[i - 1].point(), points[i]) << "spoke " << i;
    EXPECT_EQ(parts.polygonLines.back().point(), points[0]);
    for (const auto &line : parts.polygonLines) {
        EXPECT_EQ(line.state.penColor, Red);
        EXPECT_EQ(line.state.penWidth, 3);
    }
}

// A default QPoint is (0, 0), not the chart's centre, so each element has to be set.
constexpr std::array<QPoint, 16> centreSixteenTimes()
{
    std::array<QPoint, 16> points {};
    for (auto &p : points)
        p = Centre;
    return points;
}

// The empty braces set all sixteen scores to 0. In "Mixed", spoke 1 has score 2 and so radius 45:
// 17.2 to the right and 41.6 up from the centre is (527.2, 300.4), rounded to (527, 300). For 255
// the radius is 15 * 256 = 3840, and 510 + 3840 = 4350.
INSTANTIATE_TEST_SUITE_P(ScoreSets, RadarChartPolygonTest,
    testing::Values(PolygonCase { "AllUnrated", {}, centreSixteenTimes() },
        PolygonCase {
            "AllThirteen", { 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13 }, Ring7 },
        // Worked out by hand: radius 15 (s + 1) on each spoke.
        PolygonCase { "Mixed", { 1, 2, 5, 7, 13, 0, 3, 4, 2, 6, 8, 9, 10, 11, 12, 1 },
            { { { 510, 312 }, { 527, 300 }, { 574, 278 }, { 621, 296 }, { 720, 342 }, { 510, 342 },
                { 552, 384 }, { 539, 411 }, { 510, 387 }, { 470, 439 }, { 415, 437 }, { 371, 399 },
                { 345, 342 }, { 344, 273 }, { 372, 204 }, { 499, 314 } } } },
        // A damaged record's 255 lies far outside the surface and is drawn there.
        PolygonCase { "DamagedScore", { 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
            { { Centre, Centre, Centre, Centre, { 4350, 342 }, Centre, Centre, Centre, Centre, Centre, Centre,
                Centre, Centre, Centre, Centre, Centre } } }),
    [](const testing::TestParamInfo<PolygonCase> &info) { return std::string(info.param.name); });

// Random score sets: an odd Score lies on the ring of its level, 0 at the
// centre, an even one halfway between two rings on its own spoke.
TEST(RadarChartPolygonTest, EveryScoreOfRandomSetsLiesWhereItsLevelSays)
{
    // The fixed seed makes a failure repeatable with the same standard library. How the
    // distribution maps the generator's numbers is left to each library, so the sets may differ
    // between platforms.
    std::mt19937 random(360);
    std::uniform_int_distribution<int> score(0, 13);
    for (int round = 0; round < 50; ++round) {
        auto session = sampleSession();
        for (auto &s : session.scores)
            s = static_cast<session::Score>(score(random));
        const auto parts = partsOf(session);
        for (std::size_t j = 0; j < 16; ++j) {
            const int s = session.scores[j];
            const QPoint p = j == 0 ? parts.polygonMove.point() : parts.polygonLines[j - 1].point();
            SCOPED_TRACE("spoke " + std::to_string(j) + " score " + std::to_string(s));
            if (s == 0) {
                EXPECT_EQ(p, Centre);
            } else if (s % 2 == 1) {
                // Score s has level (s + 1) / 2, and rings are stored from index 0: 1 gives ring 1
                // at index 0, and 13 gives ring 7 at index 6. The points must be equal without
                // tolerance, as both have the same radius and rounding.
                const auto &ring = parts.rings[static_cast<std::size_t>((s + 1) / 2 - 1)];
                EXPECT_EQ(p, j == 0 ? ring.move.point() : ring.lines[j - 1].point());
            } else {
                const QPoint d = p - Centre;
                EXPECT_NEAR(std::hypot(d.x(), d.y()), 15.0 * (s + 1), 0.75);
                // On spoke j: the same direction as ring 7's point j.
                const QPoint spoke = Ring7[j] - Centre;
                // The smallest even score has radius 45, where rounding can turn the direction by
                // 0.71 / 45 = 0.016, and ring 7's own rounding adds 0.71 / 210 = 0.003; 0.02
                // covers both. On spoke 12, where atan2 jumps between pi and -pi, ring 7's point
                // has a y difference of exactly 0, which gives pi.
                EXPECT_NEAR(std::atan2(d.y(), d.x()), std::atan2(spoke.y(), spoke.x()), 0.02);
            }
        }
        EXPECT_EQ(parts.polygonLines.back().point(), parts.polygonMove.point());
    }
}

// n / 2 in whole numbers, a half going to the even neighbour.
int halfToEven(int n)
{
    // Meant for n of 0 or more, as sizes are. For 1021, below is 510 and even, so it stays; for
    // 1023 it is 511 and odd, so the result is 512. Working in whole numbers keeps the expected
    // centre independent of roundHalfEven.
    const int below = n / 2;
    return n % 2 == 0 || below % 2 == 0 ? below : below + 1;
}

// On any surface the chart is the standard one moved with its centre; the
// header and the footer keep their places.
TEST(RadarChartSurfaceTest, OtherSizesMoveTheChartWithItsCentre)
{
    const auto session = sampleSession();
    const auto standard = record(session);
    std::mt19937 random(655);
    std::uniform_int_distribution<int> side(400, 2000);
    // The first three sizes lie around the standard one and give offsets of (0, 0), (1, 1) and (2,
    // 2), so both ways of rounding a half occur. With 1 x 1 the offset is negative, (-510, -326).
    std::vector<QSize> sizes = { { 1020, 654 }, { 1022, 656 }, { 1023, 657 }, { 1, 1 } };
    for (int k = 0; k < 20; ++k)
        sizes.emplace_back(side(random), side(random));
    for (const QSize size : sizes) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        // Adding 30 before halving is the same as 15 below half the height: (655 + 30) / 2 =
        // 342.5, which goes to 342.
        const QPoint offset = QPoint(halfToEven(size.width()), halfToEven(size.height() + 30)) - Centre;
        ChartParts parts;
        const auto calls = record(session, size);
        ASSERT_TRUE(cut(calls, parts));
        ASSERT_EQ(calls.size(), standard.size());
        // The background is one call and each of the seven rings is 21: four numbers, one start
        // and sixteen lines. The header therefore starts at index 148 with its fill.
        const std::size_t headerStart = 1 + 7 * 21;
        const std::size_t headerEnd = headerStart + 1 + parts.headerTexts.size();
        // Call 0 is the background. It starts at (0, 0) on any surface, so neither the moved nor
        // the fixed rule is applied to it here.
        for (std::size_t i = 1; i < calls.size(); ++i) {
            // Covers the header fill and its texts, footer included. The spokes, their names and
            // the polygon that follow move with the centre again, as the rings do.
            const bool fixed = i >= headerStart && i < headerEnd;
            EXPECT_EQ(calls[i].point(), standard[i].point() + (fixed ? QPoint() : offset)) << "call " << i;
            EXPECT_EQ(calls[i].text, standard[i].text) << "call " << i;
        }
    }
}

} // namespace
} // namespace korvel::chart
