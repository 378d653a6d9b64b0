/*
 * Builds the Excel workbook with libxlsxwriter: a summary sheet, the records on request, a team
 * sheet and, for a chosen person, a sheet with a radar chart. Records are packed into KeptRecord
 * and wait in memory, since writeBook writes the sheets one after another. Sheet wraps the
 * library's calls and remembers the first error and the column widths. writeBook fills a temporary
 * file, closes the book and only then puts the file in place of the target. Both writeWorkbook and
 * the job output end in writeBook; the job output can also be cancelled and report progress.
 */
#include "Workbook.h"

#include "Team.h"

#include "model/AtomicFile.h"
#include "session/AssessmentSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <functional>
#include <optional>

namespace korvel::summary {

namespace {

// A fixed author and date, so that the same folder gives the same workbook
// wherever it is written.
constexpr char Author[] = "KORVEL.360";
constexpr time_t CreatedAt = 946684800; // 2000-01-01 00:00 UTC

constexpr double NarrowestColumn = 6;
constexpr double WidestColumn = 60;

// The order is the column order of writeRecordsSheet: seven texts to match KeptTextCount, then the
// scores, then the repeat mark. A title added among the texts needs a text at the same place in
// keptRecord.
QStringList recordsTableHeader()
{
    QStringList header { QStringLiteral("Файл"), QStringLiteral("Дата"), QStringLiteral("Оцениваемый"),
        QStringLiteral("Должность оцениваемого"), QStringLiteral("Форма"), QStringLiteral("Оценивающий"),
        QStringLiteral("Должность оценивающего") };
    for (int c = 0; c < model::CompetencyCount; ++c)
        header << model::competencyTitle(c);
    header << QStringLiteral("Повтор");
    return header;
}

QStringList teamTableHeader()
{
    QStringList header { QStringLiteral("Оцениваемый"), QStringLiteral("Должность"),
        QStringLiteral("Записей") };
    for (int c = 0; c < model::CompetencyCount; ++c)
        header << model::competencyTitle(c);
    return header;
}

// A record as the records sheet needs it: its seven texts in one UTF-8 array.
struct KeptRecord
{
    QByteArray texts; // each ended by '\0'
    std::array<session::Score, model::CompetencyCount> scores {};
    // The key by which WorkbookFile::commit looks the record up among the folder's repeats.
    qsizetype index = 0;
    bool repeat = false;
};

constexpr int KeptTextCount = 7;

// Packs the texts in the order of the sheet's columns, since writeRecordsSheet tells them apart by
// position alone. An empty text still leaves its '\0', so those after it keep their columns: "a",
// "" and "b" are stored as a, \0, \0, b, \0. The assessor's two texts are left empty unless the
// assessor was read.
KeptRecord keptRecord(const RecordRow &row)
{
    const records::LoadedRecord &r = row.record;
    KeptRecord kept;
    const QString texts[KeptTextCount]
        = { row.relativePath, r.dateText, r.subjectName, r.subjectJob, session::formKindText(r.formKind),
              r.assessorRead ? r.assessorName : QString(), r.assessorRead ? r.assessorJob : QString() };
    for (const QString &text : texts) {
        kept.texts += text.toUtf8();
        kept.texts += '\0';
    }
    std::copy_n(r.scores.begin(), model::CompetencyCount, kept.scores.begin());
    kept.index = row.index;
    kept.repeat = row.repeat;
    return kept;
}

// Writes one sheet's cells in order (the workbook keeps little in memory and
// takes the rows one after another) and the widths that fit them.
class Sheet
{
public:
    Sheet(lxw_worksheet *sheet, int columns)
        : m_sheet(sheet)
        , m_widths(std::size_t(columns), NarrowestColumn)
    { }

