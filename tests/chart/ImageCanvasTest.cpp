/*
 * Tests the canvas that paints on a QImage and the radar chart drawn through it, mostly by reading
 * pixels back. Small white images show how single calls come out: which edges are filled, where
 * text sits, how thick a line is and that nothing is smoothed. The chart is then checked at points
 * worked out from its geometry, for damaged scores, for repainting over an older picture and for
 * the same result at other screen densities, for which the test program starts itself again. A
 * recording canvas supplies the text calls that are measured against the surface.
 */
#include "RecordingCanvas.h"

#include "chart/ImageCanvas.h"
#include "chart/RadarChart.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <optional>
#include <string>

using korvel::chart::test::DrawCall;
using korvel::chart::test::RecordingCanvas;

namespace korvel::chart {
namespace {

const QRgb WhiteRgb = qRgb(255, 255, 255);
const QRgb BlackRgb = qRgb(0, 0, 0);
const QRgb RedRgb = qRgb(255, 0, 0);

QImage whiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Sets the alpha bits, so that the result can be compared with the constants above, which qRgb
// makes opaque.
QRgb at(const QImage &image, int x, int y)
{
    return image.pixel(x, y) | 0xff000000u;
}

QSet<QRgb> coloursOf(const QImage &image)
{
    // Comparing the whole set of colours shows that no in-between shade occurs anywhere, which a
    // few sample pixels could not prove.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(at(image, x, y));
    return colours;
}

// Bounding box of every pixel that is not white; nullopt when all are.
std::optional<QRect> inkBox(const QImage &image)
{
    // Grows pixel by pixel from the first one that is not white: ink at (2, 2) and (4, 4) gives a
    // box at (2, 2) of 3 by 3.
    std::optional<QRect> box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (at(image, x, y) != WhiteRgb)
                box = box ? box->united(QRect(x, y, 1, 1)) : QRect(x, y, 1, 1);
    return box;
}

session::AssessmentSession chartSession()
{
    session::AssessmentSession s;
    s.formKind = session::ByColleague;
    // Long names and job titles, so that the check for text running off the surface has something
    // wide to measure.
    s.subjectName = QStringLiteral("Константинопольский К.К.");
    s.subjectJob = QStringLiteral("Начальник планово-экономического отдела");
    s.assessorName = QStringLiteral("Преображенская-Щедрина А.В.");
    s.assessorJob = QStringLiteral("Заместитель начальника цеха");
    s.dateText = QStringLiteral("22.12.2025");
    s.scores = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 7, 5 };
    return s;
}

// --- the canvas itself --------------------------------------------------------------------------

TEST(ImageCanvasTest, FillRectLeavesOutTheRightAndBottomEdges)
{
    QImage image = whiteImage(8, 8);
    {
        // The canvas lives in an inner block, here and in the tests below, so that painting is
        // over before the pixels are read.
        ImageCanvas canvas(image);
        canvas.setBrushColor(Qt::red);
        // From 2 up to but not including 5 leaves columns and rows 2, 3 and 4, hence the box of 3
        // by 3.
        canvas.fillRect(2, 2, 5, 5);
    }
    EXPECT_EQ(at(image, 2, 2), RedRgb);
    EXPECT_EQ(at(image, 4, 4), RedRgb);
    EXPECT_EQ(at(image, 5, 4), WhiteRgb);
    EXPECT_EQ(at(image, 4, 5), WhiteRgb);
    EXPECT_EQ(at(image, 1, 2), WhiteRgb);
    EXPECT_EQ(inkBox(image), QRect(2, 2, 3, 3));
}

struct FontSizeCase
{
    int points;
    int pixels;
};

class ImageCanvasFontSizeTest : public testing::TestWithParam<FontSizeCase>
{
};

TEST_P(ImageCanvasFontSizeTest, PointsAreSizedAtNinetySixDpi)
{
    EXPECT_EQ(ImageCanvas::pixelSizeForPoints(GetParam().points), GetParam().pixels);
    QImage image = whiteImage(4, 4);
    ImageCanvas canvas(image);
    canvas.setFontSize(GetParam().points);
    // QFontInfo describes the font that was really matched, not the one asked for, so a substitute
    // of another size would be noticed.
    EXPECT_EQ(QFontInfo(canvas.font()).pixelSize(), GetParam().pixels);
}

// The pixel size is points * 96 / 72, rounded: 10 gives 13.33 and so 13, 8 gives 10.67 and so 11,
// while 12 and 9 come out even at 16 and 12.
INSTANTIATE_TEST_SUITE_P(Sizes, ImageCanvasFontSizeTest,
    testing::Values(
        FontSizeCase { 10, 13 }, FontSizeCase { 8, 11 }, FontSizeCase { 12, 16 }, FontSizeCase { 9, 12 }));

TEST(ImageCanvasTest, CourierNewOrItsMetricTwin)
{
    QImage image = whiteImage(4, 4);
    ImageCanvas canvas(image);
    canvas.setFontName(QStringLiteral("Courier New"));
    // Again the font really in use; the test needs one of the two families installed, and any
    // other substitute fails it.
    const QFontInfo info(canvas.font());
    EXPECT_TRUE(
        info.family() == QStringLiteral("Courier New") || info.family() == QStringLiteral("Liberation Mono"))
        << info.family().toStdString();
    EXPECT_TRUE(info.fixedPitch());
}

TEST(ImageCanvasTest, TextCellHasItsTopLeftCornerAtThePointAndTheBrushBehind)
{
    QImage image = whiteImage(120, 60);
    QSize cell;
    {
        ImageCanvas canvas(image);
        canvas.setBrushColor(Qt::red);
        // Spaces have no ink of their own, so what shows is the brush behind the text, and its box
        // must equal the measured cell exactly.
        canvas.textOut(20, 20, QStringLiteral("   "));
        cell = canvas.textExtent(QStringLiteral("   "));
    }
    ASSERT_GT(cell.width(), 0);
    EXPECT_GE(cell.height(), 13);
    EXPECT_EQ(inkBox(image), QRect(QPoint(20, 20), cell));
    EXPECT_EQ(coloursOf(image), (QSet<QRgb> { WhiteRgb, RedRgb }));
}

TEST(ImageCanvasTest, GlyphsStayInsideTheirCell)
{
    // Tall glyphs and descenders; a text placed by its baseline instead of its
    // top would reach above the point. (The breve of Й may rise a pixel over
    // the ascent, in GDI as here, so it is left out.)
    const QString text = QStringLiteral("ЩДЖgy|");
    QImage image = whiteImage(200, 80);
    QSize cell;
    {
        ImageCanvas canvas(image);
        // White on white keeps the cell's background out of the ink box, which leaves the glyphs
        // alone to be measured.
        canvas.setBrushColor(Qt::white);
        canvas.textOut(30, 30, text);
        cell = canvas.textExtent(text);
    }
    const auto ink = inkBox(image);
    ASSERT_TRUE(ink.has_value());
    EXPECT_TRUE(QRect(QPoint(30, 30), cell).contains(*ink))
        << "ink " << ink->x() << "," << ink->y() << " " << ink->width() << "x" << ink->height();
    // The text fills most of its cell's height, so it was not pushed down by
    // a whole line either.
    EXPECT_LT(ink->top(), 30 + cell.height() / 3);
}

TEST(ImageCanvasTest, TextAndLinesAreNotAntiAliased)
{
    QImage image = whiteImage(200, 100);
    {
        ImageCanvas canvas(image);
        canvas.setPenWidth(3);
        canvas.moveTo(5, 5);
        // Slanted lines, since smoothing would not show on a level one. The second line has no
        // moveTo and goes on from where this one ends.
        canvas.lineTo(190, 77);
        canvas.setPenWidth(1);
        canvas.lineTo(10, 90);
        canvas.textOut(20, 40, QStringLiteral("Широта зрения 1."));
    }
    EXPECT_EQ(coloursOf(image), (QSet<QRgb> { WhiteRgb, BlackRgb }));
}

struct PenWidthCase
{
    int width;
    int rows;
};

class ImageCanvasPenTest : public testing::TestWithParam<PenWidthCase>
{
};

TEST_P(ImageCanvasPenTest, HorizontalLineIsAsThickAsThePen)
{
    QImage image = whiteImage(40, 20);
    {
        ImageCanvas canvas(image);
        canvas.setPenColor(Qt::red);
        canvas.setPenWidth(GetParam().width);
        canvas.moveTo(5, 10);
        canvas.lineTo(35, 10);
    }
    // Counted in column 20, well away from the line's ends at 5 and 35, so their shape does not
    // matter.
    int rows = 0;
    for (int y = 0; y < 20; ++y)
        rows += at(image, 20, y) == RedRgb ? 1 : 0;
    EXPECT_EQ(rows, GetParam().rows);
    EXPECT_EQ(at(image, 20, 10), RedRgb);
}

INSTANTIATE_TEST_SUITE_P(Widths, ImageCanvasPenTest,
    testing::Values(
        PenWidthCase { 0, 1 }, PenWidthCase { 1, 1 }, PenWidthCase { 2, 2 }, PenWidthCase { 3, 3 }));

TEST(ImageCanvasTest, DashedAndDottedPensLeaveGaps)
{
    // Counts the red pixels in row 10 from x = 10 to 69, inside the line's ends at 5 and 75. A
    // solid line therefore gives all 60, and a pen with gaps must give fewer.
    const auto redAlong = [](Qt::PenStyle style) {
        QImage image = whiteImage(80, 20);
        {
            ImageCanvas canvas(image);
            canvas.setPenColor(Qt::red);
            canvas.setPenWidth(2);
            canvas.setPenStyle(style);
            canvas.moveTo(5, 10);
            canvas.lineTo(75, 10);
        }
        int red = 0;
        for (int x = 10; x < 70; ++x)
            red += at(image, x, 10) == RedRgb ? 1 : 0;
        return red;
    };
    EXPECT_EQ(redAlong(Qt::SolidLine), 60);
    EXPECT_GT(redAlong(Qt::DashLine), 20);
    EXPECT_LT(redAlong(Qt::DashLine), 60);
    EXPECT_LT(redAlong(Qt::DotLine), 60);
}

// --- the chart as painted -----------------------------------------------------------------------

TEST(RenderRadarChartTest, PixelsOfTheChart)
{
    // The points below fit a centre at (510, 342) and a radius of 15 * (score + 1): Score 5 gives
    // 90 and Score 13 gives 210, the radius of ring 7. Sixteen spokes go clockwise from the top,
    // 22.5 degrees apart, so spoke 4 points right and spoke 12 left. (550, 140) is the midpoint of
    // the ring's side between spokes 0 and 1.
    const QImage image = renderRadarChart(chartSession(), QStringLiteral("KORVEL.360"));
    ASSERT_EQ(image.size(), QSize(ChartWidth, ChartHeight));
    // Background, away from everything drawn.
    EXPECT_EQ(at(image, 1015, 600), WhiteRgb);
    EXPECT_EQ(at(image, 0, 0), WhiteRgb);
    // Ring 7 between its points on spokes 0 (510, 132) and 1 (590, 148).
    EXPECT_EQ(at(image, 550, 140), BlackRgb);
    // Spoke 4 carries Score 5: radius 90, at (600, 342) on the black spoke;
    // the polygon lies on top.
    EXPECT_EQ(at(image, 600, 342), RedRgb);
    // Spoke 12 carries Score 13: on ring 7 at (300, 342).
    EXPECT_EQ(at(image, 300, 342), RedRgb);
    // Inside the header's red box at (10, 10).
    EXPECT_EQ(at(image, 15, 15), RedRgb);
    // Exactly three colours: any smoothing of text, rings or polygon would add others.
    EXPECT_EQ(coloursOf(image), (QSet<QRgb> { WhiteRgb, BlackRgb, RedRgb }));
}

TEST(RenderRadarChartTest, DamagedScoresAreDrawnUpToTheEdges)
{
    auto session = chartSession();
    session.scores.fill(0);
    // By the measure that puts Score 13 at 210, 255 would lie 3840 from the centre, far beyond the
    // surface, so red has to reach the top row.
    session.scores[0] = 255; // up through the header
    session.scores[4] = 200; // right
    const QImage image = renderRadarChart(session, QStringLiteral("x"));
    EXPECT_EQ(at(image, 510, 0), RedRgb);
    EXPECT_EQ(at(image, 510, 20), RedRgb);
    EXPECT_EQ(at(image, 1020, 342), RedRgb);
    EXPECT_EQ(coloursOf(image), (QSet<QRgb> { WhiteRgb, BlackRgb, RedRgb }));
}

TEST(RenderRadarChartTest, SameSessionTwiceGivesTheSamePicture)
{
    EXPECT_EQ(renderRadarChart(chartSession(), QStringLiteral("x")),
        renderRadarChart(chartSession(), QStringLiteral("x")));
}

TEST(RenderRadarChartTest, NothingOfAPreviousPictureRemains)
{
    auto first = chartSession();
    // The largest regular polygon comes first and an unrated session is painted over it, so any
    // part that drawRadarChart does not repaint would differ from the fresh picture below.
    first.scores.fill(13);
    auto second = chartSession();
    second.scores.fill(0);
    QImage image = renderRadarChart(first, QStringLiteral("x"));
    {
        ImageCanvas canvas(image);
        drawRadarChart(canvas, ChartWidth, ChartHeight, second, QStringLiteral("x"));
    }
    EXPECT_EQ(image, renderRadarChart(second, QStringLiteral("x")));
}

// Set in the copy of this test that runs under another screen density: it
// saves its picture there instead of comparing.
constexpr char OtherDensityPictureVariable[] = "KORVEL_CHART_TEST_PICTURE";

struct DensityCase
{
    const char *variable;
    const char *value;
};

TEST(RenderRadarChartTest, PictureIsTheSameOnEveryScreenDensity)
{
    const QImage here = renderRadarChart(chartSession(), QStringLiteral("KORVEL.360 - Оценка эффективности"));
    // The branch taken in the child process. It must return before the loop below, or each child
    // would start further children.
    if (const QString out = qEnvironmentVariable(OtherDensityPictureVariable); !out.isEmpty()) {
        ASSERT_TRUE(here.save(out, "PNG"));
        return;
    }
    // A font's density only takes effect at start, so another process paints.
    const DensityCase cases[]
        = { { "QT_FONT_DPI", "144" }, { "QT_FONT_DPI", "72" }, { "QT_SCALE_FACTOR", "2" } };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &[variable, value] : cases) {
        SCOPED_TRACE(std::string(variable) + "=" + value);
        const QString out = dir.filePath(
            QString::fromLatin1(variable) + QString::fromLatin1(value) + QStringLiteral(".png"));
        // Starts from this process's own environment, so the platform chosen in GuiTestMain.cpp
        // also holds for the child.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(variable), QString::fromLatin1(value));
        environment.insert(QString::fromLatin1(OtherDensityPictureVariable), out);
        QProcess child;
        child.setProcessEnvironment(environment);
        // The filter repeats this test's suite and name and has to change with them; otherwise the
        // child does not run it and no picture is saved.
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=RenderRadarChartTest.PictureIsTheSameOnEveryScreenDensity") });
        // -1 waits without a time limit.
        ASSERT_TRUE(child.waitForFinished(-1));
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        const QImage there(out);
        ASSERT_FALSE(there.isNull());
        // The loaded PNG need not come back as RGB32, and images of different formats never
        // compare equal.
        EXPECT_EQ(there.convertToFormat(QImage::Format_RGB32), here);
    }
}

