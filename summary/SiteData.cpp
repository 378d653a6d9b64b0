/*
 * Writes the figures of the assessed people as a CSV table with one kind of line per sort of
 * figure, and reads such tables back so that several can be added together. Reading splits the
 * text with CsvLines, gathers the lines in a separate SiteFigures through parseLine, checks each
 * person as a whole, and only then touches the caller's figures. Writing takes figures already at
 * hand, or those that SiteDataTable collects from records and completes at commit, when the
 * repeats are known. The limit on a single figure is tested before anything is added, in 64 bits,
 * so that the int fields do not overflow.
 */
#include "SiteData.h"

#include "Csv.h"

#include "model/AtomicFile.h"
#include "session/AssessmentSession.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

namespace korvel::summary {

namespace {

constexpr int FormCount = 5;
constexpr int RatingCount = 13;
// Nine leading columns and thirteen ratings make 22, and parseLine refuses a line with any other
// number of fields.
constexpr int ColumnCount = 9 + RatingCount;

// These are positions in a line, so their order must match columnTitles() and the field lists in
// siteDataBytes(). The rating for position r stands at FirstRating + r - 1: r1 at 9, r13 at 21.
enum Column { Kind, NameKey, JobKey, Form, Competency, Spelling, Count, Total, Squares, FirstRating };

constexpr QLatin1StringView NameKind("name");
constexpr QLatin1StringView JobKind("job");
constexpr QLatin1StringView RecordsKind("records");
constexpr QLatin1StringView RatingsKind("ratings");

QStringList columnTitles()
{
    QStringList titles { QStringLiteral("kind"), QStringLiteral("name_key"), QStringLiteral("job_key"),
        QStringLiteral("form"), QStringLiteral("competency"), QStringLiteral("spelling"), QStringLiteral("n"),
        QStringLiteral("total"), QStringLiteral("squares") };
    for (int r = 1; r <= RatingCount; ++r)
        titles << QStringLiteral("r%1").arg(r);
    return titles;
}

// A text that begins with '\'' keeps it under one more, which reading takes
// off: the formula guard's quote is then never mistaken for the text's own.
QString guarded(const QString &text)
{
    return text.startsWith(QLatin1Char('\'')) ? QLatin1Char('\'') + text : text;
}

// Takes off one quote and no more: a field '=x gives =x, and ''x gives 'x. Only the two key halves
// and the spelling are read through this, as the other columns hold fixed words or digits.
QString unguarded(const QString &field)
{
    return field.startsWith(QLatin1Char('\'')) ? field.mid(1) : field;
}

// Splits at the first line break, the same character parseLine puts between the halves when it
// rebuilds a key.
std::pair<QString, QString> keyHalves(const QString &key)
{
    const qsizetype cut = key.indexOf(QLatin1Char('\n'));
    return { key.left(cut), key.mid(cut + 1) };
}

// The figures a line has no use for are 0, so that every engine sums them as
// whole numbers.
QByteArray dataLine(QStringList fields)
{
    // A spelling line comes with 7 fields and gets 15 zeros here, while a ratings line already has
    // all 22.
    while (fields.size() < ColumnCount)
        fields << QStringLiteral("0");
    for (QString &field : fields)
        field = guarded(field);
    return csvLine(fields);
}

// RFC 4180 text a line at a time, CR LF or LF at the ends, so that a large
// file is never held as fields all at once.
class CsvLines
{
public:
    // Holds a view and no copy, so the text must outlive this object.
    explicit CsvLines(QStringView text)
        : m_text(text)
    { }