    void text(lxw_row_t row, lxw_col_t column, const QString &value, lxw_format *format = nullptr)
    {
        if (value.isEmpty())
            return;
        const QByteArray utf8 = value.toUtf8();
        note(worksheet_write_string(m_sheet, row, column, utf8.constData(), format));
        fit(column, double(value.size()));
    }
    void text(lxw_row_t row, lxw_col_t column, const char *utf8, qsizetype characters)
    {
        if (!*utf8)
            return;
        note(worksheet_write_string(m_sheet, row, column, utf8, nullptr));
        fit(column, double(characters));
    }
    void number(lxw_row_t row, lxw_col_t column, double value, lxw_format *format = nullptr)
    {
        note(worksheet_write_number(m_sheet, row, column, value, format));
        // A formatted number shows one or two decimals while the cell keeps the full value, so its
        // width is a flat 6; fitting 3.33333 would widen the column for digits that are not
        // displayed.
        fit(column, format ? 6 : double(QString::number(value).size()));
    }
    void number(lxw_row_t row, lxw_col_t column, const std::optional<double> &value, lxw_format *format)
    {
        if (value)
            number(row, column, *value, format);
    }
    // Call before the data: the titles take row 0, and rows have to be written from the top down.
    // The freeze keeps the titles in sight while scrolling.
    void header(const QStringList &titles, lxw_format *bold)
    {
        for (qsizetype c = 0; c < titles.size(); ++c)
            text(0, lxw_col_t(c), titles[c], bold);
        worksheet_freeze_panes(m_sheet, 1, 0);
    }
    void autofilter(lxw_row_t lastRow)
    {
        note(worksheet_autofilter(m_sheet, 0, 0, lastRow, lxw_col_t(m_widths.size() - 1)));
    }
    // Call after the last cell, once the widths are final. Two characters are added as room, so
    // the narrowest column comes out at 8, and a text of 58 characters or more at 60.
    void setWidths()
    {
        for (std::size_t c = 0; c < m_widths.size(); ++c)
            note(worksheet_set_column(
                m_sheet, lxw_col_t(c), lxw_col_t(c), std::min(WidestColumn, m_widths[c] + 2), nullptr));
    }
    lxw_worksheet *handle() const { return m_sheet; }
    lxw_error error() const { return m_error; }

    // Keeps the first error, as later ones may merely follow from it. A sheet can therefore be
    // written without a check at each cell, and error() asked once at the end.
    void note(lxw_error e)
    {
        if (m_error == LXW_NO_ERROR)
            m_error = e;
    }

private:
    void fit(lxw_col_t column, double characters)
    {
        if (column < m_widths.size())
            m_widths[column] = std::max(m_widths[column], characters);
    }

    lxw_worksheet *m_sheet;
    std::vector<double> m_widths;
    lxw_error m_error = LXW_NO_ERROR;
};

// The formats belong to the workbook and are shared by its sheets; the pointers are valid until
// workbook_close.
struct Formats
{
    lxw_format *bold = nullptr;
    lxw_format *figure = nullptr; // one decimal shown, the full value kept
    lxw_format *hundredths = nullptr; // the agreement index: two decimals shown
};

// The rows and columns of summaryCsv (Csv.cpp, appendSummaryRows): a column
// added there is added here and to summaryTableHeader; the tool's tests
// compare the sheet with the table cell by cell.
lxw_error writeSummarySheet(lxw_workbook *book, const Formats &formats, std::span<const PersonSummary> people)
{
    const QStringList header = summaryTableHeader();
    Sheet sheet(workbook_add_worksheet(book, SummarySheetName.toUtf8().constData()), int(header.size()));
    sheet.header(header, formats.bold);
    lxw_row_t row = 0;
    for (const PersonSummary &person : people) {
        for (int g = 0; g < RaterGroupCount; ++g) {
            const GroupFigures &figures = person.groups[std::size_t(g)];
            if (!figures.shown())
                continue;
            for (int c = 0; c < model::CompetencyCount; ++c) {
                const CompetencyFigures &f = figures.competencies[std::size_t(c)];
                if (f.hidden)
                    continue;
                // Moves on only for a row that is really written, so skipped groups and
                // competencies leave no gaps. Once it has moved, the library takes no more cells
                // for the rows above.
                ++row;
                sheet.text(row, 0, person.subjectName);
                sheet.text(row, 1, person.subjectJob);
                sheet.text(row, 2, raterGroupName(RaterGroup(g)));
                sheet.number(row, 3, c + 1);
                sheet.text(row, 4, model::competencyTitle(c));
                sheet.number(row, 5, f.count);
                // An unrated competency keeps its row with a count of 0, but its mean, minimum and
                // maximum stay blank.
                if (f.count > 0) {
                    sheet.number(row, 6, f.mean, formats.figure);
                    sheet.number(row, 7, f.minimum);
                    sheet.number(row, 8, f.maximum);
                }
                if (f.hasSpread()) {
                    sheet.number(row, 9, f.standardDeviation(), formats.figure);
                    sheet.number(row, 10, f.agreement(), formats.hundredths);
                }
                // ratings is indexed from 0 while the titles count from 1: ratings[0] goes to
                // column 11, under the title for score 1.
                for (int score = 0; score < model::ScalePositionCount; ++score)
                    sheet.number(row, lxw_col_t(11 + score), double(f.ratings[std::size_t(score)]));
            }
        }
    }
    sheet.autofilter(row);
    sheet.setWidths();
    return sheet.error();
}

// The cancel and the progress of a workbook: the records sheet is what takes long.
struct Steps
{
    const std::atomic<bool> *cancel = nullptr;
    std::function<void(qsizetype done, qsizetype total)> progress;

