/*
 * Reads a plan of expected assessments from CSV, tallies the assessments received and writes a
 * table that sets one against the other. readPlanFile hands the bytes to parsePlan, which splits
 * them with RowReader and turns each row into an entry or a problem with its line.
 * progressTableOutput takes the finished plan; its add feeds records to an AssessorTally, and
 * commit, which must come after the last of them, has planProgress compare the two. Both sides
 * match people by personKey and assessors by folded name, so they must build these alike.
 */
#include "Plan.h"

#include "Csv.h"

#include "model/VisibleText.h"
#include "session/AssessmentSession.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace korvel::summary {

namespace {

constexpr QByteArrayView ByteOrderMark = "\xEF\xBB\xBF";

// The fields are still bytes: splitting comes before decoding, so that bad encoding costs a row
// and not the file. That works since quotes, separators and line ends are ASCII, which never
// occurs inside a longer UTF-8 sequence. When error is set, fields is empty.
struct RawRow
{
    int line = 0;
    std::vector<QByteArray> fields;
    QString error;
};

// Splits the text into rows of fields. A row with a fault is kept with its
// error, and reading goes on at the next line, so that one stray quote costs
// one row and not the rest of the file.
class RowReader
{
public:
    RowReader(QByteArrayView text, char separator)
        : m_text(text)
        , m_separator(separator)
    { }

    // Ask this before next(): at the end, next() would still give a row with one empty field. A
    // line end that closes the text leaves no such row behind.
    bool atEnd() const { return m_at >= m_text.size(); }

    RawRow next()
    {
        RawRow row;
        // The row's first line, counted from 1. A quoted field may run over several lines, and
        // m_line is further on by the time the row is done.
        row.line = m_line;
        const qsizetype start = m_at;
        const int startLine = m_line;
        for (;;) {
            QByteArray field;
            // A quote opens a quoted field only as the field's first character; in a"b it is plain
            // text.
            if (m_at < m_text.size() && m_text[m_at] == '"') {
                if (!quoted(field)) {
                    // Unclosed: the row's first line is lost, the lines after are read anew.
                    m_at = start;
                    m_line = startLine;
                    skipLine();
                    row.fields.clear();
                    row.error = QStringLiteral("кавычка не закрыта");
                    return row;
                }
                // The quotes did close, so the row ends on this line and only the rest of it is
                // skipped; there is no going back to the start as above.
                if (m_at < m_text.size() && m_text[m_at] != m_separator && !atLineEnd()) {
                    skipLine();
                    row.fields.clear();
                    row.error = QStringLiteral("после закрывающей кавычки текст до разделителя");
                    return row;
                }
            } else {
                while (m_at < m_text.size() && m_text[m_at] != m_separator && !atLineEnd())
                    field.append(m_text[m_at++]);
            }
            row.fields.push_back(std::move(field));
            if (m_at < m_text.size() && m_text[m_at] == m_separator) {
                // The loop goes round even when the text ends here, so that "a;" gives two fields,
                // the second one empty.
                ++m_at;
                continue;
            }
            lineEnd();
            return row;
        }
    }

private:
    // Reads the current character, so m_at must be inside the text; the callers test that first.
    bool atLineEnd() const { return m_text[m_at] == '\r' || m_text[m_at] == '\n'; }

    // At the end or a line end: goes past it.
    void lineEnd()
    {
        if (m_at >= m_text.size())
            return;
        // CR LF, a lone CR and a lone LF each end one line; the pair must not count as two, or the
        // line numbers in the problems would drift.
        if (m_text[m_at] == '\r' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '\n')
            ++m_at;
        ++m_at;
        ++m_line;
    }

    void skipLine()
    {
        while (m_at < m_text.size() && !atLineEnd())
            ++m_at;
        lineEnd();
    }

    // From the opening quote to past the closing one; false when none closes it.
    bool quoted(QByteArray &field)
    {
        ++m_at;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == '"') {
                // A doubled quote stands for one: "a""b" gives a"b. Only a single quote closes the
                // field.
                if (m_at + 1 < m_text.size() && m_text[m_at + 1] == '"') {
                    field.append('"');
                    m_at += 2;
                    continue;
                }
                ++m_at;
                return true;
            }
            // The CR of a CR LF pair is not counted, its LF is: one line for the pair. The
            // characters themselves stay in the field.
            if (c == '\n' || (c == '\r' && !(m_at + 1 < m_text.size() && m_text[m_at + 1] == '\n')))
                ++m_line;
            field.append(c);
            ++m_at;
        }
        return false;
    }

    QByteArrayView m_text;
    char m_separator;
    qsizetype m_at = 0;
    int m_line = 1;
};

