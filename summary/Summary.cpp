#include "Summary.h"

#include "records/RecordFile.h"
#include "session/AssessmentSession.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <optional>
#include <semaphore>

namespace korvel::summary {

namespace {

constexpr int FormGroupCount = session::FormKindCount;

// How often the reading reports the files done.
constexpr qsizetype ProgressStep = 256;

// How often the walk through the folders reports the files found so far.
constexpr qsizetype WalkProgressStep = 1024;

bool isCancelled(const ReadCallbacks &callbacks)
{
    return callbacks.cancel && callbacks.cancel->load(std::memory_order_relaxed);
}

// Ratings 1..13 of one competency in one group.
struct Tally
{
    int count = 0;
    qint64 sum = 0;
    int minimum = 0;
    int maximum = 0;

    void add(int score)
    {
        if (count == 0 || score < minimum)
            minimum = score;
        if (count == 0 || score > maximum)
            maximum = score;
        ++count;
        sum += score;
    }
    void add(const Tally &other)
    {
        if (other.count == 0)
            return;
        if (count == 0 || other.minimum < minimum)
            minimum = other.minimum;
        if (count == 0 || other.maximum > maximum)
            maximum = other.maximum;
        count += other.count;
        sum += other.sum;
    }
    CompetencyFigures figures() const
    {
        CompetencyFigures f;
        f.count = count;
        if (count > 0) {
            f.mean = double(sum) / double(count);
            f.minimum = minimum;
            f.maximum = maximum;
        }
        return f;
    }
};

using Tallies = std::array<Tally, model::CompetencyCount>;

// a.sum / a.count compared with b.sum / b.count, exactly: the figures are
// fractions, and a rounded mean must not decide a tie or a threshold.
int compareMeans(const Tally &a, const Tally &b)
{
    const qint64 left = a.sum * b.count;
    const qint64 right = b.sum * a.count;
    return left < right ? -1 : (left > right ? 1 : 0);
}

// Spellings of one text of a person, with how often each came and which came
// first, so that a tie goes to the earliest record in path order.
class Spellings
{
public:
    void add(const QString &spelling)
    {
        auto it = m_counts.find(spelling);
        if (it == m_counts.end())
            it = m_counts.insert(spelling, { 0, int(m_counts.size()) });
        ++it->first;
    }
    QString mostFrequent() const
    {
        QString best;
        int bestCount = 0;
        int bestOrder = 0;
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it) {
            const auto [count, order] = it.value();
            if (count > bestCount || (count == bestCount && order < bestOrder)) {
                best = it.key();
                bestCount = count;
                bestOrder = order;
            }
        }
        return best;
    }

private:
    QHash<QString, std::pair<int, int>> m_counts; // spelling -> (count, first seen)
};

struct PersonData
{
    Spellings names;
    Spellings jobs;
    QString sortName; // folded, for the order of the people
    QString sortJob;
    QString key;
    std::array<int, FormGroupCount> records {};
    std::array<Tallies, FormGroupCount> tallies {};
    int noFormRecords = 0;
};

QString blanksMadeOne(QStringView text)
{
    return text.toString().simplified();
}

// The folded text for sorting: 'ё' sorts with 'е', as in a dictionary.
QString sortText(const QString &folded)
{
    QString s = folded;
    s.replace(QChar(0x0451), QChar(0x0435));
    return s;
}

} // namespace

QString raterGroupName(RaterGroup group)
{
    switch (group) {
    case RaterGroup::Self:
        return QStringLiteral("Самооценка");
    case RaterGroup::Manager:
        return QStringLiteral("Руководитель");
    case RaterGroup::Subordinates:
        return QStringLiteral("Подчиненные");
    case RaterGroup::Colleagues:
        return QStringLiteral("Коллеги");
    case RaterGroup::Clients:
        return QStringLiteral("Клиенты");
    case RaterGroup::AllRaters:
        return QStringLiteral("Все оценивающие");
    }
    return {};
}

SummaryOptions summaryOptions(const records::ProgramSettings &settings)
{
    SummaryOptions options;
    options.minimumRaters = settings.summaryMinimumRaters;
    options.gapThreshold = settings.summaryGapThreshold;
    return options;
}

