#include "Summary.h"
#include "Parallel.h"
#include "SummaryParts.h"

#include "session/AssessmentSession.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <memory>
#include <tuple>

namespace korvel::summary {

namespace {

constexpr int FormGroupCount = session::FormKindCount;

// The count and the sum of a tally, worked out once for the comparisons.
struct Totals
{
    qint64 count = 0;
    qint64 sum = 0;
};

// Ratings 1..13 of one competency in one group, as the number at each scale
// position, from which count, sum, spread and extremes all follow exactly.
// 52 bytes: a person keeps 80 of them (5 forms by 16 competencies), 4,160
// bytes, and there may be tens of thousands of people. A count stays far
// below 2^32: it would take that many records of one person.
struct Tally
{
    std::array<quint32, model::ScalePositionCount> counts {};

    void add(quint8 score)
    {
        if (model::isScalePosition(score))
            ++counts[score - 1u];
    }
    void add(const Tally &other)
    {
        for (std::size_t i = 0; i < counts.size(); ++i)
            counts[i] += other.counts[i];
    }
    // The figures, written in place (a person's summary is large enough
    // that a copy of it shows in the time a folder takes), and the totals.
    Totals figures(CompetencyFigures &f) const
    {
        f.ratings = counts;
        qint64 count = 0;
        qint64 sum = 0;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            if (counts[i] == 0)
                continue;
            const int score = int(i) + 1;
            if (count == 0)
                f.minimum = score;
            f.maximum = score;
            count += counts[i];
            sum += qint64(score) * counts[i];
        }
        f.count = int(count);
        if (count > 0)
            f.mean = double(sum) / double(count);
        return { count, sum };
    }
};

using Tallies = std::array<Tally, model::CompetencyCount>;

// a.sum / a.count compared with b.sum / b.count, exactly: the figures are
// fractions, and a rounded mean must not decide a tie or a threshold.
int compareMeans(const Totals &a, const Totals &b)
{
    const qint64 left = a.sum * b.count;
    const qint64 right = b.sum * a.count;
    return left < right ? -1 : (left > right ? 1 : 0);
}

// Spellings of one text of a person, with how often each came and the place
// in path order of its first record: a tie goes to the earliest. A person
// has few spellings, and the one seen last is as a rule the next one too.
class Spellings
{
public:
    void add(const QString &spelling, qsizetype order, int times = 1)
    {
        if (m_last < m_spellings.size() && m_spellings[m_last].text == spelling) {
            m_spellings[m_last].add(order, times);
            return;
        }
        for (std::size_t i = 0; i < m_spellings.size(); ++i) {
            if (m_spellings[i].text == spelling) {
                m_spellings[i].add(order, times);
                m_last = i;
                return;
            }
        }
        m_last = m_spellings.size();
        m_spellings.push_back({ spelling, times, order });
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

        void add(qsizetype order, int times)
        {
            count += times;
            first = std::min(first, order);
        }
    };
    std::vector<Spelling> m_spellings;
    std::size_t m_last = 0;
};

// One record of a person as far as the choice of the records that count
// needs it: a few dozen bytes, where the record itself takes hundreds.
// Forty bytes: the order is kept in five, so that nothing is padded.
struct RecordEntry
{
    // Whose record among the person's of the form: a hash of the assessor's
    // folded name; 0 for the self-assessment; without a form, the hash of
    // the file's bytes (0: none, the record always counts).
    quint64 assessor = 0;
    qint64 moment = 0; // later is larger
    std::array<session::Score, model::CompetencyCount> scores {};
    quint32 orderLow = 0;
    quint16 depth = 0;
    quint8 orderHigh = 0;
    qint8 form = session::NoForm;