// The header line's choice: the one of the two it holds more of, outside quotes.
char separatorOf(QByteArrayView text)
{
    // A comma in a quoted title does not count: "A, B";C;D has two semicolons and no comma. On a
    // tie, as with a single column, the comma is taken.
    int commas = 0;
    int semicolons = 0;
    bool inQuotes = false;
    for (const char c : text) {
        if (c == '"')
            inQuotes = !inQuotes;
        else if (!inQuotes && (c == '\r' || c == '\n'))
            break;
        else if (!inQuotes && c == ',')
            ++commas;
        else if (!inQuotes && c == ';')
            ++semicolons;
    }
    return semicolons > commas ? ';' : ',';
}

std::optional<QString> decoded(const QByteArray &bytes)
{
    // Stateless, so that a character cut off at the field's end is an error and not kept back for
    // more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString quotedText(const QString &text)
{
    return QStringLiteral("«%1»").arg(model::visibleControls(text));
}

// Also the index into columnTitles() and into parsePlan's columns, so the titles must stand in
// this order.
enum Column { SubjectColumn, JobColumn, FormColumn, AssessorColumn, ColumnCount };

const std::array<QString, ColumnCount> &columnTitles()
{
    static const std::array<QString, ColumnCount> titles { QStringLiteral("Оцениваемый"),
        QStringLiteral("Должность"), QStringLiteral("Форма"), QStringLiteral("Оценивающий") };
    return titles;
}

// The place in formKindTexts is the form's number. Both sides are folded, so spellings that fold
// alike are the same form.
int formOfText(const QString &text)
{
    const QString folded = foldedName(text);
    for (int kind = 0; kind < session::FormKindCount; ++kind) {
        if (foldedName(session::formKindTexts[std::size_t(kind)]) == folded)
            return kind;
    }
    return session::NoForm;
}

// Made from the table formOfText searches, so the message lists exactly the accepted forms.
QString formList()
{
    QStringList texts;
    for (QStringView text : session::formKindTexts)
        texts << QStringLiteral("«%1»").arg(text);
    return texts.join(QStringLiteral(", "));
}

} // namespace

