#include "Summary.h"
#include "Parallel.h"

#include "records/RecordFile.h"
#include "session/AssessmentSession.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>

namespace korvel::summary {

namespace {

constexpr int FormGroupCount = session::FormKindCount;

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
    void add(const QString &spelling, qsizetype order)
    {
        if (m_last < m_spellings.size() && m_spellings[m_last].text == spelling) {
            m_spellings[m_last].add(order);
            return;
        }
        for (std::size_t i = 0; i < m_spellings.size(); ++i) {
            if (m_spellings[i].text == spelling) {
                m_spellings[i].add(order);
                m_last = i;
                return;
            }
        }
        m_last = m_spellings.size();
        m_spellings.push_back({ spelling, 1, order });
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

        void add(qsizetype order)
        {
            ++count;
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
// Folds ASCII and the Cyrillic block U+0400..U+045F, which is all a name in
// a record holds as a rule, as toCaseFolded() does; false, with *out left
// unfinished, at any other character.
bool foldCommon(QStringView text, QChar *&out)
{
    for (const QChar ch : text) {
        char16_t c = ch.unicode();
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                c += 0x20;
        } else if (c >= 0x0400 && c <= 0x045F) {
            if (c < 0x0410)
                c += 0x50; // Ѐ..Џ
            else if (c < 0x0430)
                c += 0x20; // А..Я
        } else {
            return false;
        }
        *out++ = QChar(c);
    }
    return true;
}

QString keyOf(const QString &name, const QString &job)
{
    QString key(name.size() + 1 + job.size(), Qt::Uninitialized);
    QChar *out = key.data();
    if (foldCommon(name, out)) {
        *out++ = QLatin1Char('\n');
        if (foldCommon(job, out))
            return key;
    }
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

bool comesBefore(const PersonData *a, const PersonData *b)
{
    if (const int c = a->sortName.compare(b->sortName); c != 0)
        return c < 0;
    if (const int c = a->sortJob.compare(b->sortJob); c != 0)
        return c < 0;
    return a->key < b->key;
}

std::vector<PersonData *> inOrderOfPeople(std::vector<PersonData> &people)
{
    std::vector<PersonData *> sorted;
    sorted.reserve(people.size());
    for (PersonData &p : people)
        sorted.push_back(&p);
    std::sort(sorted.begin(), sorted.end(), comesBefore);
    return sorted;
}

// The summaries of the people of parts that share no person, in the order
// of the people, made on the given number of threads (0: all cores). Each
// person's tallies go as soon as it is summed, so the two are never held
// whole side by side.
std::vector<PersonSummary> takePeopleOfParts(
    const std::vector<std::vector<PersonData> *> &parts, const SummaryOptions &options, int threads)
{
    std::vector<std::vector<PersonData *>> sortedParts(parts.size());
    parallelFor(
        parts.size(), [&](std::size_t i) { sortedParts[i] = inOrderOfPeople(*parts[i]); }, threads);

    // The sorted parts merged, the smallest of their fronts first.
    std::size_t total = 0;
    for (const std::vector<PersonData *> &part : sortedParts)
        total += part.size();
    std::vector<PersonData *> order;
    order.reserve(total);
    using Front = std::pair<std::size_t, std::size_t>; // part, place in it
    auto later = [&sortedParts](const Front &a, const Front &b) {
        return comesBefore(sortedParts[b.first][b.second], sortedParts[a.first][a.second]);
    };
    std::vector<Front> fronts;
    for (std::size_t i = 0; i < sortedParts.size(); ++i) {
        if (!sortedParts[i].empty())
            fronts.push_back({ i, 0 });
    }
    std::make_heap(fronts.begin(), fronts.end(), later);
    while (!fronts.empty()) {
        std::pop_heap(fronts.begin(), fronts.end(), later);
        Front &front = fronts.back();
        order.push_back(sortedParts[front.first][front.second]);
        if (++front.second < sortedParts[front.first].size())
            std::push_heap(fronts.begin(), fronts.end(), later);
        else
            fronts.pop_back();
    }

    std::vector<PersonSummary> result(order.size());
    constexpr std::size_t PeoplePerTask = 64;
    parallelFor((order.size() + PeoplePerTask - 1) / PeoplePerTask,
        [&](std::size_t task) {
            const std::size_t end = std::min(order.size(), (task + 1) * PeoplePerTask);
            for (std::size_t i = task * PeoplePerTask; i < end; ++i) {
                result[i] = summarize(*order[i], options);
                *order[i] = PersonData();
                order[i]->tallies.reset();
            }
        },
        threads);
    for (std::vector<PersonData> *part : parts) {
        part->clear();
        part->shrink_to_fit();
    }
    return result;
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
    d->index.clear();
    std::vector<PersonSummary> result = takePeopleOfParts({ &d->people }, d->options, 0);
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
    int folder = 0; // index into the folders' bases
    // A folder that cannot be listed: it takes its place in path order
    // among the files, unread, with this message and path.
    QString problem;
    QString problemPath;
};

// The absolute, clean paths of the folders: no trailing '/' unless the root.
// Made before any file is read and never changed while the workers read.
struct FolderBases
{
    explicit FolderBases(const QStringList &folders)
    {
        for (const QString &folder : folders)
            bases << QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    }

    QStringList bases;

    QString path(int folder, const QString &relative) const
    {
        const QString &base = bases[folder];
        return base.endsWith(QLatin1Char('/')) ? base + relative : base + QLatin1Char('/') + relative;
    }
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

// One folder's entries, sorted: each folder's name with its '/' sorts as
// the paths under it would. A file's entry holds its whole relative path; a
// folder's, its name with the '/'.
struct Listing
{
    struct Entry
    {
        NativeString name;
        bool folder = false;
    };
    std::vector<Entry> entries;
    std::error_code error; // the listing stopped here; what came before counts
};

// Lists a folder: the kinds of the entries come from the listing itself,
// and the names stay the system's own until a worker reads the file.
// Touches nothing shared, so folders are listed side by side.
Listing listFolder(const std::filesystem::path &folder, const NativeString &relative)
{
    Listing listing;
    for (std::filesystem::directory_iterator it(folder, listing.error), end; !listing.error && it != end;
         it.increment(listing.error)) {
        // The entry's own name, the part after the folder's path: cut off
        // the string, which costs less than filename()'s new path.
        const NativeString &full = it->path().native();
#ifdef Q_OS_WIN
        const std::size_t cut = full.find_last_of(L"\\/");
#else
        const std::size_t cut = full.rfind('/');
#endif
        NativeString name = full.substr(cut == NativeString::npos ? 0 : cut + 1);
        std::error_code kindError;
        if (!it->is_symlink(kindError) && it->is_directory(kindError))
            listing.entries.push_back({ std::move(name) + NativeChar('/'), true });
        else if (hasRecordExtension(name) && it->is_regular_file(kindError))
            listing.entries.push_back({ std::move(name), false });
    }
    std::sort(listing.entries.begin(), listing.entries.end(),
        [](const Listing::Entry &a, const Listing::Entry &b) { return a.name < b.name; });
    for (Listing::Entry &entry : listing.entries) {
        if (!entry.folder)
            entry.name.insert(0, relative);
    }
    return listing;
}

// Every ".cry" file under the folders, handed on one by one in path order:
// each folder's files by relative path, the folders in the order given; a
// file reached through two folders counts once. The extension is matched in
// any case: records come from Windows, where "X.CRY" and "x.cry" name the
// same kind of file. Hidden files count; linked folders are not followed, so
// that a link cannot lead round in a circle. The files are read while the
// walk goes on, so it comes out in order without sorting the whole list.
// Listing a folder costs more than reading its records takes on all cores,
// so the subfolders a few ahead of the walk are listed on threads of their
// own; the walk only hands on what they found.
class RecordFileFinder
{
public:
    using Found = std::function<bool(FoundFile &&)>; // false: stop (cancelled)

    RecordFileFinder(const FolderBases &bases, int folderCount, int threads, Found found)
        : m_bases(bases)
        , m_found(std::move(found))
        , m_checkRepeats(folderCount > 1)
        , m_ahead(std::size_t(std::clamp(threads / 2, 1, 4)) * 2)
    {
        m_listers.setMaxThreadCount(std::clamp(threads / 2, 1, 4));
    }

    // Folder i of the list the bases were made of; false when cancelled.
    bool addFolder(int i, const QString &folder)
    {
        const QFileInfo info(folder);
        const QString shown = QDir::toNativeSeparators(folder);
        if (!info.exists())
            return m_found(problem(shown, QStringLiteral("Папка %1 не найдена.").arg(shown)));
        if (!info.isDir())
            return m_found(problem(shown, QStringLiteral("%1 не является папкой.").arg(shown)));
        m_folder = i;
        const QString &base = m_bases.bases[i];
#ifdef Q_OS_WIN
        const std::filesystem::path root(base.toStdWString());
#else
        const std::filesystem::path root(QFile::encodeName(base).toStdString());
#endif
        return walk(root, NativeString(), listFolder(root, NativeString()));
    }

private:
    static FoundFile problem(const QString &path, const QString &message)
    {
        FoundFile f;
        f.problem = message;
        f.problemPath = path;
        return f;
    }

    bool cannotList(const NativeString &relative, const std::error_code &error)
    {
        const QString shown = QDir::toNativeSeparators(m_bases.path(m_folder, textOf(relative)));
        return m_found(problem(shown,
            QStringLiteral("Папку %1 не удалось прочитать: %2")
                .arg(shown, QString::fromLocal8Bit(error.message().c_str()))));
    }

    struct Subfolder
    {
        std::filesystem::path path;
        NativeString relative; // with its '/'
        std::future<Listing> listing; // once asked for
    };

    void askForListing(Subfolder &subfolder)
    {
        auto promise = std::make_shared<std::promise<Listing>>();
        subfolder.listing = promise->get_future();
        m_listers.start([promise, path = subfolder.path, relative = subfolder.relative] {
            promise->set_value(listFolder(path, relative));
        });
    }

    bool walk(const std::filesystem::path &folder, const NativeString &relative, Listing listing)
    {
        if (listing.error && !cannotList(relative, listing.error)) // what was listed before still counts
            return false;

        std::vector<Subfolder> subfolders;
        for (const Listing::Entry &entry : listing.entries) {
            if (entry.folder)
                subfolders.push_back(
                    { folder / entry.name.substr(0, entry.name.size() - 1), relative + entry.name, {} });
        }
        for (std::size_t i = 0; i < std::min(m_ahead, subfolders.size()); ++i)
            askForListing(subfolders[i]);

        std::size_t next = 0; // the next subfolder
        for (Listing::Entry &entry : listing.entries) {
            if (entry.folder) {
                Subfolder &subfolder = subfolders[next];
                if (next + m_ahead < subfolders.size())
                    askForListing(subfolders[next + m_ahead]);
                ++next;
                if (!walk(subfolder.path, subfolder.relative, subfolder.listing.get()))
                    return false;
                continue;
            }
            FoundFile file;
            file.relativePath = std::move(entry.name);
            file.folder = m_folder;
            if (m_checkRepeats) {
                const QString path = m_bases.path(m_folder, textOf(file.relativePath));
                if (m_seen.contains(path))
                    continue;
                m_seen.insert(path);
            }
            if (!m_found(std::move(file)))
                return false;
        }
        return true;
    }

    const FolderBases &m_bases;
    Found m_found;
    const bool m_checkRepeats;
    const std::size_t m_ahead; // subfolders listed ahead of the walk, on each level
    QSet<QString> m_seen; // only with more than one folder
    int m_folder = 0;
    QThreadPool m_listers; // last: its threads end before the members they use
};

// What the calling thread learns of one file. The worker keeps every text it
// needs only for itself: a string freed on another thread than the one that
// made it costs a lock of the allocator that the workers then wait for.
struct FileResult
{
    bool read = false; // false: left unread after a cancel
    bool readable = false;
    bool file = true; // false: a folder that cannot be listed
    QString relativePath; // only for the record callback
    std::optional<records::LoadedRecord> record; // only for the record callback
    QString path; // native; only when unreadable
    QString error;
};

// The files are read by worker threads in blocks while the calling thread
// still walks the folders; the workers sum what they read themselves, so that
// the calling thread, which sees the files in path order for the unreadable
// list and the record callback, has little to do. At most BlockCount blocks
// are on their way at once, so memory stays bounded however many records
// there are. Handing over a block at a time keeps the threads from waking
// each other for every file.
class ParallelReader
{
public:
    static constexpr std::size_t BlockSize = 64;
    static constexpr std::size_t BlockCount = 64;

    ParallelReader(const FolderBases &bases, QByteArrayView key, int threads, const SummaryOptions &options,
        bool keepRecords, const std::atomic<bool> *cancel)
        : m_bases(bases)
        , m_key(key.toByteArray())
        , m_keepRecords(keepRecords)
        , m_cancel(cancel)
        , m_slots(BlockCount)
    {
        for (std::size_t i = 0; i < ShardCount; ++i)
            m_shards.emplace_back(options);
        m_pool.setMaxThreadCount(threads);
        for (int i = 0; i < threads; ++i)
            m_pool.start([this] { work(); });
    }

    ~ParallelReader() { stop(); }

    std::size_t added() const { return m_added; } // only for the calling thread
    // The calling thread hands on block added(); the caller has taken block
    // added() - BlockCount before, so its place is free.
    void add(std::vector<FoundFile> &&files)
    {
        Slot &slot = m_slots[m_added % BlockCount];
        slot.files = std::move(files);
        slot.results.assign(slot.files.size(), FileResult());
        {
            const std::lock_guard lock(m_queueLock);
            ++m_added;
            m_queued = m_added;
        }
        m_queueChanged.notify_one();
    }
    void endOfFiles()
    {
        {
            const std::lock_guard lock(m_queueLock);
            m_ended = true;
        }
        m_queueChanged.notify_all();
    }

    bool ready(std::size_t block) const { return m_slots[block % BlockCount].ready.load(); }
    // The results of block b, b = 0, 1, 2, ... in turn, once it was added.
    std::vector<FileResult> &take(std::size_t block)
    {
        Slot &slot = m_slots[block % BlockCount];
        // Sequentially consistent on both sides: either the worker sees the
        // consumer waiting and wakes it, or the consumer sees the block ready.
        if (!slot.ready.load()) {
            m_consumerWaiting.store(true);
            slot.ready.wait(false);
            m_consumerWaiting.store(false);
        }
        return slot.results;
    }
    // Block b was taken; its place may be reused.
    void release(std::size_t block)
    {
        Slot &slot = m_slots[block % BlockCount];
        slot.results.clear();
        slot.files.clear();
        slot.ready.store(false);
    }

    // Waits for the workers and hands over what they summed: builders that
    // share no person.
    std::vector<SummaryBuilder> &finish()
    {
        stop();
        return m_shards;
    }

private:
    static constexpr std::size_t ShardCount = 64;

    struct Slot
    {
        std::vector<FoundFile> files;
        std::vector<FileResult> results;
        std::atomic<bool> ready { false };
    };

    bool stopping() const
    {
        return m_stopped.load(std::memory_order_relaxed)
            || (m_cancel && m_cancel->load(std::memory_order_relaxed));
    }

    void stop()
    {
        m_stopped.store(true);
        endOfFiles(); // wakes every worker waiting for a block
        m_pool.waitForDone();
    }

    // The next block no worker has taken yet, once it is added; nullopt when
    // no more will come. A worker waits here asleep, not spinning: the
    // cores are for the workers that read.
    std::optional<std::size_t> nextBlock()
    {
        std::unique_lock lock(m_queueLock);
        m_queueChanged.wait(lock, [this] { return m_next < m_queued || m_ended; });
        if (m_next >= m_queued || m_stopped.load())
            return std::nullopt;
        return m_next++;
    }

    void work()
    {
        for (;;) {
            const std::optional<std::size_t> next = nextBlock();
            if (!next)
                return;
            const std::size_t block = *next;
            Slot &slot = m_slots[block % BlockCount];
            const std::size_t first = block * BlockSize;
            for (std::size_t i = 0; i < slot.files.size() && !stopping(); ++i)
                read(slot.files[i], slot.results[i], qsizetype(first + i));
            slot.ready.store(true);
            if (m_consumerWaiting.load())
                slot.ready.notify_one();
        }
    }

    void read(const FoundFile &file, FileResult &result, qsizetype order)
    {
        result.read = true;
        if (!file.problem.isEmpty()) {
            result.file = false;
            result.path = file.problemPath;
            result.error = file.problem;
            return;
        }
        QString relativePath = textOf(file.relativePath);
        QString path = m_bases.path(file.folder, relativePath);
        records::RecordOpenResult read = records::readRecordFile(path, m_key, session::NoForm);
        if (!read.record) {
            result.path = QDir::toNativeSeparators(path);
            result.error = std::move(read.error);
            return;
        }
        result.readable = true;
        const PersonSpelling person = PersonSpelling::of(*read.record);
        const std::size_t shard = qHash(person.key) % ShardCount;
        {
            const std::lock_guard lock(m_shardLocks[shard]);
            m_shards[shard].add(*read.record, person, order);
        }
        if (m_keepRecords) {
            result.relativePath = std::move(relativePath);
            result.record = std::move(read.record);
        }
    }

    const FolderBases &m_bases;
    const QByteArray m_key;
    const bool m_keepRecords;
    const std::atomic<bool> *m_cancel;
    std::vector<Slot> m_slots;
    std::size_t m_added = 0; // blocks added, as the calling thread counts them
    std::mutex m_queueLock; // guards the three below
    std::condition_variable m_queueChanged;
    std::size_t m_queued = 0; // blocks added, as the workers see them
    std::size_t m_next = 0; // the next block a worker takes
    bool m_ended = false;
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
    const FolderBases bases(folders);
    const int threads
        = options.readerThreads > 0 ? options.readerThreads : std::max(1, QThread::idealThreadCount());
    ParallelReader reader(bases, key, threads, options, bool(callbacks.record), callbacks.cancel);

    std::size_t taken = 0; // blocks
    qsizetype done = 0; // files
    // The next block in path order, once read; false when cancelled.
    auto takeBlock = [&]() {
        std::vector<FileResult> &results = reader.take(taken);
        bool go = true;
        for (FileResult &result : results) {
            if (!result.read || isCancelled(callbacks)) {
                go = false;
                break;
            }
            if (result.readable) {
                ++summary.recordsRead;
                if (callbacks.record)
                    callbacks.record(RecordRow { result.relativePath, std::move(*result.record) });
            } else {
                summary.unreadable.push_back({ std::move(result.path), std::move(result.error) });
            }
            if (result.file)
                ++done;
        }
        reader.release(taken++);
        if (go && callbacks.progress)
            callbacks.progress(done, summary.filesFound);
        return go;
    };

    std::vector<FoundFile> block;
    block.reserve(ParallelReader::BlockSize);
    auto addBlock = [&]() {
        // The oldest block makes room when all places are taken; the blocks
        // read meanwhile are taken on the way.
        if (reader.added() - taken == ParallelReader::BlockCount && !takeBlock())
            return false;
        reader.add(std::move(block));
        block = {};
        block.reserve(ParallelReader::BlockSize);
        while (taken < reader.added() && reader.ready(taken)) {
            if (!takeBlock())
                return false;
        }
        return !isCancelled(callbacks);
    };
    RecordFileFinder finder(bases, int(folders.size()), threads, [&](FoundFile &&file) {
        if (file.problem.isEmpty())
            ++summary.filesFound;
        block.push_back(std::move(file));
        return block.size() < ParallelReader::BlockSize || addBlock();
    });

    summary.cancelled = isCancelled(callbacks);
    for (int i = 0; i < folders.size() && !summary.cancelled; ++i) {
        if (!finder.addFolder(i, folders[i]))
            summary.cancelled = true;
    }
    if (!summary.cancelled && !block.empty() && !addBlock())
        summary.cancelled = true;
    reader.endOfFiles();
    if (callbacks.progress && !summary.cancelled)
        callbacks.progress(done, summary.filesFound);
    while (!summary.cancelled && taken < reader.added()) {
        if (!takeBlock())
            summary.cancelled = true;
    }
    std::vector<std::vector<PersonData> *> parts;
    for (SummaryBuilder &shard : reader.finish()) {
        shard.d->index.clear();
        parts.push_back(&shard.d->people);
    }
    summary.people = takePeopleOfParts(parts, options, threads);
    return summary;
}

} // namespace korvel::summary
