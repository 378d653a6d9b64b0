#include "Report.h"

#include "model/AtomicFile.h"
#include "records/RecordFile.h"
#include "report/PdfFile.h"
#include "report/PdfSplit.h"
#include "session/SafeFileName.h"
#include "summary/Parallel.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace korvel::report {

namespace {

QString safeBaseName(const QString &subjectName)
{
    QString base = session::safeFileName(subjectName.trimmed());
    if (base.size() > records::MaxFileNameBaseLength) {
        qsizetype cut = records::MaxFileNameBaseLength;
        if (base[cut - 1].isHighSurrogate())
            --cut;
        base.truncate(cut);
    }
    return base.isEmpty() ? QStringLiteral("Без имени") : base;
}

// Runs jobs on the worker pool, at most `limit` at once, and waits for all
// of them when it ends. A job beyond the limit runs on the caller's thread,
// which so never waits for a thread of the pool.
class Commits
{
public:
    explicit Commits(int limit)
        : m_limit(limit)
    { }
    ~Commits()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_running == 0; });
    }
    Commits(const Commits &) = delete;
    Commits &operator=(const Commits &) = delete;

    void start(std::function<void()> job)
    {
        bool here = false;
        {
            const std::lock_guard lock(m_mutex);
            here = m_running >= m_limit;
            if (!here)
                ++m_running;
        }
        if (here) {
            job();
            return;
        }
        summary::workerPool().start([this, job = std::move(job)] {
            job();
            const std::lock_guard lock(m_mutex);
            --m_running;
            m_changed.notify_all();
        });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_running = 0;
    const int m_limit;
};

// At most this many people to a document cut into files: a larger run
// embeds hardly less, and each file's fonts carry the glyphs of its run.
constexpr std::size_t MaxPeoplePerDocument = 32;

// Each person's own PDF, as pdfDocument makes it for one person but for the
// fonts, made in one document and cut apart. Where the cut fails each is
// made alone.
std::vector<QByteArray> eachPersonsPdf(std::span<const summary::PersonSummary> people,
    const summary::SummaryOptions &options, const summary::RoundComparison *changes)
{
    if (people.size() > 1) {
        std::vector<int> pageStarts;
        const QByteArray whole = pdfOfEachAlone(people, options, { changes, false }, &pageStarts);
        std::vector<QByteArray> cut = splitPdfByPages(whole, pageStarts);
        if (cut.size() == people.size())
            return cut;
    }
    std::vector<QByteArray> alone;
    for (std::size_t i = 0; i < people.size(); ++i)
        alone.push_back(pdfDocument(people.subspan(i, 1), options, {}, { changes, false }));
    return alone;
}

} // namespace

QStringList personReportFileNames(const std::vector<summary::PersonSummary> &people)
{
    QStringList names;
    names.reserve(qsizetype(people.size()));
    // Windows and macOS take names equal but for case for one file.
    QSet<QString> taken;
    for (const summary::PersonSummary &person : people) {
        const QString base = safeBaseName(person.subjectName);
        QString name = base + QStringLiteral(".pdf");
        for (int n = 2; taken.contains(name.toCaseFolded()); ++n)
            name = base + QStringLiteral(" (") + QString::number(n) + QStringLiteral(").pdf");
        taken.insert(name.toCaseFolded());
        names.append(name);
    }
    return names;
}

bool writePdfFolder(const QString &folder, const std::vector<summary::PersonSummary> &people,
    const summary::SummaryOptions &options, QString *error, const ReportProgress &progress,
    const summary::RoundComparison *changes)
{
    const QString shown = QDir::toNativeSeparators(folder);
    const QFileInfo info(folder);
    if (!info.isDir()) {
        const bool blocked = info.exists();
        if (blocked || !QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
            if (error) {
                *error = blocked
                    ? QStringLiteral("Не удалось создать папку для отчётов %1: на её месте есть файл.")
                          .arg(shown)
                    : QStringLiteral("Не удалось создать папку для отчётов %1.").arg(shown);
            }
            return false;
        }
    }

    const QStringList names = personReportFileNames(people);
    const QDir dir(folder);
    const auto total = qsizetype(people.size());
    const auto cancelled = [&progress] { return progress.cancel && progress.cancel->load(); };
    std::atomic<bool> failed { false };
    std::mutex reporting; // the first failure and the progress calls
    qsizetype written = 0;
    const auto commit = [&](const QString &path, const QByteArray &pdf) {
        model::AtomicFileWriter file(path);
        const bool ok = file.open() && file.write(pdf) && file.commit();
        const std::lock_guard lock(reporting);
        if (!ok) {
            if (!failed.exchange(true) && error)
                *error = model::writeFailureMessage(path, file.errorString());
            return;
        }
        ++written;
        if (progress.progress)
            progress.progress(written, total);
    };
    // A few people to a document, cut into one file each: the fonts a PDF
    // embeds cost as much as several people's pages, and are then paid once
    // for all of them. The runs grow shorter towards the end, so that no
    // core is left with a long one while the others wait.
    const int cores = std::max(1, QThread::idealThreadCount());
    std::vector<std::pair<std::size_t, std::size_t>> runs; // first person, how many
    for (std::size_t first = 0; first < people.size();) {
        const std::size_t left = people.size() - first;
        const std::size_t count
            = std::clamp<std::size_t>(left / std::size_t(cores), 1, MaxPeoplePerDocument);
        runs.emplace_back(first, count);
        first += count;
    }
    {
        // The files go to the disk beside the cores that make them, as the
        // wait for each file's sync would leave its core idle.
        Commits commits(2 * cores);
        summary::parallelFor(runs.size(), [&](std::size_t run) {
            if (failed.load() || cancelled())
                return;
            const auto [first, count] = runs[run];
            const std::span<const summary::PersonSummary> those(people.data() + first, count);
            // Alone in its file, a person is never cancelled half-way: a
            // report begun is written whole, and a cancel stops the next.
            std::vector<QByteArray> pdfs = eachPersonsPdf(those, options, changes);
            for (std::size_t i = 0; i < pdfs.size(); ++i) {
                const QString path = dir.filePath(names[qsizetype(first + i)]);
                if (pdfs[i].isEmpty()) {
                    const std::lock_guard lock(reporting);
                    if (!failed.exchange(true) && error)
                        *error = model::writeFailureMessage(path, QStringLiteral("не удалось построить PDF"));
                    return;
                }
                if (failed.load() || cancelled())
                    return;
                commits.start([&commit, path, pdf = std::move(pdfs[i])] { commit(path, pdf); });
            }
        });
    }
    if (failed.load())
        return false;
    if (cancelled()) {
        if (error)
            error->clear();
        return false;
    }
    return true;
}

} // namespace korvel::report