// Each row ends as an entry, as one problem or, when blank, as nothing. The first row that is
// neither faulty nor blank is the header; without its needed columns the rest is not read.
Plan parsePlan(QByteArrayView bytes)
{
    Plan plan;
    // Left in place, the mark would stick to the first title, and that column would not be found.
    if (bytes.startsWith(ByteOrderMark))
        bytes = bytes.sliced(ByteOrderMark.size());
    RowReader reader(bytes, separatorOf(bytes));
    std::array<int, ColumnCount> columns;
    // -1 marks a column the header lacks.
    columns.fill(-1);
    bool headerRead = false;
    qsizetype headerWidth = 0;
    while (!reader.atEnd()) {
        const RawRow raw = reader.next();
        const auto problem = [&](const QString &reason) { plan.problems.push_back({ raw.line, reason }); };
        if (!raw.error.isEmpty()) {
            problem(raw.error);
            continue;
        }
        QStringList fields;
        bool utf8 = true;
        for (const QByteArray &field : raw.fields) {
            const std::optional<QString> text = decoded(field);
            utf8 = utf8 && text.has_value();
            // simplified() trims the text and makes one space of each run of white space, so a
            // line break inside a quoted name does not make it another name.
            fields << (text ? text->simplified() : QString());
        }
        if (!utf8) {
            problem(QStringLiteral("текст не в кодировке UTF-8 (сохраните план как CSV UTF-8)"));
            // Before the header is known, no title can be matched, so the plan is given up; later
            // on only the row is lost.
            if (!headerRead)
                return plan;
            continue;
        }
        // This also passes over rows of bare separators, such as ";;;", before the header as well
        // as after it.
        if (std::all_of(fields.begin(), fields.end(), [](const QString &f) { return f.isEmpty(); }))
            continue;
        if (!headerRead) {
            headerRead = true;
            headerWidth = fields.size();
            for (int c = 0; c < ColumnCount; ++c) {
                // The search stops at the first match, so of two columns with the same title the
                // left one counts.
                for (qsizetype i = 0; i < fields.size() && columns[std::size_t(c)] < 0; ++i) {
                    if (foldedName(fields[i]) == foldedName(columnTitles()[std::size_t(c)]))
                        columns[std::size_t(c)] = int(i);
                }
            }
            QStringList missing;
            // The job column may be missing: the job then reads as empty, and planProgress matches
            // the person by name alone.
            for (int c : { SubjectColumn, FormColumn, AssessorColumn }) {
                if (columns[std::size_t(c)] < 0)
                    missing << QStringLiteral("«%1»").arg(columnTitles()[std::size_t(c)]);
            }
            if (!missing.isEmpty()) {
                problem(QStringLiteral("в строке заголовка нет столбцов %1; план не прочитан")
                            .arg(missing.join(QStringLiteral(", "))));
                return plan;
            }
            continue;
        }
        // Empty fields past the header's width are let through. Under 4 columns, "a;b;c;d;;" has 6
        // fields and passes, while "a;b;c;d;e" is a problem, 5 instead of 4.
        for (qsizetype i = headerWidth; i < fields.size(); ++i) {
            if (!fields[i].isEmpty()) {
                problem(QStringLiteral("полей больше, чем столбцов в заголовке: %1 вместо %2")
                            .arg(fields.size())
                            .arg(headerWidth));
                break;
            }
        }
        // Tells whether the loop above has just reported this row. No two rows start on the same
        // line, so an earlier row's problem cannot match.
        if (!plan.problems.empty() && plan.problems.back().line == raw.line)
            continue;
        const auto field = [&](Column c) {
            const int i = columns[std::size_t(c)];
            // A row shorter than the header reads as empty in the fields it lacks; the checks
            // below then decide whether that is a fault.
            return i >= 0 && i < fields.size() ? fields[i] : QString();
        };
        PlanEntry entry;
        entry.line = raw.line;
        entry.subjectName = field(SubjectColumn);
        entry.subjectJob = field(JobColumn);
        entry.assessorName = field(AssessorColumn);
        const QString form = field(FormColumn);
        entry.formKind = formOfText(form);
        // Only the first fault is reported. The form must be known before the assessor is checked,
        // because the form decides whether one is needed.
        if (entry.subjectName.isEmpty()) {
            problem(QStringLiteral("не указан оцениваемый"));
        } else if (form.isEmpty()) {
            problem(QStringLiteral("не указана форма"));
        } else if (entry.formKind == session::NoForm) {
            problem(QStringLiteral("форма %1 не из пяти: %2").arg(quotedText(form), formList()));
        } else if (session::hasAssessor(entry.formKind) && entry.assessorName.isEmpty()) {
            // A self-assessment may name the person as their own assessor; anyone else there is a
            // problem.
            problem(QStringLiteral("не указан оценивающий"));
        } else if (!session::hasAssessor(entry.formKind) && !entry.assessorName.isEmpty()
            && foldedName(entry.assessorName) != foldedName(entry.subjectName)) {
            problem(QStringLiteral("у самооценки оценивающего нет, а указан %1")
                        .arg(quotedText(entry.assessorName)));
        } else {
            // The tally keeps self-assessments under an empty assessor too. A name left here would
            // show the form as both missing and extra.
            if (!session::hasAssessor(entry.formKind))
                entry.assessorName.clear();
            plan.entries.push_back(std::move(entry));
        }
    }
    // No header and no problem means that the text was empty or held nothing but blank rows.
    if (!headerRead && plan.problems.empty())
        plan.problems.push_back({ 1, QStringLiteral("нет строки заголовка") });
    return plan;
}

// False means that the file could not be read, and then *plan is untouched. Faulty rows still give
// true and are found in plan->problems. error may be null, plan may not.
bool readPlanFile(const QString &path, Plan *plan, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Не удалось прочитать план %1: %2")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll() gives back what it got even when reading fails, so the failure shows only in
    // error().
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Не удалось прочитать план %1: %2")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    *plan = parsePlan(bytes);
    return true;
}

QString planProblemText(const PlanProblem &problem)
{
    // The reason goes in last: it may quote text from the plan, and a "%1" in that text must not
    // be taken for a place to fill.
    return QStringLiteral("строка %1: %2").arg(problem.line).arg(problem.reason);
}

