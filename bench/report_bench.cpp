#include "report/Report.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using korvel::summary::PersonSummary;
using korvel::summary::RaterGroup;

namespace {

// A person with every group shown and means spread over the scale, so that
// the report draws all its parts.
PersonSummary person(int index)
{
    std::mt19937 random(static_cast<unsigned>(index));
    std::uniform_int_distribution<int> rating(1, 13);
    PersonSummary p;
    p.subjectName = QStringLiteral("Кузнецова Анна Сергеевна ") + QString::number(index);
    p.subjectJob = QStringLiteral("Руководитель направления по работе с ключевыми клиентами");
    const int records[] = { 1, 1, 5, 4, 3, 13 };
    for (int g = 0; g < korvel::summary::RaterGroupCount; ++g) {
        auto &group = p.groups[static_cast<std::size_t>(g)];
        group.recordCount = records[g];
        for (auto &c : group.competencies) {
            int sum = 0;
            for (int r = 0; r < records[g]; ++r)
                sum += rating(random);
            c = { .count = records[g],
                .mean = static_cast<double>(sum) / records[g],
                .minimum = 1,
                .maximum = 13 };
        }
    }
    for (int c = 0; c < 16; ++c) {
        const double self = p.group(RaterGroup::Self).competencies[static_cast<std::size_t>(c)].mean;
        const double all = p.group(RaterGroup::AllRaters).competencies[static_cast<std::size_t>(c)].mean;
        const auto mark = self - all >= 4 ? korvel::summary::GapMark::BlindSpot
            : self - all <= -4            ? korvel::summary::GapMark::HiddenStrength
                                          : korvel::summary::GapMark::None;
        p.gaps.push_back({ c, self, all, self - all, mark });
    }
    p.top = { 0, 1, 2 };
    p.bottom = { 13, 14, 15 };
    return p;
}

void BM_PdfOnePerson(benchmark::State &state)
{
    const std::vector<PersonSummary> people { person(1) };
    for (auto _ : state)
        benchmark::DoNotOptimize(korvel::report::pdfReport(people, {}));
}
BENCHMARK(BM_PdfOnePerson)->Unit(benchmark::kMillisecond);

// The cost of a person once the document and its fonts exist.
void BM_PdfPeople(benchmark::State &state)
{
    std::vector<PersonSummary> people;
    for (int i = 0; i < state.range(0); ++i)
        people.push_back(person(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(korvel::report::pdfReport(people, {}));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PdfPeople)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The report of many people as one PDF and as a folder of one PDF each, on
// all cores: the same people, the files written to a temporary folder.
std::vector<PersonSummary> manyPeople(int count)
{
    std::vector<PersonSummary> people;
    for (int i = 0; i < count; ++i)
        people.push_back(person(i));
    return people;
}

void BM_PdfFile(benchmark::State &state)
{
    const std::vector<PersonSummary> people = manyPeople(int(state.range(0)));
    QTemporaryDir dir;
    QString error;
    for (auto _ : state) {
        if (!korvel::report::writePdfReport(dir.filePath(QStringLiteral("all.pdf")), people, {}, &error))
            state.SkipWithError(qPrintable(error));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PdfFile)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdfFolder(benchmark::State &state)
{
    const std::vector<PersonSummary> people = manyPeople(int(state.range(0)));
    QTemporaryDir dir;
    QString error;
    for (auto _ : state) {
        if (!korvel::report::writePdfFolder(dir.filePath(QStringLiteral("each")), people, {}, &error))
            state.SkipWithError(qPrintable(error));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PdfFolder)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OverlayChartImage(benchmark::State &state)
{
    const PersonSummary p = person(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(korvel::report::renderOverlayChart(p));
}
BENCHMARK(BM_OverlayChartImage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // As the report tool and the program set it, so that the folder of
    // PDFs is measured as users run it.
#ifdef __GLIBC__
    // The folder of PDFs builds a document on every core at once: a heap
    // given back to the system after each one faults its pages in again for
    // the next, a tenth of the time spent in the kernel. Fixed as glibc's own
    // rule would raise them, trim at twice the mmap threshold.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
    // Fonts need a QGuiApplication; the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