    // The next line's fields; false at the end, or at a quote left open or
    // text after a closing quote (faulty() then).
    bool next(QStringList *fields)
    {
        fields->clear();
        // A line break at the very end of the text therefore yields no extra empty line. A blank
        // line further up does come back, as one empty field.
        if (m_at >= m_text.size())
            return false;
        // Line breaks inside quotes move m_nextLine on while a row is being read, so m_line stays
        // at the line where the row began, which is the one to report.
        m_line = m_nextLine;
        QString field;
        const qsizetype size = m_text.size();
        while (m_at < size) {
            const QChar c = m_text[m_at];
            // A quote opens a quoted field only while the field is still empty; later in a field
            // it is an ordinary character. For example, a,"b ""c""",d gives the three fields a, b
            // "c" and d.
            if (c == u'"' && field.isEmpty()) {
                if (!quoted(&field))
                    return fault();
                // After the closing quote only a separator, a line end or the end of the text may
                // follow. The next turn of the loop then ends the field in the usual way.
                if (m_at < size && m_text[m_at] != u',' && m_text[m_at] != u'\r' && m_text[m_at] != u'\n')
                    return fault();
            } else if (c == u',') {
                *fields << field;
                field.clear();
                ++m_at;
            } else if (c == u'\r' || c == u'\n') {
                // A CR without an LF after it is a fault too, not a line end.
                if (c == u'\r' && (m_at + 1 >= size || m_text[m_at + 1] != u'\n'))
                    return fault();
                m_at += c == u'\r' ? 2 : 1;
                ++m_nextLine;
                break;
            } else {
                field += c;
                ++m_at;
            }
        }
        *fields << field;
        return true;
    }
    bool faulty() const { return m_faulty; }
    qsizetype line() const { return m_line; } // of the line last read, or of the fault

private:
    // Starts on the opening quote and leaves m_at just past the closing one. A doubled quote adds
    // a single quote to the field; false means the text ended before the field was closed.
    bool quoted(QString *field)
    {
        const qsizetype size = m_text.size();
        for (++m_at; m_at < size; ++m_at) {
            const QChar c = m_text[m_at];
            if (c == u'"') {
                if (m_at + 1 < size && m_text[m_at + 1] == u'"') {
                    *field += u'"';
                    ++m_at;
                    continue;
                }
                ++m_at;
                return true;
            }
            if (c == u'\n')
                ++m_nextLine;
            *field += c;
        }
        return false;
    }
    bool fault()
    {
        m_faulty = true;
        // Jumping to the end makes every later next() return false without changing m_line, so the
        // place of the fault stays available.
        m_at = m_text.size();
        return false;
    }

