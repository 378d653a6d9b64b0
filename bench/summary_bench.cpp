// Benchmarks of the summary of many records. Run by hand, in a Release build:
//   build/bench/summary_bench
// The records (100,000 unless KORVEL_BENCH_RECORDS says otherwise) are made
// once per run in a temporary folder and read with a warm cache;
// KORVEL_BENCH_FOLDER names a folder made before by make_records instead
// (with the default key), which keeps the making out of a profile. Each reading
// benchmark is set beside a bare loop that only opens, reads and closes the
// same files: the ceiling for any reader of them. Rates are items (files)
// per second of wall time.

#include "RecordGenerator.h"
#include "records/ProgramSettings.h"
#include "summary/Csv.h"
#include "summary/Summary.h"

#include <benchmark/benchmark.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace korvel;

namespace {

struct Fixture
{
    QTemporaryDir dir;
    QTemporaryDir empty;
    QString folder;
    std::vector<QByteArray> paths; // local 8-bit, for the bare loop
    int count = 0;
    bool ok = false;
};

const QByteArray &key()
{
    static const QByteArray k = records::defaultProgramSettings().recordKey;
    return k;
}

Fixture &fixture()
{
    static Fixture f = [] {
        Fixture f;
        f.count = 100000;
        if (const QByteArray n = qgetenv("KORVEL_BENCH_RECORDS"); !n.isEmpty())
            f.count = n.toInt();
        if (const QString given = qEnvironmentVariable("KORVEL_BENCH_FOLDER"); !given.isEmpty()) {
            f.folder = given;
            f.ok = f.dir.isValid() && f.empty.isValid();
        } else {
            f.folder = f.dir.filePath(QStringLiteral("records"));
            f.ok = f.dir.isValid() && f.empty.isValid() && bench::generateRecords(f.folder, f.count, key());
        }
        QDirIterator it(f.folder, { QStringLiteral("*.cry") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            f.paths.push_back(QFile::encodeName(it.next()));
        f.count = int(f.paths.size());
        return f;
    }();
    return f;
}

int threadsOf(const benchmark::State &state)
{
    return state.range(0) > 0 ? int(state.range(0)) : QThread::idealThreadCount();
}

// Only open, read and close each file, on the given number of threads.
void BM_BareOpenReadClose(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok)
        return state.SkipWithError("no records");
    const int threads = threadsOf(state);
    for (auto _ : state) {
        std::atomic<std::size_t> next { 0 };
        std::atomic<qint64> bytes { 0 };
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                char buffer[4096];
                qint64 total = 0;
                for (std::size_t i; (i = next.fetch_add(1)) < f.paths.size();) {
                    const int fd = ::open(f.paths[i].constData(), O_RDONLY);
                    if (fd < 0)
                        continue;
                    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                        total += n;
                    ::close(fd);
                }
                bytes += total;
            });
        }
        for (std::thread &w : workers)
            w.join();
        benchmark::DoNotOptimize(bytes.load());
    }
    state.SetItemsProcessed(state.iterations() * qint64(f.paths.size()));
    state.counters["threads"] = threads;
}
BENCHMARK(BM_BareOpenReadClose)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

// Find, read, check and sum every record of the folder.
void BM_SummarizeFolders(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok)
        return state.SkipWithError("no records");
    summary::SummaryOptions options;
    options.readerThreads = threadsOf(state);
    for (auto _ : state) {
        const summary::FolderSummary s = summary::summarizeFolders({ f.folder }, key(), options);
        if (s.recordsRead != f.count)
            state.SkipWithError("not every record was read");
        benchmark::DoNotOptimize(s.people.data());
    }
    state.SetItemsProcessed(state.iterations() * f.count);
    state.counters["threads"] = options.readerThreads;
}
BENCHMARK(BM_SummarizeFolders)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

// The summary table of every person of the folder, written to a file.
void BM_WriteSummaryCsv(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok)
        return state.SkipWithError("no records");
    const std::vector<summary::PersonSummary> people
        = summary::summarizeFolders({ f.folder }, key(), {}).people;
    const QString path = f.dir.filePath(QStringLiteral("summary.csv"));
    for (auto _ : state) {
        if (!summary::writeSummaryCsv(path, people, nullptr))
            state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * qint64(people.size()));
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_WriteSummaryCsv)->UseRealTime()->Unit(benchmark::kMillisecond);

#ifdef KORVEL_REPORT_TOOL