    bool cancelled() const { return cancel && cancel->load(); }
};

lxw_error writeRecordsSheet(
    lxw_workbook *book, const Formats &formats, const std::vector<KeptRecord> &records, const Steps &steps)
{
    // Cancel and progress are looked at every 4096 records, beginning with the first: 10000
    // records give reports at 0, 4096 and 8192. The end of the sheet is not reported.
    constexpr qsizetype Step = 4096;
    const QStringList header = recordsTableHeader();
    Sheet sheet(workbook_add_worksheet(book, RecordsSheetName.toUtf8().constData()), int(header.size()));
    sheet.header(header, formats.bold);
    const QString yes = QStringLiteral("да");
    lxw_row_t row = 0;
    for (const KeptRecord &record : records) {
        if (row % Step == 0) {
            // Returning no error keeps a cancel from being taken for a failure; writeBook asks
            // steps again after closing the book.
            if (steps.cancelled())
                return LXW_NO_ERROR; // the caller sees the cancel
            if (steps.progress)
                steps.progress(qsizetype(row), qsizetype(records.size()));
        }
        ++row;
        const char *at = record.texts.constData();
        for (int t = 0; t < KeptTextCount; ++t) {
            const qsizetype length = qsizetype(qstrlen(at));
            sheet.text(row, lxw_col_t(t), at, QUtf8StringView(at, length).length());
            at += length + 1;
        }
        for (int c = 0; c < model::CompetencyCount; ++c) {
            // Empty where not rated: a spreadsheet's average would count a 0.
            if (const session::Score score = record.scores[std::size_t(c)]; score != 0)
                sheet.number(row, lxw_col_t(KeptTextCount + c), score);
        }
        if (record.repeat)
            sheet.text(row, lxw_col_t(KeptTextCount + model::CompetencyCount), yes);
    }
    sheet.autofilter(row);
    sheet.setWidths();
    return sheet.error();
}

// Takes its figures from teamSummary, as teamCsv does, so the sheet and the CSV table agree. A
// column changed here has to change there and in teamTableHeader too.
lxw_error writeTeamSheet(lxw_workbook *book, const Formats &formats, std::span<const PersonSummary> people)
{
    const TeamSummary team = teamSummary(people);
    const QStringList header = teamTableHeader();
    Sheet sheet(workbook_add_worksheet(book, TeamSheetName.toUtf8().constData()), int(header.size()));
    sheet.header(header, formats.bold);
    lxw_row_t row = 0;
    for (const TeamRow &person : team.rows) {
        ++row;
        sheet.text(row, 0, person.subjectName);
        sheet.text(row, 1, person.subjectJob);
        sheet.number(row, 2, person.recordCount);
        for (int c = 0; c < model::CompetencyCount; ++c)
            sheet.number(row, lxw_col_t(3 + c), person.means[std::size_t(c)], formats.figure);
    }
    // Done while row still points at the last person, so the colours compare people with each
    // other and leave out the two closing rows. For three people the range is rows 1 to 3, and the
    // closing rows are 4 and 5. Without people there is no range to colour.
    if (row > 0) {
        lxw_conditional_format scale = {};
        scale.type = LXW_CONDITIONAL_3_COLOR_SCALE;
        sheet.note(worksheet_conditional_format_range(
            sheet.handle(), 1, 3, row, lxw_col_t(3 + model::CompetencyCount - 1), &scale));
    }
    ++row;
    sheet.text(row, 0, QStringLiteral("Все оцениваемые"), formats.bold);
    sheet.number(row, 2, team.recordCount);
    for (int c = 0; c < model::CompetencyCount; ++c)
        sheet.number(row, lxw_col_t(3 + c), team.teamMeans[std::size_t(c)], formats.figure);
    ++row;
    sheet.text(row, 0, QStringLiteral("Число оцениваемых"), formats.bold);
    for (int c = 0; c < model::CompetencyCount; ++c)
        sheet.number(row, lxw_col_t(3 + c), team.peopleCounted[std::size_t(c)]);
    sheet.setWidths();
    return sheet.error();
}

// The person's shown groups, one column each beside the competencies, and
// the chart of those columns to the right of them.
lxw_error writeChartSheet(lxw_workbook *book, const Formats &formats, const PersonSummary &person)
{
    // The chart relies on this list: groups[i] fills column 1 + i, and series i reads that same
    // column. Groups that are not shown take no column.
    std::vector<int> groups;
    for (int g = 0; g < RaterGroupCount; ++g) {
        if (person.groups[std::size_t(g)].shown())
            groups.push_back(g);
    }
    QStringList header { QStringLiteral("Компетенция") };
    for (int g : groups)
        header << raterGroupName(RaterGroup(g));
    const QByteArray sheetName = ChartSheetName.toUtf8();
    Sheet sheet(workbook_add_worksheet(book, sheetName.constData()), int(header.size()));
    sheet.header(header, formats.bold);
    for (int c = 0; c < model::CompetencyCount; ++c) {
        const auto row = lxw_row_t(1 + c);
        sheet.text(row, 0, model::competencyTitle(c));
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const CompetencyFigures &f = person.groups[std::size_t(groups[i])].competencies[std::size_t(c)];
            // A missing mean is left blank, since a 0 would pull the line in towards the centre of
            // the radar.
            if (!f.hidden && f.count > 0)
                sheet.number(row, lxw_col_t(1 + i), f.mean, formats.figure);
        }
    }
    sheet.setWidths();