    qsizetype order() const { return qsizetype(orderHigh) << 32 | qsizetype(orderLow); }
    void setOrder(qsizetype order)
    {
        orderLow = quint32(order);
        orderHigh = quint8(order >> 32);
    }
};
static_assert(sizeof(RecordEntry) == 40);
// A person's summary holds 96 of them.
static_assert(sizeof(CompetencyFigures) == 32 || sizeof(void *) < 8);

struct PersonData
{
    Spellings names;
    Spellings jobs;
    QString sortName; // folded, for the order of the people
    QString sortJob;
    QString key;
    // Every record added; the figures below are summed from the ones that
    // count once all are known (countRecords).
    std::vector<RecordEntry> entries;
    std::array<int, FormGroupCount> records {};
    // Made only when the records are counted, and let go once the person is
    // summed: never all people's at once.
    std::unique_ptr<std::array<Tallies, FormGroupCount>> tallies;
    int noFormRecords = 0;
    // Figures summed elsewhere, added to those of the entries.
    struct Added
    {
        std::array<int, FormGroupCount> records {};
        int noFormRecords = 0;
        std::array<Tallies, FormGroupCount> tallies {};
    };
    std::unique_ptr<Added> added;
};

using RepeatOrders = std::vector<std::pair<qsizetype, qsizetype>>;

// Of the person's records of one form and assessor the latest counts; of
// equally late ones, the one nearest the top of the folder read, then the
// first in path order, so that a copy in a subfolder is the repeat. The
// others go to *repeats with the order of the one that counts.
void countRecords(PersonData &person, RepeatOrders *repeats)
{
    std::vector<RecordEntry> &entries = person.entries;
    std::sort(entries.begin(), entries.end(), [](const RecordEntry &a, const RecordEntry &b) {
        return std::make_tuple(a.form, a.assessor, b.moment, a.depth, a.order())
            < std::make_tuple(b.form, b.assessor, a.moment, b.depth, b.order());
    });
    person.records = {};
    person.tallies = std::make_unique<std::array<Tallies, FormGroupCount>>();
    person.noFormRecords = 0;
    const RecordEntry *counted = nullptr;
    for (const RecordEntry &entry : entries) {
        const bool alwaysCounts = entry.form == session::NoForm && entry.assessor == 0;
        if (counted && !alwaysCounts && counted->form == entry.form && counted->assessor == entry.assessor) {
            if (repeats)
                repeats->emplace_back(entry.order(), counted->order());
            continue;
        }
        counted = &entry;
        if (entry.form == session::NoForm) {
            ++person.noFormRecords;
            continue;
        }
        const auto form = std::size_t(entry.form);
        ++person.records[form];
        Tallies &tallies = (*person.tallies)[form];
        for (std::size_t c = 0; c < entry.scores.size(); ++c) {
            if (entry.scores[c] != 0)
                tallies[c].add(entry.scores[c]);
        }
    }
    if (const PersonData::Added *added = person.added.get()) {
        person.noFormRecords += added->noFormRecords;
        for (std::size_t form = 0; form < added->records.size(); ++form) {
            person.records[form] += added->records[form];
            for (std::size_t c = 0; c < added->tallies[form].size(); ++c)
                (*person.tallies)[form][c].add(added->tallies[form][c]);
        }
    }
}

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
    options.changeThreshold = settings.summaryChangeThreshold;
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

// Folds ASCII and the Cyrillic block U+0400..U+045F, which is all a name in
// a record holds as a rule, as foldedRare() folds any text; false, with *out
// left unfinished, at any other character.
// Initials come as "И.И." and "И. И.", and 'ё' is written 'е' as often as
// not: both spellings are one person.
bool foldCommon(QStringView text, QChar *&out)
{
    char16_t previous = 0;
    for (const QChar ch : text) {
        char16_t c = ch.unicode();
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                c += 0x20;
            else if (c == u' ' && previous == u'.')
                continue;
        } else if (c >= 0x0400 && c <= 0x045F) {
            if (c == 0x0401 || c == 0x0451)
                c = 0x0435; // Ё, ё
            else if (c < 0x0410)
                c += 0x50; // Ѐ..Џ
            else if (c < 0x0430)
                c += 0x20; // А..Я
        } else {
            return false;
        }
        previous = c;
        *out++ = QChar(c);
    }
    return true;
}