QString gapMarkText(GapMark mark)
{
    switch (mark) {
    case GapMark::None:
        return {};
    case GapMark::BlindSpot:
        return QStringLiteral("Слепая зона");
    case GapMark::HiddenStrength:
        return QStringLiteral("Скрытая сила");
    }
    return {};
}

QString personKey(QStringView subjectName, QStringView subjectJob)
{
    // Blanks are made one before folding, and the line break that joins the
    // two parts cannot survive simplified() inside either of them.
    return blanksMadeOne(subjectName).toCaseFolded() + QLatin1Char('\n')
        + blanksMadeOne(subjectJob).toCaseFolded();
}

struct SummaryBuilder::Data
{
    SummaryOptions options;
    QHash<QString, qsizetype> index; // person key -> place in people
    std::vector<PersonData> people;
};

SummaryBuilder::SummaryBuilder(SummaryOptions options)
    : d(std::make_unique<Data>())
{
    d->options = options;
}

SummaryBuilder::~SummaryBuilder() = default;
SummaryBuilder::SummaryBuilder(SummaryBuilder &&) noexcept = default;
SummaryBuilder &SummaryBuilder::operator=(SummaryBuilder &&) noexcept = default;

void SummaryBuilder::add(const records::LoadedRecord &record)
{
    add(record, personKey(record.subjectName, record.subjectJob));
}

void SummaryBuilder::add(const records::LoadedRecord &record, const QString &key)
{
    auto found = d->index.constFind(key);
    if (found == d->index.cend()) {
        found = d->index.insert(key, qsizetype(d->people.size()));
        PersonData person;
        person.key = key;
        const qsizetype cut = key.indexOf(QLatin1Char('\n'));
        person.sortName = sortText(key.left(cut));
        person.sortJob = sortText(key.mid(cut + 1));
        d->people.push_back(std::move(person));
    }
    PersonData &person = d->people[std::size_t(*found)];
    person.names.add(blanksMadeOne(record.subjectName));
    person.jobs.add(blanksMadeOne(record.subjectJob));

    if (!session::isFormKind(record.formKind)) {
        ++person.noFormRecords;
        return;
    }
    const auto form = std::size_t(record.formKind);
    ++person.records[form];
    Tallies &tallies = person.tallies[form];
    for (std::size_t c = 0; c < record.scores.size(); ++c) {
        if (record.scores[c] != 0)
            tallies[c].add(record.scores[c]);
    }
}

namespace {

bool mayBeHidden(int form)
{
    return form == session::BySubordinate || form == session::ByColleague || form == session::ByClient;
}

PersonSummary summarize(const PersonData &data, const SummaryOptions &options)
{
    PersonSummary person;
    person.subjectName = data.names.mostFrequent();
    person.subjectJob = data.jobs.mostFrequent();
    person.noFormRecordCount = data.noFormRecords;

    Tallies others {};
    int otherRecords = 0;
    for (int form = 0; form < FormGroupCount; ++form) {
        GroupFigures &group = person.groups[std::size_t(form)];
        group.recordCount = data.records[std::size_t(form)];
        group.hidden = mayBeHidden(form) && group.recordCount > 0 && group.recordCount < options.minimumRaters;
        if (group.hidden) {
            person.hiddenRecordCount += group.recordCount;
            continue; // its ratings enter nothing, the other raters included
        }
        const Tallies &tallies = data.tallies[std::size_t(form)];
        for (std::size_t c = 0; c < tallies.size(); ++c)
            group.competencies[c] = tallies[c].figures();
        if (form != session::SelfAssessment && group.recordCount > 0) {
            otherRecords += group.recordCount;
            for (std::size_t c = 0; c < tallies.size(); ++c)
                others[c].add(tallies[c]);
        }
    }
    GroupFigures &all = person.groups[std::size_t(RaterGroup::AllRaters)];
    all.recordCount = otherRecords;
    for (std::size_t c = 0; c < others.size(); ++c)
        all.competencies[c] = others[c].figures();

    const Tallies &self = data.tallies[std::size_t(session::SelfAssessment)];
    for (std::size_t c = 0; c < others.size(); ++c) {
        if (self[c].count == 0 || others[c].count == 0)
            continue;
        CompetencyGap gap;
        gap.competency = int(c);
        gap.self = self[c].figures().mean;
        gap.others = others[c].figures().mean;
        gap.gap = gap.self - gap.others;
        // |self - others| >= threshold, on whole numbers.
        const qint64 difference = self[c].sum * others[c].count - others[c].sum * self[c].count;
        const qint64 limit = qint64(options.gapThreshold) * self[c].count * others[c].count;
        if (difference >= limit)
            gap.mark = GapMark::BlindSpot;
        else if (-difference >= limit)
            gap.mark = GapMark::HiddenStrength;
        person.gaps.push_back(gap);
    }

    std::vector<int> rated;
    for (int c = 0; c < model::CompetencyCount; ++c) {
        if (others[std::size_t(c)].count > 0)
            rated.push_back(c);
    }
    std::vector<int> order = rated;
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return compareMeans(others[std::size_t(a)], others[std::size_t(b)]) > 0; });
    person.top.assign(order.begin(), order.begin() + std::min<std::size_t>(3, order.size()));
    order = rated;
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return compareMeans(others[std::size_t(a)], others[std::size_t(b)]) < 0; });
    person.bottom.assign(order.begin(), order.begin() + std::min<std::size_t>(3, order.size()));
    return person;
}

} // namespace