    lxw_chart *chart = workbook_add_chart(book, LXW_CHART_RADAR);
    if (!chart)
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    const QByteArray title
        = (person.subjectJob.isEmpty() ? person.subjectName
                                       : person.subjectName + QStringLiteral(", ") + person.subjectJob)
              .toUtf8();
    chart_title_set_name(chart, title.constData());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        lxw_chart_series *series = chart_add_series(chart, nullptr, nullptr);
        if (!series)
            return LXW_ERROR_MEMORY_MALLOC_FAILED;
        // Rows 1 to CompetencyCount, both included; row 0 holds the titles, from which the series
        // takes its name. The series refer to cells, so a figure edited in Excel redraws the
        // chart.
        chart_series_set_categories(series, sheetName.constData(), 1, 0, model::CompetencyCount, 0);
        chart_series_set_values(
            series, sheetName.constData(), 1, lxw_col_t(1 + i), model::CompetencyCount, lxw_col_t(1 + i));
        chart_series_set_name_range(series, sheetName.constData(), 0, lxw_col_t(1 + i));
    }
    lxw_chart_options place = {};
    place.x_scale = 1.6;
    place.y_scale = 1.8;
    // Leaves one blank column beside the table: with two groups the table takes columns 0 to 2 and
    // the chart starts at 4.
    sheet.note(worksheet_insert_chart_opt(sheet.handle(), 0, lxw_col_t(header.size() + 1), chart, &place));
    return sheet.error();
}

