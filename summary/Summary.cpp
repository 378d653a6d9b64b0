#include "Summary.h"

#include "records/RecordFile.h"
#include "session/AssessmentSession.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <semaphore>

namespace korvel::summary {

namespace {

constexpr int FormGroupCount = session::FormKindCount;

// How often the walk through the folders reports the files found so far.
constexpr qsizetype WalkProgressStep = 1024;

bool isCancelled(const ReadCallbacks &callbacks)
{
    return callbacks.cancel && callbacks.cancel->load(std::memory_order_relaxed);
}

// Ratings 1..13 of one competency in one group.
// Twelve bytes: a person keeps 80 of them (5 forms by 16 competencies), and
// there may be tens of thousands of people. The sum of a person's ratings of
// one competency stays far below 2^32.
struct Tally
{
    qint32 count = 0;
    quint32 sum = 0;
    quint8 minimum = 0;
    quint8 maximum = 0;

    void add(quint8 score)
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
    const qint64 left = qint64(a.sum) * b.count;
    const qint64 right = qint64(b.sum) * a.count;
    return left < right ? -1 : (left > right ? 1 : 0);
}

// Spellings of one text of a person, with how often each came and the place
// in path order of its first record: a tie goes to the earliest. A person
// has few spellings, and the one seen last is as a rule the next one too.
class Spellings
{
public:
    void add(const QString &spelling, qsizetype order, int count = 1)
    {
        if (m_last < m_spellings.size() && m_spellings[m_last].text == spelling) {
            m_spellings[m_last].add(order, count);
            return;
        }
        for (std::size_t i = 0; i < m_spellings.size(); ++i) {
            if (m_spellings[i].text == spelling) {
                m_spellings[i].add(order, count);
                m_last = i;
                return;
            }
        }
        m_last = m_spellings.size();
        m_spellings.push_back({ spelling, count, order });
    }
    void add(const Spellings &other)
    {
        for (const Spelling &s : other.m_spellings)
            add(s.text, s.first, s.count);
    }
    QString mostFrequent() const
    {
        const Spelling *best = nullptr;
        for (const Spelling &s : m_spellings) {
            if (!best || s.count > best->count || (s.count == best->count && s.first < best->first))
                best = &s;
        }
        return best ? best->text : QString();
    }

private:
    struct Spelling
    {
        QString text;
        int count = 0;
        qsizetype first = 0;

        void add(qsizetype order, int n)
        {
            count += n;
            first = std::min(first, order);
        }
    };
    std::vector<Spelling> m_spellings;
    std::size_t m_last = 0;
};

struct PersonData
{
    Spellings names;
    Spellings jobs;
    QString sortName; // folded, for the order of the people
    QString sortJob;
    QString key;
    std::array<int, FormGroupCount> records {};
    // On the heap, so that a person's figures can be let go one by one when
    // the summaries are made.
    std::unique_ptr<std::array<Tallies, FormGroupCount>> tallies
        = std::make_unique<std::array<Tallies, FormGroupCount>>();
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

namespace {

// Blanks are made one before folding, and the line break that joins the two
// parts cannot survive simplified() inside either of them.
QString keyOf(const QString &name, const QString &job)
{
    return name.toCaseFolded() + QLatin1Char('\n') + job.toCaseFolded();
}

} // namespace

QString personKey(QStringView subjectName, QStringView subjectJob)
{
    return keyOf(blanksMadeOne(subjectName), blanksMadeOne(subjectJob));
}

PersonSpelling PersonSpelling::of(const records::LoadedRecord &record)
{
    PersonSpelling p;
    p.name = blanksMadeOne(record.subjectName);
    p.job = blanksMadeOne(record.subjectJob);
    p.key = keyOf(p.name, p.job);
    return p;
}

struct SummaryBuilder::Data
{
    SummaryOptions options;
    QHash<QString, qsizetype> index; // person key -> place in people
    std::vector<PersonData> people;
    qsizetype added = 0; // the order of the next record added without one