    QStringView m_text;
    qsizetype m_at = 0;
    qsizetype m_line = 0;
    qsizetype m_nextLine = 1;
    bool m_faulty = false;
};

// A whole number 0..SiteDataLargestFigure in plain digits; -1 otherwise.
qint64 figureOf(const QString &field, qint64 largest = SiteDataLargestFigure)
{
    // Twelve digits are far below the range of qint64, so the loop cannot overflow. Signs, blanks
    // and decimal points all give -1, while leading zeros are accepted.
    if (field.isEmpty() || field.size() > 12)
        return -1;
    qint64 value = 0;
    for (const QChar c : field) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value <= largest ? value : -1;
}

void addSpelling(std::vector<std::pair<QString, int>> &spellings, const QString &text, int times)
{
    for (auto &s : spellings) {
        if (s.first == text) {
            s.second += times;
            return;
        }
    }
    spellings.emplace_back(text, times);
}

// Callers widen to qint64 before they add, since a sum taken in int could already have overflowed
// by the time it is compared.
bool withinLimit(qint64 value)
{
    return value <= SiteDataLargestFigure;
}

QString tooLarge()
{
    return QStringLiteral("сумма больше %1: таких чисел записей не бывает").arg(SiteDataLargestFigure);
}

// What a person's figures must keep to, read from any file: every spelling
// one of the key, as many spellings of the name as of the job, no fewer of
// them than records that count, no more ratings of a form than its records.
QString personProblem(const PersonFigures &p)
{
    if (p.names.empty() || p.jobs.empty())
        return QStringLiteral("нет написания имени или должности");
    for (const auto &name : p.names) {
        // All spellings must lead back to the key they were filed under. Each name is tried with
        // the first job, and each job below with the first name, which covers both lists without
        // trying every pair.
        if (name.first != name.first.simplified() || personKey(name.first, p.jobs.front().first) != p.key)
            return QStringLiteral("написание «%1» не подходит к ключу").arg(name.first);
    }
    for (const auto &job : p.jobs) {
        if (job.first != job.first.simplified() || personKey(p.names.front().first, job.first) != p.key)
            return QStringLiteral("написание «%1» не подходит к ключу").arg(job.first);
    }
    const auto sum = [](const std::vector<std::pair<QString, int>> &list) {
        return std::accumulate(
            list.cbegin(), list.cend(), qint64(0), [](qint64 s, const auto &e) { return s + e.second; });
    };
    const qint64 records = std::accumulate(p.records.cbegin(), p.records.cend(), qint64(p.noFormRecords));
    // Spellings may outnumber the records, because SiteDataTable counts them for repeated records
    // as well. Three records of which one is a repeat give name and job sums of 3 and a record sum
    // of 2, and this passes; a record sum of 4 would not.
    if (sum(p.names) != sum(p.jobs) || sum(p.names) < records)
        return QStringLiteral("написаний имени, должности и записей не поровну");
    for (int form = 0; form < FormCount; ++form) {
        for (const auto &ratings : p.ratings[std::size_t(form)]) {
            // Fewer ratings than records are allowed, as a record may leave a competency without a
            // score between 1 and 13.
            if (std::accumulate(ratings.cbegin(), ratings.cend(), qint64(0)) > p.records[std::size_t(form)])
                return QStringLiteral("оценок больше, чем записей формы %1").arg(form);
        }
    }
    return {};
}

// Adds the line's figures to its person in *figures.
bool parseLine(const QStringList &f, SiteFigures *figures, QString *error)
{
    // May leave *figures partly changed when it fails on the limit, so the caller must throw them
    // away after a false. The other checks come before the person's entry is created.
    if (f.size() != ColumnCount) {
        *error = QStringLiteral("%1 полей вместо %2").arg(f.size()).arg(ColumnCount);
        return false;
    }
    const QString kind = f[Kind];
    // Empty or 0: a data engine that adds files up may write either.
    const auto noneFrom = [&f](int first) {
        return std::all_of(f.cbegin() + first, f.cend(),
            [](const QString &s) { return s.isEmpty() || s == QLatin1StringView("0"); });
    };
    // Tests the sum before changing the figure, so a refused line leaves that figure as it was.
    const auto added = [error](int &figure, qint64 more) {
        if (!withinLimit(figure + more)) {
            *error = tooLarge();
            return false;
        }
        figure += int(more);
        return true;
    };
    const QString key = unguarded(f[NameKey]) + QLatin1Char('\n') + unguarded(f[JobKey]);
    // Is -1 for anything but a plain number, which the n < 1 test below and the comparison with
    // the counted ratings both turn away.
    const qint64 n = figureOf(f[Count]);
    const bool spelled = kind == NameKind || kind == JobKind;
    if (spelled || kind == RecordsKind) {
        if (n < 1 || !f[Competency].isEmpty() || !noneFrom(Total) || (spelled && !f[Form].isEmpty())
            || (!spelled && !f[Spelling].isEmpty())) {
            *error = QStringLiteral("строка вида «%1» с лишними или неверными полями").arg(kind);
            return false;
        }
        // An empty form on a records line means records without a form, and -1 stands for that. A
        // form that is present but not 0..4 also gives -1, so the next check tells the two apart
        // by the field itself.
        const qint64 form = f[Form].isEmpty() ? -1 : figureOf(f[Form], FormCount - 1);
        if (!spelled && !f[Form].isEmpty() && form < 0) {
            *error = QStringLiteral("неверная форма «%1»").arg(f[Form]);
            return false;
        }
        PersonFigures &person = figures->people[key];
        person.key = key;
        if (spelled) {
            auto &spellings = kind == NameKind ? person.names : person.jobs;
            const QString text = unguarded(f[Spelling]);
            auto found = std::find_if(
                spellings.begin(), spellings.end(), [&text](const auto &s) { return s.first == text; });
            // A spelling may come on several lines, and their counts add up: 2 on one and 3 on
            // another make 5. This is what lets joined tables be read.
            if (found == spellings.end())
                found = spellings.insert(spellings.end(), { text, 0 });
            return added(found->second, n);
        }
        return added(form < 0 ? person.noFormRecords : person.records[std::size_t(form)], n);
    }
    if (kind != RatingsKind) {
        *error = QStringLiteral("неизвестный вид строки «%1»").arg(kind);
        return false;
    }
    const qint64 form = figureOf(f[Form], FormCount - 1);
    // Competencies are numbered from 1 in the file and from 0 in the array, hence the competency -
    // 1 below.
    const qint64 competency = figureOf(f[Competency], model::CompetencyCount);
    if (form < 0 || competency < 1 || !f[Spelling].isEmpty()) {
        *error = QStringLiteral("неверная форма или компетенция");
        return false;
    }
    std::array<qint64, RatingCount> times {};
    qint64 count = 0;
    qint64 total = 0;
    qint64 squares = 0;
    for (int r = 0; r < RatingCount; ++r) {
        times[std::size_t(r)] = figureOf(f[FirstRating + r]);
        if (times[std::size_t(r)] < 0) {
            *error = QStringLiteral("неверное число оценок %1: «%2»").arg(r + 1).arg(f[FirstRating + r]);
            return false;
        }
        count += times[std::size_t(r)];
        total += times[std::size_t(r)] * (r + 1);
        squares += times[std::size_t(r)] * (r + 1) * (r + 1);
    }
    // The three sums are redundant and serve as a check on the line. Two ratings at 3 and one at 5
    // need n = 3, total = 3 + 3 + 5 = 11 and squares = 9 + 9 + 25 = 43.
    if (count < 1 || n != count || figureOf(f[Total], std::numeric_limits<qint64>::max()) != total
        || figureOf(f[Squares], std::numeric_limits<qint64>::max()) != squares) {
        *error = QStringLiteral("n, total или squares не сходятся с числами оценок");
        return false;
    }
    PersonFigures &person = figures->people[key];
    person.key = key;
    std::array<int, RatingCount> &ratings = person.ratings[std::size_t(form)][std::size_t(competency - 1)];
    for (int r = 0; r < RatingCount; ++r) {
        if (!added(ratings[std::size_t(r)], times[std::size_t(r)]))
            return false;
    }
    return true;
}

} // namespace

bool SiteFigures::fits(const PersonFigures &person) const
{
    const auto found = people.find(person.key);
    // With no figures held under this key there is nothing to sum, so the person's own figures are
    // not tested here.
    if (found == people.cend())
        return true;
    const PersonFigures &into = found->second;
    bool within = withinLimit(qint64(into.noFormRecords) + person.noFormRecords);
    for (std::size_t form = 0; form < into.records.size(); ++form) {
        within = within && withinLimit(qint64(into.records[form]) + person.records[form]);
        for (std::size_t c = 0; c < into.ratings[form].size(); ++c) {
            for (std::size_t r = 0; r < into.ratings[form][c].size(); ++r)
                within = within && withinLimit(qint64(into.ratings[form][c][r]) + person.ratings[form][c][r]);
        }
    }
    for (const auto *list : { &person.names, &person.jobs }) {
        // Compares addresses to tell which list is at hand, so that names are matched with names
        // and jobs with jobs.
        const auto &other = list == &person.names ? into.names : into.jobs;
        for (const auto &s : *list) {
            const auto same = std::find_if(
                other.cbegin(), other.cend(), [&s](const auto &e) { return e.first == s.first; });
            within = within && withinLimit(qint64(s.second) + (same == other.cend() ? 0 : same->second));
        }
    }
    return within;
}

bool SiteFigures::add(const PersonFigures &person, QString *error)
{
    // Tested before people[] creates an entry, so a refusal leaves these figures entirely
    // unchanged. *error is written only then.
    if (!fits(person)) {
        *error = tooLarge();
        return false;
    }
    PersonFigures &into = people[person.key];
    into.key = person.key;
    into.noFormRecords += person.noFormRecords;
    for (std::size_t form = 0; form < into.records.size(); ++form) {
        into.records[form] += person.records[form];
        for (std::size_t c = 0; c < into.ratings[form].size(); ++c) {
            for (std::size_t r = 0; r < into.ratings[form][c].size(); ++r)
                into.ratings[form][c][r] += person.ratings[form][c][r];
        }
    }
    for (const auto &s : person.names)
        addSpelling(into.names, s.first, s.second);
    for (const auto &s : person.jobs)
        addSpelling(into.jobs, s.first, s.second);
    return true;
}

SiteFigures SiteFigures::of(const PersonFilter &filter) const
{
    if (!filter.active())
        return *this;
    SiteFigures chosen;
    for (const auto &[key, person] : people) {
        // One matching spelling is enough, and the person is then taken whole, including the
        // counts of spellings that do not match.
        if (std::any_of(person.names.cbegin(), person.names.cend(),
                [&filter](const auto &name) { return filter.matches(name.first); }))
            chosen.people.emplace(key, person);
    }
    return chosen;
}

QByteArray siteDataBytes(const SiteFigures &figures)
{
    // The format line goes straight to csvLine() because the reader expects exactly two fields in
    // it; dataLine() would pad it to 22.
    QByteArray out = csvByteOrderMark()
        + csvLine({ QString(SiteDataFormat), QString::number(SiteDataVersion) }) + dataLine(columnTitles());
    for (const auto &[key, person] : figures.people) {
        const auto [nameKey, jobKey] = keyHalves(key);
        for (const auto &[kind, list] :
            { std::pair(NameKind, &person.names), std::pair(JobKind, &person.jobs) }) {
            std::vector<std::pair<QString, int>> sorted = *list;
            // Sorting makes the lines independent of the order in which the spellings were met.
            std::sort(sorted.begin(), sorted.end());
            for (const auto &[spelling, count] : sorted) {
                // Zero counts are left out here and below, since parseLine refuses a line whose n
                // is less than 1.
                if (count > 0)
                    out += dataLine({ kind, nameKey, jobKey, {}, {}, spelling, QString::number(count) });
            }
        }
        for (int form = 0; form < FormCount; ++form) {
            if (const int count = person.records[std::size_t(form)]; count > 0)
                out += dataLine(
                    { RecordsKind, nameKey, jobKey, QString::number(form), {}, {}, QString::number(count) });
        }
        if (person.noFormRecords > 0)
            out += dataLine(
                { RecordsKind, nameKey, jobKey, {}, {}, {}, QString::number(person.noFormRecords) });
        for (int form = 0; form < FormCount; ++form) {
            for (int c = 0; c < model::CompetencyCount; ++c) {
                const auto &ratings = person.ratings[std::size_t(form)][std::size_t(c)];
                qint64 count = 0;
                qint64 total = 0;
                qint64 squares = 0;
                QStringList times;
                for (int r = 0; r < RatingCount; ++r) {
                    const qint64 t = ratings[std::size_t(r)];
                    count += t;
                    total += t * (r + 1);
                    squares += t * (r + 1) * (r + 1);
                    times << QString::number(t);
                }
                if (count == 0)
                    continue;
                out += dataLine(
                    QStringList { RatingsKind, nameKey, jobKey, QString::number(form), QString::number(c + 1),
                        {}, QString::number(count), QString::number(total), QString::number(squares) }
                    + times);
            }
        }
    }
    return out;
}

bool parseSiteData(QByteArrayView bytes, SiteFigures *into, QString *error)
{
    if (bytes.startsWith(csvByteOrderMark()))
        bytes = bytes.sliced(3);
    // Stateless decoding reports a character cut off at the end of the bytes as an error instead
    // of keeping it for a further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        *error = QStringLiteral("текст не в кодировке UTF-8");
        return false;
    }
    CsvLines lines(text);
    QStringList fields;
    const QString formatLine = QStringLiteral("%1,%2").arg(SiteDataFormat).arg(SiteDataVersion);
    // The format name is checked before the version, so that a foreign table is reported as such
    // and not as a wrong version.
    if (!lines.next(&fields) || fields.size() != 2 || fields[0] != SiteDataFormat) {
        *error = QStringLiteral("это не файл данных сводки: первая строка должна быть «%1»").arg(formatLine);
        return false;
    }
    if (fields[1] != QString::number(SiteDataVersion)) {
        *error = QStringLiteral("версия формата «%1», а читается только версия %2")
                     .arg(fields[1])
                     .arg(SiteDataVersion);
        return false;
    }
    const auto quotesFault = [&lines, error] {
        *error = QStringLiteral("строка %1: кавычки не закрыты или после них лишний текст").arg(lines.line());
        return false;
    };
    // The titles must match in text, number and order, since the lines after them are read by
    // position.
    if (!lines.next(&fields) || fields != columnTitles()) {
        if (lines.faulty())
            return quotesFault();
        *error = QStringLiteral("строка 2: не те заголовки столбцов");
        return false;
    }
    // Each line on its own: a file cut short or mended by hand is refused as a whole.
    SiteFigures file;
    while (lines.next(&fields)) {
        QString problem;
        if (!parseLine(fields, &file, &problem)) {
            *error = QStringLiteral("строка %1: %2").arg(lines.line()).arg(problem);
            return false;
        }
    }
    // next() returns false both at the end and at a fault, so without this check a table broken
    // off inside quotes would be accepted up to that point.
    if (lines.faulty())
        return quotesFault();
    // All people are checked before any is added, so *into is unchanged whenever this function
    // returns false.
    for (const auto &[key, person] : file.people) {
        if (const QString problem = personProblem(person); !problem.isEmpty()) {
            *error = QStringLiteral("оцениваемый «%1»: %2").arg(keyHalves(key).first, problem);
            return false;
        }
        if (!into->fits(person)) {
            *error = QStringLiteral("оцениваемый «%1»: %2").arg(keyHalves(key).first, tooLarge());
            return false;
        }
    }
    // These additions stay within the limit: every person passed fits() above, and each has a key
    // of their own, so adding one does not change the sums of another.
    for (const auto &entry : file.people)
        into->add(entry.second, error);
    return true;
}