// Why the workbook could not be written, in the words of the rest of the program.
QString workbookFailure(lxw_error error, int systemError)
{
    // systemError is used for the file codes alone, where it can name the cause, such as a full
    // disk. It may be 0, and then a general text stands in.
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("не хватило памяти");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        if (systemError != 0)
            return qt_error_string(systemError);
        return QStringLiteral("ошибка записи книги Excel");
    default:
        return QStringLiteral("книга Excel не собрана (%1)").arg(QString::fromUtf8(lxw_strerror(error)));
    }
}

// True means that commitWrittenFile has taken the finished file to path. A null chartPerson leaves
// out the chart sheet; withRecords without any records still gives that sheet with its titles.
bool writeBook(const QString &path, std::span<const PersonSummary> people,
    const std::vector<KeptRecord> &records, bool withRecords, const PersonSummary *chartPerson,
    QString *error, const Steps &steps = {})
{
    const auto failed = [&](const QString &reason) {
        if (error)
            *error = model::writeFailureMessage(path, reason);
        return false;
    };
    QString reason;
    // Until the commit the book goes to this file and not to path, so a failure on the way leaves
    // an earlier workbook there as it was. From here to the commit, each failing way out has to
    // remove the temporary file.
    const QString temporary = model::claimTemporaryBeside(path, &reason);
    if (temporary.isEmpty())
        return failed(reason);
    const QByteArray fileName = model::narrowFileName(temporary);
    // The library's own temporary files beside the workbook, on its disk.
    QByteArray folder = model::narrowFileName(QFileInfo(temporary).absolutePath());
    lxw_workbook_options options = {};
    // The library then holds one row at a time and moves finished rows to temporary files, which
    // is why each sheet has to be written from the top down.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = folder.data();
    lxw_workbook *book = workbook_new_opt(fileName.constData(), &options);
    if (!book) {
        QFile::remove(temporary);
        return failed(QStringLiteral("не хватило памяти"));
    }
    lxw_doc_properties properties = {};
    QByteArray author(Author);
    properties.author = author.data();
    properties.created = CreatedAt;
    lxw_error result = workbook_set_properties(book, &properties);

    Formats formats;
    formats.bold = workbook_add_format(book);
    format_set_bold(formats.bold);
    formats.figure = workbook_add_format(book);
    format_set_num_format(formats.figure, "0.0");
    formats.hundredths = workbook_add_format(book);
    format_set_num_format(formats.hundredths, "0.00");

    // A failed sheet does not end the function, since the book must reach workbook_close to be
    // freed; the first error is kept and looked at afterwards.
    const auto keep = [&result](lxw_error e) {
        if (result == LXW_NO_ERROR)
            result = e;
    };
    keep(writeSummarySheet(book, formats, people));
    if (withRecords)
        keep(writeRecordsSheet(book, formats, records, steps));
    keep(writeTeamSheet(book, formats, people));
    if (chartPerson)
        keep(writeChartSheet(book, formats, *chartPerson));
    // Cleared so that a leftover from an earlier call is not taken for the cause, and read right
    // after the close, before other calls can change it.
    errno = 0;
    const lxw_error closed = workbook_close(book); // frees the book in any case
    const int systemError = errno;
    keep(closed);
    // Closed all the same, which frees its temporary files: the sheets stopped short.
    if (steps.cancelled()) {
        // Also reached when the cancel came after the records sheet was complete: the book is
        // dropped all the same. A cancel that comes after this check no longer stops the commit.
        QFile::remove(temporary);
        return false; // *error left as it was
    }
    if (result != LXW_NO_ERROR) {
        QFile::remove(temporary);
        return failed(workbookFailure(result, systemError));
    }
    if (!model::commitWrittenFile(temporary, path, &reason))
        return failed(reason);
    return true;
}