    PersonData &person(const QString &key)
    {
        auto found = index.constFind(key);
        if (found == index.cend()) {
            found = index.insert(key, qsizetype(people.size()));
            PersonData person;
            person.key = key;
            const qsizetype cut = key.indexOf(QLatin1Char('\n'));
            person.sortName = sortText(key.left(cut));
            person.sortJob = sortText(key.mid(cut + 1));
            people.push_back(std::move(person));
        }
        return people[std::size_t(*found)];
    }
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
    add(record, PersonSpelling::of(record));
}

void SummaryBuilder::add(const records::LoadedRecord &record, const PersonSpelling &spelling)
{
    add(record, spelling, d->added);
}

void SummaryBuilder::add(const records::LoadedRecord &record, const PersonSpelling &spelling, qsizetype order)
{
    d->added = std::max(d->added, order + 1);
    PersonData &person = d->person(spelling.key);
    person.names.add(spelling.name, order);
    person.jobs.add(spelling.job, order);

    if (!session::isFormKind(record.formKind)) {
        ++person.noFormRecords;
        return;
    }
    const auto form = std::size_t(record.formKind);
    ++person.records[form];
    Tallies &tallies = (*person.tallies)[form];
    for (std::size_t c = 0; c < record.scores.size(); ++c) {
        if (record.scores[c] != 0)
            tallies[c].add(record.scores[c]);
    }
}

void SummaryBuilder::merge(SummaryBuilder &&other)
{
    for (PersonData &theirs : other.d->people) {
        if (!d->index.contains(theirs.key)) {
            d->index.insert(theirs.key, qsizetype(d->people.size()));
            d->people.push_back(std::move(theirs));
            continue;
        }
        PersonData &mine = d->person(theirs.key);
        mine.names.add(theirs.names);
        mine.jobs.add(theirs.jobs);
        mine.noFormRecords += theirs.noFormRecords;
        for (std::size_t form = 0; form < mine.records.size(); ++form) {
            mine.records[form] += theirs.records[form];
            for (std::size_t c = 0; c < model::CompetencyCount; ++c)
                (*mine.tallies)[form][c].add((*theirs.tallies)[form][c]);
        }
    }
    d->added = std::max(d->added, other.d->added);
    other.d->people.clear();
    other.d->index.clear();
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
        group.hidden
            = mayBeHidden(form) && group.recordCount > 0 && group.recordCount < options.minimumRaters;
        if (group.hidden) {
            person.hiddenRecordCount += group.recordCount;
            continue; // its ratings enter nothing, the other raters included
        }
        const Tallies &tallies = (*data.tallies)[std::size_t(form)];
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

    const Tallies &self = (*data.tallies)[std::size_t(session::SelfAssessment)];
    for (std::size_t c = 0; c < others.size(); ++c) {
        if (self[c].count == 0 || others[c].count == 0)
            continue;
        CompetencyGap gap;
        gap.competency = int(c);
        gap.self = self[c].figures().mean;
        gap.others = others[c].figures().mean;
        gap.gap = gap.self - gap.others;
        // |self - others| >= threshold, on whole numbers.
        const qint64 difference
            = qint64(self[c].sum) * others[c].count - qint64(others[c].sum) * self[c].count;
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

namespace {

std::vector<PersonData *> inOrderOfPeople(std::vector<PersonData> &people)
{
    std::vector<PersonData *> sorted;
    sorted.reserve(people.size());
    for (PersonData &p : people)
        sorted.push_back(&p);
    std::sort(sorted.begin(), sorted.end(), [](const PersonData *a, const PersonData *b) {
        if (const int c = a->sortName.compare(b->sortName); c != 0)
            return c < 0;
        if (const int c = a->sortJob.compare(b->sortJob); c != 0)
            return c < 0;
        return a->key < b->key;
    });
    return sorted;
}

} // namespace

std::vector<PersonSummary> SummaryBuilder::people() const
{
    std::vector<PersonSummary> result;
    result.reserve(d->people.size());
    for (const PersonData *p : inOrderOfPeople(d->people))
        result.push_back(summarize(*p, d->options));
    return result;
}

std::vector<PersonSummary> SummaryBuilder::takePeople()
{
    std::vector<PersonSummary> result;
    result.reserve(d->people.size());
    d->index.clear();
    for (PersonData *p : inOrderOfPeople(d->people)) {
        result.push_back(summarize(*p, d->options));
        *p = PersonData(); // what it held goes at once, not after the last person
        p->tallies.reset();
    }
    d->people.clear();
    d->people.shrink_to_fit();
    d->added = 0;
    return result;
}

namespace {

using NativeString = std::filesystem::path::string_type;
using NativeChar = NativeString::value_type;

QString textOf(const NativeString &native)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(native);
#else
    return QString::fromLocal8Bit(QByteArrayView(native.data(), qsizetype(native.size())));
#endif
}

struct FoundFile
{
    NativeString relativePath; // with '/'; made text by the worker that reads it
    int folder = 0; // index into FoundFiles::bases
};

struct FoundFiles
{
    QStringList bases; // absolute and clean: no trailing '/' unless the root
    std::vector<FoundFile> files;

    QString path(int folder, const QString &relative) const
    {
        const QString &base = bases[folder];
        return base.endsWith(QLatin1Char('/')) ? base + relative : base + QLatin1Char('/') + relative;
    }
    QString path(const FoundFile &file) const { return path(file.folder, textOf(file.relativePath)); }
};

bool hasRecordExtension(const NativeString &name)
{
    constexpr std::string_view extension = ".cry";
    if (name.size() < extension.size())
        return false;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        NativeChar c = name[name.size() - extension.size() + i];
        if (c >= NativeChar('A') && c <= NativeChar('Z'))
            c = NativeChar(c - NativeChar('A') + NativeChar('a'));
        if (c != NativeChar(extension[i]))
            return false;
    }
    return true;
}

// Every ".cry" file under the folders, each folder's files by relative path,
// the folders in the order given; a file reached through two folders counts
// once. The extension is matched in any case: records come from Windows,
// where "X.CRY" and "x.cry" name the same kind of file. Hidden files count;
// linked folders are not followed, so that a link cannot lead round in a
// circle. The walk runs before any file is read, so it stays lean: the kinds
// of the entries come from the folder listing, each folder's entries are
// sorted on their own (a folder's name with its '/' sorts as the paths
// under it would), and the names stay the system's own until a worker reads
// the file.
class RecordFileFinder
{
public:
    RecordFileFinder(
        FoundFiles &found, std::vector<UnreadableFile> &unreadable, const ReadCallbacks &callbacks)
        : m_found(found)
        , m_unreadable(unreadable)
        , m_callbacks(callbacks)
    { }

    // False when cancelled.
    bool addFolder(const QString &folder)
    {
        const QFileInfo info(folder);
        const QString shown = QDir::toNativeSeparators(folder);
        if (!info.exists()) {
            m_unreadable.push_back({ shown, QStringLiteral("Папка %1 не найдена.").arg(shown) });
            return true;
        }
        if (!info.isDir()) {
            m_unreadable.push_back({ shown, QStringLiteral("%1 не является папкой.").arg(shown) });
            return true;
        }
        m_folder = int(m_found.bases.size());
        m_found.bases << QDir::cleanPath(info.absoluteFilePath());
        const std::size_t first = m_found.files.size();
#ifdef Q_OS_WIN
        const std::filesystem::path root(m_found.bases.back().toStdWString());
#else
        const std::filesystem::path root(QFile::encodeName(m_found.bases.back()).toStdString());
#endif
        if (!walk(root, NativeString()))
            return false;
        if (m_found.bases.size() > 1)
            dropRepeated(first);
        return true;
    }

private:
    struct Entry
    {
        NativeString name; // a folder's with its '/'
        bool folder = false;
    };

    void cannotList(const NativeString &relative, const std::error_code &error)
    {
        const QString shown = QDir::toNativeSeparators(m_found.path(m_folder, textOf(relative)));
        m_unreadable.push_back({ shown,
            QStringLiteral("Папку %1 не удалось прочитать: %2")
                .arg(shown, QString::fromLocal8Bit(error.message().c_str())) });
    }

    bool walk(const std::filesystem::path &folder, const NativeString &relative)
    {
        std::error_code error;
        std::vector<Entry> entries;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            NativeString name = it->path().filename().native();
            std::error_code kindError;
            if (!it->is_symlink(kindError) && it->is_directory(kindError))
                entries.push_back({ std::move(name) + NativeChar('/'), true });
            else if (hasRecordExtension(name) && it->is_regular_file(kindError))
                entries.push_back({ std::move(name), false });
        }
        if (error)
            cannotList(relative, error); // what was listed before still counts

        std::sort(
            entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
        for (Entry &entry : entries) {
            if (entry.folder) {
                NativeString name = entry.name.substr(0, entry.name.size() - 1);
                if (!walk(folder / name, relative + entry.name))
                    return false;
                continue;
            }
            m_found.files.push_back({ relative + entry.name, m_folder });
            if (m_found.files.size() % WalkProgressStep == 0) {
                if (m_callbacks.progress)
                    m_callbacks.progress(0, qsizetype(m_found.files.size()));
                if (isCancelled(m_callbacks))
                    return false;
            }
        }
        return true;
    }

    // The files of the folder just added that an earlier folder held too.
    void dropRepeated(std::size_t first)
    {
        QSet<QString> earlier;
        for (std::size_t i = 0; i < first; ++i)
            earlier.insert(m_found.path(m_found.files[i]));
        const auto end = std::remove_if(m_found.files.begin() + std::ptrdiff_t(first), m_found.files.end(),
            [&](const FoundFile &f) { return earlier.contains(m_found.path(f)); });
        m_found.files.erase(end, m_found.files.end());
    }

    FoundFiles &m_found;
    std::vector<UnreadableFile> &m_unreadable;
    const ReadCallbacks &m_callbacks;
    int m_folder = 0;
};

// What the calling thread learns of one file. The worker keeps every text it
// needs only for itself: a string freed on another thread than the one that
// made it costs a lock of the allocator that the workers then wait for.
struct FileResult
{
    const FoundFile *file = nullptr; // null: left unread after a cancel
    bool readable = false;
    QString relativePath; // only for the record callback
    std::optional<records::LoadedRecord> record; // only for the record callback
    QString path; // native; only when unreadable
    QString error;
};

// The files are read by worker threads in blocks, in any order; the workers
// sum what they read themselves, so that the calling thread, which sees the files in path order
// for the unreadable list and the record callback, has little to do. A
// worker claims a block only while fewer than BlockCount blocks wait for the
// calling thread, so memory stays bounded however many records there are.
// Handing over a block at a time keeps the threads from waking each other
// for every file.
class ParallelReader
{
public:
    static constexpr std::size_t BlockSize = 64;

    ParallelReader(const FoundFiles &found, QByteArrayView key, int threads, const SummaryOptions &options,
        bool keepRecords, const std::atomic<bool> *cancel)
        : m_found(found)
        , m_files(found.files)
        , m_key(key.toByteArray())
        , m_keepRecords(keepRecords)
        , m_cancel(cancel)
        , m_blockCount(std::min(BlockCount, (m_files.size() + BlockSize - 1) / BlockSize))
        , m_results(m_blockCount * BlockSize)
        , m_ready(m_blockCount)
        , m_free(std::ptrdiff_t(m_blockCount))
    {
        if (m_files.empty())
            return;
        m_pool.setMaxThreadCount(threads);
        const int workers = int(std::min<std::size_t>(std::size_t(threads), m_files.size() / BlockSize + 1));
        for (std::size_t i = 0; i < ShardCount; ++i)
            m_shards.emplace_back(options);
        for (int i = 0; i < workers; ++i)
            m_pool.start([this] { work(); });
    }

    // Waits for the workers and hands over what they summed.
    void finish(SummaryBuilder &into)
    {
        stop();
        for (SummaryBuilder &shard : m_shards)
            into.merge(std::move(shard));
    }

    ~ParallelReader() { stop(); }

    // The results of block b = 0, 1, 2, ... in turn: BlockSize of them, fewer
    // in the last block; a result without a file was left unread after a cancel.
    FileResult *take(std::size_t block)
    {
        std::atomic<bool> &ready = m_ready[block % m_blockCount];
        // Sequentially consistent on both sides: either the worker sees the
        // consumer waiting and wakes it, or the consumer sees the block ready.
        if (!ready.load()) {
            m_consumerWaiting.store(true);
            ready.wait(false);
            m_consumerWaiting.store(false);
        }
        return &m_results[(block % m_blockCount) * BlockSize];
    }
    // Block b was summed; its place may be reused.
    void release(std::size_t block)
    {
        FileResult *results = &m_results[(block % m_blockCount) * BlockSize];
        for (std::size_t i = 0; i < BlockSize; ++i)
            results[i] = FileResult();
        m_ready[block % m_blockCount].store(false, std::memory_order_relaxed);
        m_free.release();
    }

    void stop()
    {
        m_stopped.store(true);
        m_free.release(std::ptrdiff_t(m_pool.maxThreadCount()) + 1); // wakes every waiting worker
        m_pool.waitForDone();
    }

private:
    static constexpr std::size_t BlockCount = 64;
    static constexpr std::size_t ShardCount = 64;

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
            const std::size_t block = m_next.fetch_add(1);
            const std::size_t first = block * BlockSize;
            if (first >= m_files.size())
                return;
            const std::size_t end = std::min(first + BlockSize, m_files.size());
            FileResult *results = &m_results[(block % m_blockCount) * BlockSize];
            for (std::size_t i = first; i < end && !stopping(); ++i) {
                FileResult &result = results[i - first];
                result.file = &m_files[i];
                QString relativePath = textOf(m_files[i].relativePath);
                QString path = m_found.path(m_files[i].folder, relativePath);
                records::RecordOpenResult read = records::readRecordFile(path, m_key, session::NoForm);
                if (read.record) {
                    result.readable = true;
                    const PersonSpelling person = PersonSpelling::of(*read.record);
                    const std::size_t shard = qHash(person.key) % ShardCount;
                    {
                        const std::lock_guard lock(m_shardLocks[shard]);
                        m_shards[shard].add(*read.record, person, qsizetype(i));
                    }
                    if (m_keepRecords) {
                        result.relativePath = std::move(relativePath);
                        result.record = std::move(read.record);
                    }
                } else {
                    result.path = QDir::toNativeSeparators(path);
                    result.error = std::move(read.error);
                }
            }
            std::atomic<bool> &ready = m_ready[block % m_blockCount];
            ready.store(true);
            if (m_consumerWaiting.load())
                ready.notify_one();
        }
    }