// Keeps one Person for each key and, for each form, one entry for each folded assessor name. A
// second record from the same assessor on the same form changes nothing, and the first spelling
// stays.
void AssessorTally::add(const records::LoadedRecord &record)
{
    if (!session::isFormKind(record.formKind))
        return;
    const PersonSpelling spelling = PersonSpelling::of(record);
    auto found = m_index.constFind(spelling.key);
    qsizetype place = 0;
    if (found == m_index.cend()) {
        // m_people and m_seen run in step, and m_index holds the place in both. Places stay right
        // when the vectors grow, which pointers would not.
        place = qsizetype(m_people.size());
        m_index.insert(spelling.key, place);
        Person person;
        person.key = spelling.key;
        person.nameKey = personKey(spelling.name, {});
        person.name = spelling.name;
        person.job = spelling.job;
        m_people.push_back(std::move(person));
        m_seen.emplace_back();
    } else {
        place = *found;
    }
    const std::size_t form = std::size_t(record.formKind);
    // The self-assessment's assessor is the person.
    const QString name = session::hasAssessor(record.formKind) ? record.assessorName.simplified() : QString();
    // Records without an assessor's name fold alike, so for one person and form they count once
    // together.
    const QString folded = foldedName(name);
    QHash<QString, qsizetype> &seen = m_seen[std::size_t(place)][form];
    if (seen.contains(folded))
        return;
    std::vector<Assessor> &assessors = m_people[std::size_t(place)].forms[form];
    // The size before the push is the place the new assessor gets, so this line must come first.
    seen.insert(folded, qsizetype(assessors.size()));
    assessors.push_back({ folded, name });
}

namespace {

// The rows of the plan that share a person, put together; forms holds the expected assessors by
// form number.
struct PlannedPerson
{
    QString key;
    QString nameKey;
    QString name;
    QString job;
    std::array<std::vector<AssessorTally::Assessor>, session::FormKindCount> forms {};
};

// Compares folded names and keeps the first spelling. The search is linear.
void addOnce(std::vector<AssessorTally::Assessor> &list, const AssessorTally::Assessor &assessor)
{
    if (std::none_of(list.begin(), list.end(),
            [&](const AssessorTally::Assessor &a) { return a.folded == assessor.folded; }))
        list.push_back(assessor);
}

QString shownName(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("(без имени)") : name;
}

// Makes one row for each form with something expected or received. If A and B are expected and B
// and C came, both counts are 2, A is missing and C is extra: equal counts alone do not mean the
// plan is met.
void addRows(std::vector<ProgressRow> &rows, const QString &name, const QString &job, bool planned,
    const std::array<std::vector<AssessorTally::Assessor>, session::FormKindCount> &expected,
    const std::array<std::vector<AssessorTally::Assessor>, session::FormKindCount> &found, int minimumRaters)
{
    for (int form = 0; form < session::FormKindCount; ++form) {
        const auto &want = expected[std::size_t(form)];
        const auto &got = found[std::size_t(form)];
        if (want.empty() && got.empty())
            continue;
        ProgressRow row;
        row.subjectName = name;
        row.subjectJob = job;
        row.group = RaterGroup(form);
        row.planned = planned;
        row.expected = int(want.size());
        row.received = int(got.size());
        const auto has = [](const std::vector<AssessorTally::Assessor> &list, const QString &folded) {
            return std::any_of(list.begin(), list.end(),
                [&](const AssessorTally::Assessor &a) { return a.folded == folded; });
        };
        for (const AssessorTally::Assessor &a : want) {
            // A self-assessment's assessor is empty in both lists, so the person's own name is
            // shown instead.
            if (!has(got, a.folded))
                row.missing << (session::hasAssessor(form) ? shownName(a.spelling) : name);
        }
        for (const AssessorTally::Assessor &a : got) {
            if (!has(want, a.folded))
                row.extra << (session::hasAssessor(form) ? shownName(a.spelling) : name);
        }
        // The forms before Subordinates are never marked. From there on, with a minimum of 3, two
        // received mark the row and three do not; what the plan expects plays no part.
        row.willBeHidden = form >= int(RaterGroup::Subordinates) && row.received < minimumRaters;
        rows.push_back(std::move(row));
    }
}

} // namespace

