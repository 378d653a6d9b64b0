/*
 * Turns records and person summaries into comma-separated tables and writes them to disk through
 * an atomic writer. Text cells pass through csvField, which guards and quotes them, while numbers
 * are appended by std::to_chars without that step. The header builders and the row builders list
 * their columns separately, so a column added or moved in one must be added or moved in the other.
 * RecordsCsvWriter needs open, then add for each row, then commit, because a row's last field is
 * settled only at the commit. writeSummaryCsv formats people on several threads while one more
 * thread writes the blocks made before.
 */
#include "Csv.h"
#include "Parallel.h"

#include "model/AtomicFile.h"
#include "session/AssessmentSession.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <array>
#include <charconv>
#include <thread>
#include <vector>

namespace korvel::summary {

namespace {

constexpr QByteArrayView ByteOrderMark = "\xEF\xBB\xBF";
constexpr QByteArrayView LineEnd = "\r\n";

// A spreadsheet runs a cell that begins with one of these as a formula; tab
// and CR lead one in as well once the cell is trimmed.
bool startsLikeFormula(QStringView text)
{
    // front() must not be called on an empty view, and an empty cell has nothing to guard.
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

bool needsQuotes(QStringView text)
{
    for (QChar c : text) {
        // These four are the characters that would end or split an unquoted field. Blanks, tabs
        // and semicolons stay unquoted.
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

// The comma goes before the field, not after it, so a line never ends in a stray one. Pass first =
// true for the field that opens the line.
void appendField(QByteArray &line, QStringView text, bool first = false)
{
    if (!first)
        line.append(',');
    line.append(csvField(text));
}

// Never looks at the locale; a double comes as the shortest text that reads
// back as the same number.
template <typename Number> void appendNumber(QByteArray &out, Number value)
{
    // Room enough for the longest shortest-form double, 24 characters as in
    // -2.2250738585072014e-308. to_chars writes no terminating zero, so the length has to come
    // from r.ptr.
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr - text);
}

// The competency's name without the blank that aligns 1..9 in the catalogue.

} // namespace

// The apostrophe is put in front before the test for quotes, so it ends up inside them. The text
// =A1,"x" becomes '=A1,"x" and leaves as "'=A1,""x""".
QByteArray csvField(QStringView text)
{
    QString field;
    if (startsLikeFormula(text))
        field = QLatin1Char('\'') + text.toString();
    else
        field = text.toString();
    if (!needsQuotes(field))
        return field.toUtf8();
    // Inner quotes are doubled before the outer pair is added; the other way round the outer pair
    // would be doubled too.
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + field.toUtf8() + '"';
}

QByteArray csvByteOrderMark()
{
    return ByteOrderMark.toByteArray();
}

// An empty list still gives a line, made of CR LF alone.
QByteArray csvLine(const QStringList &fields)
{
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i)
        appendField(line, fields[i], i == 0);
    line.append(LineEnd);
    return line;
}

QString csvNumber(double value)
{
    QByteArray text;
    appendNumber(text, value);
    // to_chars writes only ASCII, so Latin-1 loses nothing.
    return QString::fromLatin1(text);
}

bool writeCsvBytes(const QString &path, QByteArrayView bytes, QString *error)
{
    model::AtomicFileWriter writer(path);
    // The chain stops at the first step that fails, so commit is never reached after a short write
    // and errorString() is asked right after the failing step.
    if (writer.open() && writer.write(bytes) && writer.commit())
        return true;
    if (error)
        *error = model::writeFailureMessage(path, writer.errorString());
    return false;
}

// The titles stand in the order in which appendRecordFields and repeatEnd write the cells: seven
// texts, one column for each competency, then the repeat mark.
QByteArray recordsCsvHeader()
{
    QByteArray line = ByteOrderMark.toByteArray();
    // The first title follows the byte order mark directly; appendField with its default would put
    // a comma between them and so an empty first column.
    line.append(csvField(u"Файл"));
    for (QStringView title : { u"Дата", u"Оцениваемый", u"Должность оцениваемого", u"Форма", u"Оценивающий",
             u"Должность оценивающего" })
        appendField(line, title);
    for (int c = 0; c < model::CompetencyCount; ++c)
        appendField(line, model::competencyTitle(c));
    appendField(line, u"Повтор");
    line.append(LineEnd);
    return line;
}

namespace {

// The last field and the line end of a records row.
QByteArrayView repeatEnd(bool repeat)
{
    // Both endings are built once and live as long as the program, which is why a view of them can
    // be returned. A row that is no repeat still gets its comma, so the last column exists and is
    // empty.
    static const QByteArray yes = ',' + csvField(u"да") + LineEnd.toByteArray();
    static const QByteArray no = ',' + LineEnd.toByteArray();
    return repeat ? yes : no;
}

// Every field of a records row but the last.
void appendRecordFields(QByteArray &line, const RecordRow &row)
{
    const records::LoadedRecord &r = row.record;
    appendField(line, row.relativePath, true);
    appendField(line, r.dateText);
    appendField(line, r.subjectName);
    appendField(line, r.subjectJob);
    appendField(line, session::formKindText(r.formKind));
    // An assessor that was not read leaves two empty cells, not missing ones, so the scores after
    // them keep their columns.
    appendField(line, r.assessorRead ? QStringView(r.assessorName) : QStringView());
    appendField(line, r.assessorRead ? QStringView(r.assessorJob) : QStringView());
    // Empty where not rated: a spreadsheet's average would count a 0.
    for (session::Score score : r.scores) {
        // The comma is written before the test, so an unrated competency still holds its place:
        // scores 7, 0, 9 give ",7,,9".
        line.append(',');
        if (score != 0)
            appendNumber(line, int(score));
    }
}

} // namespace

// Only the row's own flag decides the repeat mark here; RecordsCsvWriter::commit can also mark a
// row by its index.
QByteArray recordsCsvRow(const RecordRow &row)
{
    QByteArray line;
    line.reserve(256);
    appendRecordFields(line, row);
    line.append(repeatEnd(row.repeat));
    return line;
}

namespace {

QByteArray summaryCsvHeader()
{
    QByteArray out = ByteOrderMark.toByteArray();
    out.append(csvField(u"Оцениваемый"));
    for (QStringView title : { u"Должность", u"Группа", u"Номер компетенции", u"Компетенция", u"Число оценок",
             u"Среднее", u"Минимум", u"Максимум", u"Стандартное отклонение", u"Согласие rwg" })
        appendField(out, title);
    for (int score = 1; score <= model::ScalePositionCount; ++score)
        appendField(out, QStringLiteral("Оценок %1").arg(score));
    out.append(LineEnd);
    return out;
}

// ",<number>,<name>," of each competency, made once: they repeat in every row.
const std::array<QByteArray, model::CompetencyCount> &competencyFields()
{
    static const std::array<QByteArray, model::CompetencyCount> fields = [] {
        std::array<QByteArray, model::CompetencyCount> f;
        // Competencies are counted from 0 in the code and from 1 in the table. The commas on both
        // sides join the piece to the group before it and the count after it, so appendSummaryRows
        // adds none there.
        for (int c = 0; c < model::CompetencyCount; ++c)
            f[std::size_t(c)]
                = ',' + QByteArray::number(c + 1) + ',' + csvField(model::competencyTitle(c)) + ',';
        return f;
    }();
    return fields;
}

// The group's field of each group, made once.
const std::array<QByteArray, RaterGroupCount> &groupFields()
{
    static const std::array<QByteArray, RaterGroupCount> fields = [] {
        std::array<QByteArray, RaterGroupCount> f;
        // The place in this array is the RaterGroup value, and appendSummaryRows uses the same
        // index for person.groups, so both must keep one order.
        for (int g = 0; g < RaterGroupCount; ++g)
            f[std::size_t(g)] = csvField(raterGroupName(RaterGroup(g)));
        return f;
    }();
    return fields;
}

// The rows of one person, written in place: the buffer grows once for the
// person, not for every row or field.
void appendSummaryRows(QByteArray &out, const PersonSummary &person)
{
    const QByteArray start = csvField(person.subjectName) + ',' + csvField(person.subjectJob) + ',';
    const std::array<QByteArray, model::CompetencyCount> &competencies = competencyFields();
    // The numbers, their commas and CR LF: a count, the shortest texts of
    // three doubles, two scores and the 13 counts of the positions.
    constexpr qsizetype FiguresRoom = 128 + model::ScalePositionCount * 12;
    qsizetype competencyBytes = 0;
    for (const QByteArray &field : competencies)
        competencyBytes += field.size();
    // An upper bound for the person's rows. A shown group takes each competency field once, and
    // for each competency the start, the group's field and 128 + 13 * 12 = 284 bytes of figures.
    // With a start of 30 bytes and a group field of 10, 16 competencies add 16 * 324 = 5184 bytes
    // to competencyBytes. A new column must be added to FiguresRoom as well.
    qsizetype room = 0;
    for (int g = 0; g < RaterGroupCount; ++g) {
        if (person.groups[std::size_t(g)].shown())
            room += competencyBytes
                + model::CompetencyCount
                    * (start.size() + groupFields()[std::size_t(g)].size() + FiguresRoom);
    }
    // out may already hold other people's rows, so writing begins at its old end. The pointers are
    // taken after the resize, which may move the buffer; out must not change size again until the
    // truncate.
    const qsizetype begin = out.size();
    out.resize(begin + room);
    char *at = out.data() + begin;
    char *const end = out.data() + out.size();
    // Copies without looking at the end of the buffer, relying on the room computed above.
    auto put = [&at](const QByteArray &bytes) { at = std::copy_n(bytes.constData(), bytes.size(), at); };

    for (int g = 0; g < RaterGroupCount; ++g) {
        const GroupFigures &figures = person.groups[std::size_t(g)];
        if (!figures.shown())
            continue;
        for (int c = 0; c < model::CompetencyCount; ++c) {
            const CompetencyFigures &f = figures.competencies[std::size_t(c)];
            if (f.hidden)
                continue; // as a hidden group, absent
            put(start);
            put(groupFields()[std::size_t(g)]);
            put(competencies[std::size_t(c)]);
            at = std::to_chars(at, end, f.count).ptr;
            // A competency nobody in the group rated has a count and no figures.
            if (f.count > 0) {
                *at++ = ',';
                at = std::to_chars(at, end, f.mean).ptr;
                *at++ = ',';
                at = std::to_chars(at, end, f.minimum).ptr;
                *at++ = ',';
                at = std::to_chars(at, end, f.maximum).ptr;
            } else {
                // Keeps the mean, minimum and maximum columns in place, empty. A single rating of
                // 7 takes the other branch and gives "1,7,7,7", then two empty cells for the
                // spread, then the position counts with a 1 in the seventh.
                at = std::copy_n(",,,", 3, at);
            }
            if (f.hasSpread()) {
                *at++ = ',';
                at = std::to_chars(at, end, f.standardDeviation()).ptr;
                *at++ = ',';
                at = std::to_chars(at, end, f.agreement()).ptr;
            } else {
                at = std::copy_n(",,", 2, at);
            }
            for (const quint32 n : f.ratings) {
                *at++ = ',';
                if (n < 10) // as a rule: a count of one group's raters
                    *at++ = char('0' + n);
                else
                    at = std::to_chars(at, end, n).ptr;
            }
            at = std::copy_n("\r\n", 2, at);
        }
    }
    Q_ASSERT(at <= end);
    // Cuts off what the estimate left over, including the room of hidden competencies, which was
    // counted but not filled.
    out.truncate(at - out.constData());
}

} // namespace

QByteArray summaryCsv(const std::vector<PersonSummary> &people)
{
    QByteArray out = summaryCsvHeader();
    for (const PersonSummary &person : people)
        appendSummaryRows(out, person);
    return out;
}

RecordsCsvWriter::RecordsCsvWriter(const QString &path)
    : m_path(path)
    , m_writer(std::make_unique<model::AtomicFileWriter>(path))
{ }

// Defined here because the header only declares AtomicFileWriter and QTemporaryFile, and
// unique_ptr needs the complete types to delete them.
RecordsCsvWriter::~RecordsCsvWriter() = default;

bool RecordsCsvWriter::open()
{
    if (!m_writer->open() || !m_writer->write(recordsCsvHeader()))
        return false;
    // Beside the table: on its disk, not in a temporary folder that may be memory.
    const QFileInfo target(m_path);
    // Created only once the header is written, so a null m_spool tells add and commit that open
    // did not get this far. QTemporaryFile replaces the XXXXXX with a unique part and removes the
    // file when it is destroyed.
    m_spool = std::make_unique<QTemporaryFile>(
        target.absolutePath() + u'/' + target.fileName() + QStringLiteral(".rows.XXXXXX"));
    return m_spool->open() || spoolFailed(m_spool->errorString());
}

// Keeps the first reason, gives up the table and returns false, so callers can return its result
// directly. The stored reason is also what makes later calls to add and commit fail.
bool RecordsCsvWriter::spoolFailed(const QString &reason)
{
    if (m_spoolError.isEmpty())
        m_spoolError = reason;
    m_writer->cancel();
    return false;
}

bool RecordsCsvWriter::add(const RecordRow &row)
{
    if (!m_spool || !m_spoolError.isEmpty())
        return false;
    QByteArray fields;
    fields.reserve(256);
    appendRecordFields(fields, row);
    if (m_spool->write(fields) != fields.size())
        return spoolFailed(m_spool->errorString());
    // The length is noted because the spool has no separators between rows, and a quoted field may
    // itself contain line breaks, so rows could not be found again by searching.
    m_rows.push_back({ row.index, fields.size(), row.repeat });
    return true;
}

bool RecordsCsvWriter::commit(const std::vector<RepeatedRecord> &repeats)
{
    if (!m_spool || !m_spoolError.isEmpty())
        return false;
    // Buffered rows must reach the file before it is read back from its start, in the order in
    // which add wrote them.
    if (!m_spool->flush() || !m_spool->seek(0))
        return spoolFailed(m_spool->errorString());
    std::vector<qsizetype> repeated;
    repeated.reserve(repeats.size());
    for (const RepeatedRecord &r : repeats)
        repeated.push_back(r.index);
    // Sorted for the binary search made for each row below.
    std::sort(repeated.begin(), repeated.end());

    constexpr qint64 ChunkSize = 1 << 20;
    QByteArray chunk;
    qsizetype at = 0;
    for (const SpooledRow &row : m_rows) {
        // Reads on until the whole row is in the chunk. With 100 bytes left and a row of 300, the
        // 100 are moved to the front and the next read of up to 1 MiB is joined to them. A row
        // longer than one read simply goes round again.
        while (chunk.size() - at < row.length) {
            const QByteArray more = m_spool->read(ChunkSize);
            // The noted lengths say more bytes must follow, so an empty read is a failure here,
            // not a normal end.
            if (more.isEmpty())
                return spoolFailed(m_spool->errorString());
            chunk = chunk.mid(at) + more;
            at = 0;
        }
        const bool repeat = row.repeat || std::binary_search(repeated.begin(), repeated.end(), row.index);
        // A failure here leaves m_spoolError empty, so errorString() reports the table writer's
        // reason.
        if (!m_writer->write(QByteArrayView(chunk.constData() + at, row.length))
            || !m_writer->write(repeatEnd(repeat)))
            return false;
        at += row.length;
    }
    return m_writer->commit();
}

QString RecordsCsvWriter::errorString() const
{
    return model::writeFailureMessage(m_path, m_spoolError.isEmpty() ? m_writer->errorString() : m_spoolError);
}

bool writeRecordsCsv(const QString &path, const std::vector<RecordRow> &rows, QString *error)
{
    RecordsCsvWriter writer(path);
    bool ok = writer.open();
    for (std::size_t i = 0; ok && i < rows.size(); ++i)
        ok = writer.add(rows[i]);
    // Commits without a list of repeats, so the flag in each row alone decides its mark.
    if (ok && writer.commit())
        return true;
    if (error)
        *error = writer.errorString();
    return false;
}

bool writeSummaryCsv(const QString &path, const std::vector<PersonSummary> &people, QString *error,
    const std::atomic<bool> *cancel)
{
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    // Made in blocks of people on all cores, a wave of blocks at a time, and
    // written in their order: one wave is written while the next is made,
    // and the table of tens of thousands of people is never held whole.
    constexpr std::size_t PeoplePerBlock = 8;
    // At least 1, since a wave of no people would never move the loop below forward.
    const int threads = std::max(1, QThread::idealThreadCount());
    const std::size_t blocksPerWave = std::size_t(threads);
    const std::size_t peoplePerWave = blocksPerWave * PeoplePerBlock;
    // Two sets of buffers in turn: the thread writes from one while parallelFor fills the other. A
    // set is filled again only after the join in the wave between has ended its writing.
    std::array<std::vector<QByteArray>, 2> waves { std::vector<QByteArray>(blocksPerWave),
        std::vector<QByteArray>(blocksPerWave) };

    model::AtomicFileWriter writer(path);
    bool ok = writer.open() && writer.write(summaryCsvHeader());
    std::thread writing; // while it runs, only it touches writer and ok
    for (std::size_t first = 0, wave = 0; first < people.size(); first += peoplePerWave, ++wave) {
        std::vector<QByteArray> &blocks = waves[wave % 2];
        const std::size_t waveEnd = std::min(people.size(), first + peoplePerWave);
        // Rounded up, so a last block may be partly filled. On 4 threads a wave is 32 people; of
        // 70 people the third wave holds 6, and (6 + 7) / 8 gives one block.
        const std::size_t blockCount = (waveEnd - first + PeoplePerBlock - 1) / PeoplePerBlock;
        parallelFor(blockCount, [&](std::size_t b) {
            QByteArray &out = blocks[b];
            out.truncate(0); // keeps the buffer
            const std::size_t begin = first + b * PeoplePerBlock;
            for (std::size_t i = begin; i < std::min(waveEnd, begin + PeoplePerBlock); ++i)
                appendSummaryRows(out, people[i]);
        });
        // The previous wave must be written out before this one starts, which keeps the people in
        // order. Only after the join may ok be read here.
        if (writing.joinable())
            writing.join();
        if (!ok || cancelled())
            break;
        writing = std::thread([&writer, &ok, &blocks, blockCount, &cancelled] {
            for (std::size_t b = 0; ok && b < blockCount && !cancelled(); ++b)
                ok = writer.write(blocks[b]);
        });
    }
    // A std::thread destroyed while still joinable ends the program, and writer may not be
    // cancelled or committed while the thread uses it.
    if (writing.joinable())
        writing.join();
    // Tested before ok: a cancelled thread stops between blocks with ok still true, and committing
    // then would leave a table with people missing.
    if (cancelled()) {
        writer.cancel();
        return false;
    }
    if (ok && writer.commit())
        return true;
    if (error)
        *error = model::writeFailureMessage(path, writer.errorString());
    return false;
}

} // namespace korvel::summary