TEST(RenderRadarChartTest, EmptySizeGivesNoPicture)
{
    // One side of 0 is enough to make the size empty, whatever the other is.
    EXPECT_TRUE(renderRadarChart(chartSession(), QStringLiteral("x"), QSize(0, 655)).isNull());
}

TEST(RenderRadarChartTest, NoCompetencyNameOrHeaderTextRunsOffTheSurface)
{
    // The recorder takes down each call with the font in force at that moment, so the texts can be
    // measured afterwards without finding them in a picture.
    RecordingCanvas recorder;
    drawRadarChart(recorder, ChartWidth, ChartHeight, chartSession(),
        QStringLiteral("KORVEL.360 - Оценка эффективности"));
    // Nothing is painted here; the canvas needs some image to work on, and its size has no bearing
    // on how text is measured.
    QImage scratch = whiteImage(4, 4);
    ImageCanvas measure(scratch);
    const QRect surface(0, 0, ChartWidth, ChartHeight);
    for (const DrawCall &call : recorder.calls()) {
        if (call.kind != DrawCall::TextOut || call.text.isEmpty())
            continue;
        // The fonts change in the course of the drawing, so each text is measured with the name
        // and size recorded for its own call.
        measure.setFontName(call.state.fontName);
        measure.setFontSize(call.state.fontPoints);
        const QRect cell(call.point(), measure.textExtent(call.text));
        // The whole cell must fit, not just its starting point, so a long name near the right edge
        // fails even when it begins on the surface.
        EXPECT_TRUE(surface.contains(cell)) << call.text.toStdString() << " at " << cell.x() << ","
                                            << cell.y() << " " << cell.width() << "x" << cell.height();
    }
}

} // namespace
} // namespace korvel::chart