// Merges the plan's rows by person, gives each person of the records to a planned one or to
// nobody, then compares form by form. Planned people come first, in the order the plan first names
// them.
std::vector<ProgressRow> planProgress(const Plan &plan, const AssessorTally &tally, int minimumRaters)
{
    std::vector<PlannedPerson> planned;
    QHash<QString, qsizetype> plannedIndex;
    for (const PlanEntry &entry : plan.entries) {
        const QString key = personKey(entry.subjectName, entry.subjectJob);
        auto found = plannedIndex.constFind(key);
        if (found == plannedIndex.cend()) {
            found = plannedIndex.insert(key, qsizetype(planned.size()));
            planned.push_back(
                { key, personKey(entry.subjectName, {}), entry.subjectName, entry.subjectJob, {} });
        }
        // The same assessor planned twice for one person and form is expected once.
        addOnce(planned[std::size_t(*found)].forms[std::size_t(entry.formKind)],
            { foldedName(entry.assessorName), entry.assessorName });
    }

    // Which planned person takes each person of the records: the one of the
    // same name and job, else the one of the same name without a job.
    QHash<QString, qsizetype> jobless; // name key -> planned person without a job
    for (qsizetype i = 0; i < qsizetype(planned.size()); ++i) {
        if (planned[std::size_t(i)].job.isEmpty())
            jobless.insert(planned[std::size_t(i)].nameKey, i);
    }
    // Runs in step with planned: what the records brought for each planned person.
    std::vector<std::array<std::vector<AssessorTally::Assessor>, session::FormKindCount>> taken(
        planned.size());
    std::vector<const AssessorTally::Person *> unplanned;
    for (const AssessorTally::Person &person : tally.people()) {
        // The exact key goes first. If the plan has a person both without a job and as an
        // engineer, the engineer's records go to the second entry and those under another job to
        // the first. A planned job that differs from the record's is no match.
        const qsizetype owner = plannedIndex.value(person.key, jobless.value(person.nameKey, -1));
        if (owner < 0) {
            unplanned.push_back(&person);
            continue;
        }
        for (int form = 0; form < session::FormKindCount; ++form) {
            // Several people of the records may fall to one planned person without a job; an
            // assessor they share is then counted once.
            for (const AssessorTally::Assessor &a : person.forms[std::size_t(form)])
                addOnce(taken[std::size_t(owner)][std::size_t(form)], a);
        }
    }

    std::vector<ProgressRow> rows;
    for (std::size_t i = 0; i < planned.size(); ++i)
        addRows(rows, planned[i].name, planned[i].job, true, planned[i].forms, taken[i], minimumRaters);
    // The tally holds people in the order their records came, which need not be the same each
    // time; sorting by key makes the table independent of it.
    std::sort(unplanned.begin(), unplanned.end(),
        [](const AssessorTally::Person *a, const AssessorTally::Person *b) { return a->key < b->key; });
    // Nothing was expected of these people, so all they received is shown as extra.
    const std::array<std::vector<AssessorTally::Assessor>, session::FormKindCount> none {};
    for (const AssessorTally::Person *person : unplanned)
        addRows(rows, person->name, person->job, false, none, person->forms, minimumRaters);
    return rows;
}

QByteArray progressCsv(const std::vector<ProgressRow> &rows)
{
    QByteArray out = csvByteOrderMark()
        + csvLine({ QStringLiteral("Оцениваемый"), QStringLiteral("Группа"), QStringLiteral("Ожидается"),
            QStringLiteral("Получено"), QStringLiteral("Не получено от"), QStringLiteral("Лишние"),
            QStringLiteral("Будет скрыта") });
    for (const ProgressRow &row : rows) {
        out += csvLine({ row.subjectName, raterGroupName(row.group), QString::number(row.expected),
            QString::number(row.received), row.missing.join(QStringLiteral("; ")),
            row.extra.join(QStringLiteral("; ")), row.willBeHidden ? QStringLiteral("да") : QString() });
    }
    return out;
}

bool writeProgressCsv(const QString &path, const std::vector<ProgressRow> &rows, QString *error)
{
    return writeCsvBytes(path, progressCsv(rows), error);
}

namespace {

// Only collects while the records pass; the comparison waits for commit, since a form is missing
// only once all the records have been seen.
class ProgressTable final : public JobOutput
{
public:
    ProgressTable(const QString &path, Plan plan)
        : JobOutput(QStringLiteral("progress-csv"), path)
        , m_plan(std::move(plan))
    { }
    bool wantsRecords() const override { return true; }
    void add(const RecordRow &row) override { m_assessors.add(row.record); }
    bool commit(const JobContext &context, QString *error) override
    {
        std::vector<ProgressRow> rows = planProgress(m_plan, m_assessors, context.options.minimumRaters);
        // Filtered after the comparison, so the filter decides which rows are shown and has no say
        // in who is matched with whom.
        std::erase_if(
            rows, [&context](const ProgressRow &row) { return !context.filter.matches(row.subjectName); });
        return writeProgressCsv(path(), rows, error);
    }

private:
    Plan m_plan;
    AssessorTally m_assessors;
};

} // namespace

std::unique_ptr<JobOutput> progressTableOutput(const QString &path, Plan plan)
{
    return std::make_unique<ProgressTable>(path, std::move(plan));
}

} // namespace korvel::summary