// Null for an empty name or when nobody matches, and the book then has no chart sheet. The first
// match in the people's order wins. The pointer leads into people and is valid only as long as
// they are.
const PersonSummary *findPerson(std::span<const PersonSummary> people, const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    const PersonFilter filter(name);
    const auto found = std::find_if(people.begin(), people.end(),
        [&filter](const PersonSummary &p) { return filter.matches(p.subjectName); });
    return found == people.end() ? nullptr : &*found;
}

// Gathers the packed records through add and leaves the writing to commit, where the people and
// the list of repeats are at hand. open only asks whether the path can be written; the file itself
// is made in commit.
class WorkbookFile final : public JobOutput
{
public:
    WorkbookFile(const QString &path, const QString &chartPerson, bool withRecords)
        : JobOutput(WorkbookOutput, path)
        , m_chartPerson(chartPerson)
        , m_withRecords(withRecords)
    { }
    bool open(QString *error) override
    {
        if (const QString problem = model::writeProblem(path()); !problem.isEmpty()) {
            *error = model::writeFailureMessage(path(), problem);
            return false;
        }
        return true;
    }
    bool wantsRecords() const override { return m_withRecords; }
    void add(const RecordRow &row) override { m_records.push_back(keptRecord(row)); }
    bool commit(const JobContext &context, QString *error) override
    {
        // A record counts as a repeat when its row said so or when the folder's list names its
        // index. The indexes are sorted because binary_search needs it, which spares a pass over
        // the list for each record. Repeats 7 and 2 become 2, 7, and the kept records with those
        // indexes are marked.
        std::vector<qsizetype> repeated;
        repeated.reserve(context.folder.repeats.size());
        for (const RepeatedRecord &r : context.folder.repeats)
            repeated.push_back(r.index);
        std::sort(repeated.begin(), repeated.end());
        for (KeptRecord &record : m_records)
            record.repeat
                = record.repeat || std::binary_search(repeated.begin(), repeated.end(), record.index);
        return writeBook(path(), context.folder.people, m_records, m_withRecords,
            findPerson(context.folder.people, m_chartPerson), error, { context.cancel, context.progress });
    }

private:
    QString m_chartPerson;
    bool m_withRecords;
    std::vector<KeptRecord> m_records;
};

} // namespace

// Eleven fixed titles, columns 0 to 10, then one per scale position; writeSummarySheet places its
// cells by these numbers.
QStringList summaryTableHeader()
{
    QStringList header { QStringLiteral("Оцениваемый"), QStringLiteral("Должность"), QStringLiteral("Группа"),
        QStringLiteral("Номер компетенции"), QStringLiteral("Компетенция"), QStringLiteral("Число оценок"),
        QStringLiteral("Среднее"), QStringLiteral("Минимум"), QStringLiteral("Максимум"),
        QStringLiteral("Стандартное отклонение"), QStringLiteral("Согласие rwg") };
    for (int score = 1; score <= model::ScalePositionCount; ++score)
        header << QStringLiteral("Оценок %1").arg(score);
    return header;
}

bool writeWorkbook(const QString &path, const WorkbookContent &content, QString *error)
{
    std::vector<KeptRecord> records;
    records.reserve(content.records.size());
    for (const RecordRow &row : content.records)
        records.push_back(keptRecord(row));
    // The records sheet is always part of the book here, and its repeat marks are those the rows
    // came with, as there is no list of repeats to add to them. No Steps are passed, so the
    // writing runs to its end without reports.
    return writeBook(path, content.people, records, true, content.chartPerson, error);
}

std::unique_ptr<JobOutput> workbookOutput(const QString &path, const QString &chartPerson, bool withRecords)
{
    return std::make_unique<WorkbookFile>(path, chartPerson, withRecords);
}

} // namespace korvel::summary