std::vector<PersonSummary> SummaryBuilder::people() const
{
    std::vector<const PersonData *> sorted;
    sorted.reserve(d->people.size());
    for (const PersonData &p : d->people)
        sorted.push_back(&p);
    std::sort(sorted.begin(), sorted.end(), [](const PersonData *a, const PersonData *b) {
        if (const int c = a->sortName.compare(b->sortName); c != 0)
            return c < 0;
        if (const int c = a->sortJob.compare(b->sortJob); c != 0)
            return c < 0;
        return a->key < b->key;
    });
    std::vector<PersonSummary> result;
    result.reserve(sorted.size());
    for (const PersonData *p : sorted)
        result.push_back(summarize(*p, d->options));
    return result;
}

namespace {

struct FoundFile
{
    QString path;
    QString relativePath;
};

// Every ".cry" file under the folders, each folder's files by relative path,
// the folders in the order given; a file reached through two folders counts
// once. The extension is matched in any case: records come from Windows,
// where "X.CRY" and "x.cry" name the same kind of file.
std::vector<FoundFile> findRecordFiles(const QStringList &folders, std::vector<UnreadableFile> &unreadable,
    const ReadCallbacks &callbacks, bool &cancelled)
{
    std::vector<FoundFile> found;
    QSet<QString> seen;
    for (const QString &folder : folders) {
        const QFileInfo info(folder);
        const QString shown = QDir::toNativeSeparators(folder);
        if (!info.exists()) {
            unreadable.push_back({ shown, QStringLiteral("Папка %1 не найдена.").arg(shown) });
            continue;
        }
        if (!info.isDir()) {
            unreadable.push_back({ shown, QStringLiteral("%1 не является папкой.").arg(shown) });
            continue;
        }
        const QString base = QDir::cleanPath(info.absoluteFilePath());
        const qsizetype baseLength = base.endsWith(QLatin1Char('/')) ? base.size() : base.size() + 1;
        const std::size_t first = found.size();
        QDirIterator it(base, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QLatin1StringView(records::RecordFileExtension), Qt::CaseInsensitive))
                continue;
            if (seen.contains(path))
                continue;
            seen.insert(path);
            found.push_back({ path, path.mid(baseLength) });
            if (found.size() % WalkProgressStep == 0) {
                if (callbacks.progress)
                    callbacks.progress(0, qsizetype(found.size()));
                if (isCancelled(callbacks)) {
                    cancelled = true;
                    return found;
                }
            }
        }
        std::sort(found.begin() + std::ptrdiff_t(first), found.end(),
            [](const FoundFile &a, const FoundFile &b) { return a.relativePath < b.relativePath; });
    }
    return found;
}

struct FileResult
{
    const FoundFile *file = nullptr;
    std::optional<records::LoadedRecord> record;
    QString error;
    QString key;
};

// The files are read by worker threads in any order and summed by the
// calling thread in path order. A worker claims a file only while fewer than
// Window files wait to be summed, so memory stays bounded however many
// records there are.
class ParallelReader
{
public:
    ParallelReader(const std::vector<FoundFile> &files, QByteArrayView key, int threads,
        const std::atomic<bool> *cancel)
        : m_files(files)
        , m_key(key.toByteArray())
        , m_cancel(cancel)
        , m_slots(std::size_t(std::min<qsizetype>(Window, qsizetype(files.size()))))
        , m_ready(m_slots.size())
        , m_free(std::ptrdiff_t(m_slots.size()))
    {
        if (m_files.empty())
            return;
        m_pool.setMaxThreadCount(threads);
        const int workers = int(std::min<qsizetype>(threads, qsizetype(m_files.size())));
        for (int i = 0; i < workers; ++i)
            m_pool.start([this] { work(); });
    }