bool readSiteDataFile(const QString &path, SiteFigures *into, QString *error)
{
    QFile file(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(shown, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got even when reading breaks off, so the error state has to be
    // asked for separately.
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("%1: %2").arg(shown, file.errorString());
        return false;
    }
    QString problem;
    if (!parseSiteData(bytes, into, &problem)) {
        *error = QStringLiteral("%1: %2").arg(shown, problem);
        return false;
    }
    return true;
}

bool writeSiteDataFile(const QString &path, const SiteFigures &figures, QString *error)
{
    return writeCsvBytes(path, siteDataBytes(figures), error);
}

std::vector<PersonSummary> siteDataPeople(const SiteFigures &figures, const SummaryOptions &options)
{
    SummaryBuilder builder(options);
    for (const auto &entry : figures.people)
        builder.addFigures(entry.second);
    return builder.people();
}

namespace {

// Only what the figures need of each record; which of them count is known
// once all are read, from the job's repeats.
struct CountedEntry
{
    // The record's index within the job, compared at commit with the indexes of the repeats.
    qsizetype index = 0;
    // A place in m_people and not a pointer, because that vector moves its elements as it grows.
    std::size_t person = 0;
    std::array<session::Score, model::CompetencyCount> scores {};
    qint8 form = session::NoForm;
};

class SiteDataTable final : public JobOutput
{
public:
    SiteDataTable(const QString &path, std::optional<SiteFigures> figures)
        : JobOutput(SiteDataOutput, path)
        , m_given(std::move(figures))
    { }
    // Figures handed over at construction are complete in themselves, so records are asked for
    // only without them.
    bool wantsRecords() const override { return !m_given; }
    void add(const RecordRow &row) override
    {
        const PersonSpelling spelling = PersonSpelling::of(row.record);
        auto found = m_index.find(spelling.key);
        if (found == m_index.end()) {
            // The size before emplace_back() is the place the new person will take, so the index
            // must be filled first.
            found = m_index.emplace(spelling.key, m_people.size()).first;
            m_people.emplace_back().key = spelling.key;
        }
        PersonFigures &person = m_people[found->second];
        // Spellings are counted for every record at once, repeats included; records and ratings
        // wait for commit().
        addSpelling(person.names, spelling.name, 1);
        addSpelling(person.jobs, spelling.job, 1);
        CountedEntry entry;
        entry.index = row.index;
        entry.person = found->second;
        entry.scores = row.record.scores;
        // A form kind that is not recognised leaves NoForm in place, and commit() then counts the
        // record but none of its scores.
        if (session::isFormKind(row.record.formKind))
            entry.form = qint8(row.record.formKind);
        m_entries.push_back(entry);
    }
    bool commit(const JobContext &context, QString *error) override
    {
        // The filter is applied to given figures here; the path below writes everyone that add()
        // received.
        if (m_given)
            return writeSiteDataFile(path(), m_given->of(context.filter), error);
        std::vector<qsizetype> repeats;
        for (const RepeatedRecord &r : context.folder.repeats)
            repeats.push_back(r.index);
        // The binary search for each entry below needs the indexes in order.
        std::sort(repeats.begin(), repeats.end());
        for (const CountedEntry &entry : m_entries) {
            if (std::binary_search(repeats.cbegin(), repeats.cend(), entry.index))
                continue;
            PersonFigures &person = m_people[entry.person];
            if (entry.form == session::NoForm) {
                ++person.noFormRecords;
                continue;
            }
            const auto form = std::size_t(entry.form);
            ++person.records[form];
            for (std::size_t c = 0; c < entry.scores.size(); ++c) {
                const int score = entry.scores[c];
                // Scores outside 1..13 add no rating, though the record itself has been counted. A
                // score of 13 goes to index 12.
                if (score >= 1 && score <= RatingCount)
                    ++person.ratings[form][c][std::size_t(score - 1)];
            }
        }
        m_entries.clear();
        SiteFigures figures;
        // The people are moved out and the entries dropped, so what was gathered can be written
        // only once.
        for (PersonFigures &person : m_people)
            figures.people.emplace(person.key, std::move(person));
        m_people.clear();
        return writeSiteDataFile(path(), figures, error);
    }

private:
    std::optional<SiteFigures> m_given;
    std::map<QString, std::size_t> m_index;
    std::vector<PersonFigures> m_people;
    std::vector<CountedEntry> m_entries;
};

} // namespace

// With figures the output writes those; with an empty optional it gathers its own from the records
// of the job.
std::unique_ptr<JobOutput> siteDataOutput(const QString &path, std::optional<SiteFigures> figures)
{
    return std::make_unique<SiteDataTable>(path, std::move(figures));
}

} // namespace korvel::summary