// Any text, folded as foldCommon() folds the common ones.
QString foldedRare(const QString &text)
{
    QString folded = text.toCaseFolded();
    folded.replace(QChar(0x0451), QChar(0x0435));
    folded.replace(QStringLiteral(". "), QStringLiteral("."));
    return folded;
}

QString keyOf(const QString &name, const QString &job)
{
    QString key(name.size() + 1 + job.size(), Qt::Uninitialized);
    QChar *out = key.data();
    if (foldCommon(name, out)) {
        *out++ = QLatin1Char('\n');
        if (foldCommon(job, out)) {
            key.truncate(out - key.constData());
            return key;
        }
    }
    return foldedRare(name) + QLatin1Char('\n') + foldedRare(job);
}

} // namespace

QString personKey(QStringView subjectName, QStringView subjectJob)
{
    return keyOf(blanksMadeOne(subjectName), blanksMadeOne(subjectJob));
}

QString foldedName(QStringView name)
{
    const QString key = personKey(name, {});
    return key.left(key.size() - 1); // without the line break before the empty job
}

namespace {

// The number of 1..maxDigits decimal digits at text[*at], *at moved past
// them; -1 when there is none.
int numberAt(QStringView text, qsizetype *at, int maxDigits)
{
    int value = 0;
    int digits = 0;
    for (; *at < text.size() && digits < maxDigits && text[*at] >= u'0' && text[*at] <= u'9'; ++*at, ++digits)
        value = value * 10 + (text[*at].unicode() - u'0');
    return digits > 0 ? value : -1;
}

bool skip(QStringView text, qsizetype *at, QChar c)
{
    if (*at >= text.size() || text[*at] != c)
        return false;
    ++*at;
    return true;
}

} // namespace