    ~ParallelReader() { stop(); }

    // The result of file i, i = 0, 1, 2, ... in turn; nullptr once cancelled.
    FileResult *take(std::size_t i)
    {
        const std::size_t slot = i % m_slots.size();
        m_ready[slot].wait(false, std::memory_order_acquire);
        FileResult *result = &m_slots[slot];
        return result->file ? result : nullptr;
    }
    // The result of file i was summed; its slot may be reused.
    void release(std::size_t i)
    {
        const std::size_t slot = i % m_slots.size();
        m_slots[slot] = FileResult();
        m_ready[slot].store(false, std::memory_order_relaxed);
        m_free.release();
    }

    void stop()
    {
        m_stopped.store(true);
        m_free.release(std::ptrdiff_t(m_pool.maxThreadCount()) + 1); // wakes every waiting worker
        m_pool.waitForDone();
    }

private:
    static constexpr qsizetype Window = 8192;

    bool stopping() const
    {
        return m_stopped.load(std::memory_order_relaxed)
            || (m_cancel && m_cancel->load(std::memory_order_relaxed));
    }

    void work()
    {
        for (;;) {
            m_free.acquire();
            if (m_stopped.load())
                return;
            const std::size_t i = m_next.fetch_add(1);
            if (i >= m_files.size())
                return;
            const std::size_t slot = i % m_slots.size();
            FileResult &result = m_slots[slot];
            if (!stopping()) {
                result.file = &m_files[i];
                records::RecordOpenResult read = records::readRecordFile(result.file->path, m_key, session::NoForm);
                if (read.record) {
                    result.key = personKey(read.record->subjectName, read.record->subjectJob);
                    result.record = std::move(read.record);
                } else {
                    result.error = std::move(read.error);
                }
            }
            m_ready[slot].store(true, std::memory_order_release);
            m_ready[slot].notify_one();
        }
    }

    const std::vector<FoundFile> &m_files;
    const QByteArray m_key;
    const std::atomic<bool> *m_cancel;
    std::vector<FileResult> m_slots;
    std::vector<std::atomic<bool>> m_ready;
    std::counting_semaphore<> m_free;
    std::atomic<std::size_t> m_next { 0 };
    std::atomic<bool> m_stopped { false };
    QThreadPool m_pool; // last: its threads end before the members they use
};

} // namespace

FolderSummary summarizeFolders(
    const QStringList &folders, QByteArrayView key, const SummaryOptions &options, const ReadCallbacks &callbacks)
{
    FolderSummary summary;
    const std::vector<FoundFile> files = findRecordFiles(folders, summary.unreadable, callbacks, summary.cancelled);
    summary.filesFound = qsizetype(files.size());
    if (callbacks.progress)
        callbacks.progress(0, summary.filesFound);

    SummaryBuilder builder(options);
    if (!summary.cancelled && !files.empty()) {
        const int threads = options.readerThreads > 0 ? options.readerThreads : std::max(1, QThread::idealThreadCount());
        ParallelReader reader(files, key, threads, callbacks.cancel);
        qsizetype done = 0;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (isCancelled(callbacks)) {
                summary.cancelled = true;
                break;
            }
            FileResult *result = reader.take(i);
            if (!result) {
                summary.cancelled = true;
                break;
            }
            if (result->record) {
                ++summary.recordsRead;
                RecordRow row { result->file->relativePath, std::move(*result->record) };
                if (callbacks.record)
                    callbacks.record(row);
                builder.add(row.record, result->key);
            } else {
                summary.unreadable.push_back({ QDir::toNativeSeparators(result->file->path), result->error });
            }
            reader.release(i);
            ++done;
            if (done % ProgressStep == 0 || done == summary.filesFound) {
                if (callbacks.progress)
                    callbacks.progress(done, summary.filesFound);
            }
        }
    }

    summary.people = builder.people();
    return summary;
}

} // namespace korvel::summary
