#include "Report.h"

#include "model/AtomicFile.h"
#include "records/RecordFile.h"
#include "report/PdfFile.h"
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
    {
        // Made on every core; the files go to the disk beside them, as the
        // wait for each file's sync would leave its core idle.
        Commits commits(2 * std::max(1, QThread::idealThreadCount()));
        summary::parallelFor(people.size(), [&](std::size_t i) {
            if (failed.load() || cancelled())
                return;
            // Alone in its file, a person is never cancelled half-way: a
            // report begun is written whole, and a cancel stops the next.
            QByteArray pdf = pdfDocument({ &people[i], 1 }, options, {}, { changes, false });
            if (pdf.isEmpty()) {
                const std::lock_guard lock(reporting);
                if (!failed.exchange(true) && error)
                    *error = model::writeFailureMessage(
                        dir.filePath(names[qsizetype(i)]), QStringLiteral("не удалось построить PDF"));
                return;
            }
            commits.start([&commit, path = dir.filePath(names[qsizetype(i)]), pdf = std::move(pdf)] {
                commit(path, pdf);
            });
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
