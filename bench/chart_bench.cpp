/*
 * Times the two halves of making a chart picture: drawing a session into an image, and encoding a
 * drawn image as GIF. Both benchmarks make sure of the GUI application first and work on the same
 * fixed session, so results can be compared from run to run. Whatever stands before a loop is
 * setup and is not timed.
 */
#include "chart/GifWriter.h"
#include "chart/ImageCanvas.h"
#include "chart/RadarChart.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace {

// Text needs a GUI application's fonts; benchmark_main owns main(), so the
// application is made on first use and lives to the end of the run.
void ensureGuiApplication()
{
    // QGuiApplication refers to argc and argv for its whole life, so they are static like the
    // application itself.
    static int argc = 1;
    static char name[] = "chart_bench";
    static char *argv[] = { name, nullptr };
    if (!QGuiApplication::instance()) {
        // Set before the application is built, since the platform is chosen then; one named in the
        // environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

korvel::session::AssessmentSession benchSession()
{
    korvel::session::AssessmentSession s;
    s.formKind = korvel::session::ByManager;
    s.subjectName = QStringLiteral("Петров П.П.");
    s.subjectJob = QStringLiteral("Начальник планово-экономического отдела");
    s.assessorName = QStringLiteral("Сидоров С.С.");
    s.assessorJob = QStringLiteral("Заместитель начальника цеха");
    s.dateText = QStringLiteral("22.12.2025");
    // Each rating from 1 to 13 occurs, and the fourteenth competency is the unrated 0.
    s.scores = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 7, 5 };
    return s;
}

void BM_DrawRadarChart(benchmark::State &state)
{
    ensureGuiApplication();
    const auto session = benchSession();
    QImage image(korvel::chart::ChartWidth, korvel::chart::ChartHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        korvel::chart::ImageCanvas canvas(image);
        korvel::chart::drawRadarChart(
            canvas, image.width(), image.height(), session, QStringLiteral("KORVEL.360"));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DrawRadarChart)->Unit(benchmark::kMillisecond);

void BM_EncodeChartGif(benchmark::State &state)
{
    ensureGuiApplication();
    const QImage image = korvel::chart::renderRadarChart(benchSession(), QStringLiteral("KORVEL.360"));
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray gif = korvel::chart::encodeGif87a(image);
        bytes = gif.size();
        benchmark::DoNotOptimize(gif.constData());
    }
    // A plain figure, not a rate: the size of the last GIF encoded.
    state.counters["gif_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeChartGif)->Unit(benchmark::kMillisecond);

} // namespace