// Runs the tool under GNU time, output to /dev/null; the peak resident size
// of the tool in KiB, or -1 when it failed. The size comes from time, a
// small process of its own: a child spawned straight from this large one
// would report this one's size (Linux carries it over the exec).
long runTool(
    const std::vector<QByteArray> &arguments, const QByteArray &configHome, const QByteArray &sizeFile)
{
    const QByteArray time("/usr/bin/time");
    const QByteArray program(KORVEL_REPORT_TOOL);
    std::vector<QByteArray> all { time, "-f", "%M", "-o", sizeFile, program };
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (QByteArray &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> env { "XDG_CONFIG_HOME=" + configHome, "LANG=C.UTF-8" };
    std::vector<char *> envp;
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, time.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    QFile size(QFile::decodeName(sizeFile));
    if (!size.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const long kib = size.readAll().trimmed().toLong(&ok);
    return ok ? kib : -1;
}

// The tool run once an iteration over the fixture's records; the peak
// memory of the last run, or -1 when a run failed (the benchmark skipped).
long timeTool(benchmark::State &state, const std::vector<QByteArray> &arguments, const QByteArray &config,
    const QByteArray &sizeFile)
{
    long peak = 0;
    for (auto _ : state) {
        peak = runTool(arguments, config, sizeFile);
        if (peak < 0) {
            state.SkipWithError("korvel360-report (under /usr/bin/time) failed");
            return -1;
        }
    }
    state.SetItemsProcessed(state.iterations() * fixture().count);
    return peak;
}

// The whole command-line run, process start included.
void BM_ToolSummaryCsv(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok)
        return state.SkipWithError("no records");
    const QByteArray out = QFile::encodeName(f.dir.filePath(QStringLiteral("summary.csv")));
    const QByteArray config = QFile::encodeName(f.empty.path());
    const QByteArray sizeFile = QFile::encodeName(f.dir.filePath(QStringLiteral("peak.txt")));
    const long peak
        = timeTool(state, { "--summary-csv", out, QFile::encodeName(f.folder) }, config, sizeFile);
    if (peak < 0)
        return;
    // Peak memory against the same run over a folder without records.
    const long none = runTool({ "--summary-csv", out, config }, config, sizeFile);
    state.counters["peak_MiB"] = double(peak) / 1024;
    state.counters["peak_MiB_no_records"] = double(none) / 1024;
    state.counters["peak_MiB_above_none"] = double(peak - none) / 1024;
}
BENCHMARK(BM_ToolSummaryCsv)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same run with the table on a file system in memory (tmpfs), where a
// sync has nothing to wait for: the run without its final sync, which
// on a disk may take a good part of the time.
void BM_ToolSummaryCsvWithoutSync(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok)
        return state.SkipWithError("no records");
    QTemporaryDir memory(QStringLiteral("/dev/shm/korvel-bench-XXXXXX"));
    if (!memory.isValid())
        return state.SkipWithError("no /dev/shm");
    const QByteArray out = QFile::encodeName(memory.filePath(QStringLiteral("summary.csv")));
    const QByteArray config = QFile::encodeName(f.empty.path());
    const QByteArray sizeFile = QFile::encodeName(memory.filePath(QStringLiteral("peak.txt")));
    const long peak
        = timeTool(state, { "--summary-csv", out, QFile::encodeName(f.folder) }, config, sizeFile);
    if (peak < 0)
        return;
    state.counters["peak_MiB"] = double(peak) / 1024;
}
BENCHMARK(BM_ToolSummaryCsvWithoutSync)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Both tables: the records table's rows wait in a file beside it until the
// repeats are known.
void BM_ToolBothCsv(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok)
        return state.SkipWithError("no records");
    const QByteArray summaryOut = QFile::encodeName(f.dir.filePath(QStringLiteral("summary.csv")));
    const QByteArray recordsOut = QFile::encodeName(f.dir.filePath(QStringLiteral("records.csv")));
    const QByteArray config = QFile::encodeName(f.empty.path());
    const QByteArray sizeFile = QFile::encodeName(f.dir.filePath(QStringLiteral("peak.txt")));
    const long peak = timeTool(state,
        { "--summary-csv", summaryOut, "--records-csv", recordsOut, QFile::encodeName(f.folder) }, config,
        sizeFile);
    if (peak < 0)
        return;
    state.counters["peak_MiB"] = double(peak) / 1024;
}
BENCHMARK(BM_ToolBothCsv)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

#endif

} // namespace