    const FoundFiles &m_found;
    const std::vector<FoundFile> &m_files;
    const QByteArray m_key;
    const bool m_keepRecords;
    const std::atomic<bool> *m_cancel;
    const std::size_t m_blockCount;
    std::vector<FileResult> m_results;
    std::vector<std::atomic<bool>> m_ready;
    std::counting_semaphore<> m_free;
    std::atomic<std::size_t> m_next { 0 };
    std::atomic<bool> m_stopped { false };
    std::atomic<bool> m_consumerWaiting { false };
    // The people, each in the shard of its key: one copy of each person
    // however many workers, and a worker seldom waits for another.
    std::vector<SummaryBuilder> m_shards;
    std::array<std::mutex, ShardCount> m_shardLocks;
    QThreadPool m_pool; // last: its threads end before the members they use
};

} // namespace

FolderSummary summarizeFolders(const QStringList &folders, QByteArrayView key, const SummaryOptions &options,
    const ReadCallbacks &callbacks)
{
    FolderSummary summary;
    FoundFiles found;
    RecordFileFinder finder(found, summary.unreadable, callbacks);
    for (const QString &folder : folders) {
        if (!finder.addFolder(folder)) {
            summary.cancelled = true;
            break;
        }
    }
    const std::vector<FoundFile> &files = found.files;
    summary.filesFound = qsizetype(files.size());
    if (callbacks.progress)
        callbacks.progress(0, summary.filesFound);

    SummaryBuilder builder(options);
    if (!summary.cancelled && !files.empty()) {
        const int threads
            = options.readerThreads > 0 ? options.readerThreads : std::max(1, QThread::idealThreadCount());
        ParallelReader reader(found, key, threads, options, bool(callbacks.record), callbacks.cancel);
        qsizetype done = 0;
        const std::size_t blocks = (files.size() + ParallelReader::BlockSize - 1) / ParallelReader::BlockSize;
        for (std::size_t block = 0; block < blocks && !summary.cancelled; ++block) {
            FileResult *results = reader.take(block);
            const std::size_t inBlock
                = std::min(ParallelReader::BlockSize, files.size() - block * ParallelReader::BlockSize);
            for (std::size_t i = 0; i < inBlock; ++i) {
                FileResult &result = results[i];
                if (!result.file || isCancelled(callbacks)) {
                    summary.cancelled = true;
                    break;
                }
                if (result.readable) {
                    ++summary.recordsRead;
                    if (callbacks.record)
                        callbacks.record(RecordRow { result.relativePath, std::move(*result.record) });
                } else {
                    summary.unreadable.push_back({ std::move(result.path), std::move(result.error) });
                }
                ++done;
            }
            reader.release(block);
            if (callbacks.progress && !summary.cancelled)
                callbacks.progress(done, summary.filesFound);
        }
        reader.finish(builder);
    }

    found = FoundFiles();
    summary.people = builder.takePeople();
    return summary;
}

} // namespace korvel::summary