QDate recordDate(QStringView dateText)
{
    // Read by hand: QDate::fromString sets up a parser for every call, and
    // every record of a folder comes here.
    static constexpr QStringView months[]
        = { u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec" };
    const QStringView text = dateText.trimmed();
    qsizetype at = 0;
    const int day = numberAt(text, &at, 2);
    int month = -1;
    if (skip(text, &at, u'.')) {
        month = numberAt(text, &at, 2);
        if (!skip(text, &at, u'.'))
            return {};
    } else if (skip(text, &at, u' ')) {
        for (int m = 0; m < 12; ++m) {
            if (text.mid(at, 3).compare(months[m], Qt::CaseInsensitive) == 0)
                month = m + 1;
        }
        at += 3;
        if (!skip(text, &at, u' '))
            return {};
    }
    const qsizetype yearStart = at;
    const int year = numberAt(text, &at, 4);
    if (day < 0 || month < 0 || at - yearStart != 4 || at != text.size())
        return {};
    return QDate(year, month, day); // invalid for a day the month does not have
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
    RecordSource source;
    source.order = d->added;
    add(record, PersonSpelling::of(record), source);
}

void SummaryBuilder::add(
    const records::LoadedRecord &record, const PersonSpelling &spelling, const RecordSource &source)
{
    d->added = std::max(d->added, source.order + 1);
    PersonData &person = d->person(spelling.key);
    person.names.add(spelling.name, source.order);
    person.jobs.add(spelling.job, source.order);

    RecordEntry entry;
    entry.setOrder(source.order);
    entry.depth = quint16(std::clamp(source.depth, 0, 0xFFFF));
    entry.scores = record.scores;
    // A date counts from the start of its day, a file's time to the
    // millisecond; a record with neither is the earliest.
    constexpr qint64 MsecsPerDay = 24 * 60 * 60 * 1000;
    if (const QDate date = recordDate(record.dateText); date.isValid())
        entry.moment = date.toJulianDay() * MsecsPerDay;
    else if (source.modified.isValid())
        entry.moment = source.modified.date().toJulianDay() * MsecsPerDay
            + source.modified.time().msecsSinceStartOfDay();
    else
        entry.moment = std::numeric_limits<qint64>::min();
    if (!session::isFormKind(record.formKind)) {
        entry.assessor = source.bytesHash;
    } else {
        entry.form = qint8(record.formKind);
        // Seeded alike in every run, so that the same folder gives the same choice.
        if (session::hasAssessor(record.formKind))
            entry.assessor = qHash(foldedName(record.assessorName), 0);
    }
    person.entries.push_back(entry);
}

static_assert(std::tuple_size_v<decltype(PersonFigures::records)> == FormGroupCount);
static_assert(
    std::tuple_size_v<decltype(PersonFigures::ratings)::value_type::value_type> == model::ScalePositionCount);

void SummaryBuilder::addFigures(const PersonFigures &figures)
{
    PersonData &person = d->person(figures.key);
    for (const auto *spellings : { &figures.names, &figures.jobs }) {
        std::vector<std::pair<QString, int>> sorted = *spellings;
        std::sort(sorted.begin(), sorted.end());
        Spellings &into = spellings == &figures.names ? person.names : person.jobs;
        for (std::size_t i = 0; i < sorted.size(); ++i)
            into.add(sorted[i].first, d->added + qsizetype(i), sorted[i].second);
    }
    d->added += qsizetype(std::max(figures.names.size(), figures.jobs.size()));
    if (!person.added)
        person.added = std::make_unique<PersonData::Added>();
    PersonData::Added &added = *person.added;
    added.noFormRecords += figures.noFormRecords;
    for (std::size_t form = 0; form < added.records.size(); ++form) {
        added.records[form] += figures.records[form];
        for (std::size_t c = 0; c < added.tallies[form].size(); ++c) {
            for (std::size_t r = 0; r < figures.ratings[form][c].size(); ++r)
                added.tallies[form][c].counts[r] += quint32(figures.ratings[form][c][r]);
        }
    }
}

namespace {

bool mayBeHidden(int form)
{
    return form == session::BySubordinate || form == session::ByColleague || form == session::ByClient;
}

// Into a person default-constructed, in place.
void summarize(const PersonData &data, const SummaryOptions &options, PersonSummary &person)
{
    person.subjectName = data.names.mostFrequent();
    person.subjectJob = data.jobs.mostFrequent();
    person.noFormRecordCount = data.noFormRecords;

    Tallies others {};
    std::array<Totals, model::CompetencyCount> selfTotals {};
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
        if (group.recordCount == 0)
            continue; // nothing to count, the figures stay all zero
        const Tallies &tallies = (*data.tallies)[std::size_t(form)];
        const bool other = form != session::SelfAssessment;
        if (other)
            otherRecords += group.recordCount;
        for (std::size_t c = 0; c < tallies.size(); ++c) {
            CompetencyFigures &figures = group.competencies[c];
            const Totals totals = tallies[c].figures(figures);
            if (!other)
                selfTotals[c] = totals;
            // A group large enough may still have a competency that only one
            // or two of its raters rated: that rating would be theirs alone.
            if (mayBeHidden(form) && figures.count > 0 && figures.count < options.minimumRaters) {
                figures = CompetencyFigures();
                figures.hidden = true;
                continue;
            }
            if (other)
                others[c].add(tallies[c]);
        }
    }
    GroupFigures &all = person.groups[std::size_t(RaterGroup::AllRaters)];
    all.recordCount = otherRecords;
    std::array<Totals, model::CompetencyCount> othersTotals;
    for (std::size_t c = 0; c < others.size(); ++c) {
        othersTotals[c] = others[c].figures(all.competencies[c]);
    }

    const auto &selfFigures = person.groups[std::size_t(RaterGroup::Self)].competencies;
    for (std::size_t c = 0; c < others.size(); ++c) {
        const Totals &self = selfTotals[c];
        const Totals &other = othersTotals[c];
        if (self.count == 0 || other.count == 0)
            continue;
        CompetencyGap gap;
        gap.competency = int(c);
        gap.self = selfFigures[c].mean;
        gap.others = all.competencies[c].mean;
        gap.gap = gap.self - gap.others;
        // |self - others| >= threshold, on whole numbers.
        const qint64 difference = self.sum * other.count - other.sum * self.count;
        const qint64 limit = qint64(options.gapThreshold) * self.count * other.count;
        if (difference >= limit)
            gap.mark = GapMark::BlindSpot;
        else if (-difference >= limit)
            gap.mark = GapMark::HiddenStrength;
        person.gaps.push_back(gap);
    }

    std::vector<int> rated;
    for (int c = 0; c < model::CompetencyCount; ++c) {
        if (othersTotals[std::size_t(c)].count > 0)
            rated.push_back(c);
    }
    std::vector<int> order = rated;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return compareMeans(othersTotals[std::size_t(a)], othersTotals[std::size_t(b)]) > 0;
    });
    person.top.assign(order.begin(), order.begin() + std::min<std::size_t>(3, order.size()));
    order = rated;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return compareMeans(othersTotals[std::size_t(a)], othersTotals[std::size_t(b)]) < 0;
    });
    person.bottom.assign(order.begin(), order.begin() + std::min<std::size_t>(3, order.size()));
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
std::vector<PersonSummary> takePeopleOfParts(const std::vector<std::vector<PersonData> *> &parts,
    const SummaryOptions &options, int threads, RepeatOrders *repeats)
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

    // Tens of megabytes, fresh from the system: a page fault every page,
    // paid on all cores before the summaries are made in them, not one by
    // one on this thread.
    std::vector<PersonSummary> result;
    result.reserve(order.size());
    {
        constexpr std::size_t Page = 4096;
        char *const storage = reinterpret_cast<char *>(result.data());
        const std::size_t bytes = order.size() * sizeof(PersonSummary);
        constexpr std::size_t BytesPerTask = 256 * Page;
        parallelFor((bytes + BytesPerTask - 1) / BytesPerTask,
            [&](std::size_t task) {
                const std::size_t end = std::min(bytes, (task + 1) * BytesPerTask);
                for (std::size_t at = task * BytesPerTask; at < end; at += Page)
                    storage[at] = 0;
            },
            threads);
    }
    result.resize(order.size());
    constexpr std::size_t PeoplePerTask = 64;
    const std::size_t tasks = (order.size() + PeoplePerTask - 1) / PeoplePerTask;
    std::vector<RepeatOrders> repeatsOfTasks(repeats ? tasks : 0);
    parallelFor(
        tasks,
        [&](std::size_t task) {
            const std::size_t end = std::min(order.size(), (task + 1) * PeoplePerTask);
            for (std::size_t i = task * PeoplePerTask; i < end; ++i) {
                countRecords(*order[i], repeats ? &repeatsOfTasks[task] : nullptr);
                summarize(*order[i], options, result[i]);
                *order[i] = PersonData();
                order[i]->tallies.reset();
            }
        },
        threads);
    for (std::vector<PersonData> *part : parts) {
        part->clear();
        part->shrink_to_fit();
    }
    if (repeats) {
        for (const RepeatOrders &r : repeatsOfTasks)
            repeats->insert(repeats->end(), r.begin(), r.end());
        std::sort(repeats->begin(), repeats->end());
    }
    return result;
}

} // namespace

std::vector<PersonSummary> SummaryBuilder::people() const
{
    std::vector<PersonSummary> result;
    result.reserve(d->people.size());
    for (PersonData *p : inOrderOfPeople(d->people)) {
        countRecords(*p, nullptr);
        summarize(*p, d->options, result.emplace_back());
    }
    return result;
}

std::vector<PersonSummary> takePeopleOfShards(
    std::vector<SummaryBuilder> &shards, const SummaryOptions &options, int threads, RepeatOrders *repeats)
{
    std::vector<std::vector<PersonData> *> parts;
    for (SummaryBuilder &shard : shards) {
        shard.d->index.clear();
        parts.push_back(&shard.d->people);
    }
    return takePeopleOfParts(parts, options, threads, repeats);
}

} // namespace korvel::summary
