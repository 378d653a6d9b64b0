// libFuzzer target: the analyst's two tables (summary/Csv.h). Records made
// of the input are written as the records table and summed into the summary
// table; both must read back, with the RFC 4180 reader of Rfc4180.h, as
// records of one width that give back every text as it went in (guarded
// against formulas where it looked like one). The checks look for the texts
// among a row's fields rather than at fixed columns, so they hold whatever
// columns the tables have.

#include "FuzzChecks.h"
#include "Rfc4180.h"
#include "model/Windows1251.h"
#include "summary/Csv.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace korvel;

namespace {

const QByteArray ByteOrderMark("\xEF\xBB\xBF");

// The text as a spreadsheet must see it: as it is, or after the guard's
// quote mark. Texts that begin like a formula always get the mark.
bool readsBackAs(const QString &text, const QByteArray &field)
{
    const QByteArray plain = text.toUtf8();
    const bool formula = !text.isEmpty()
        && (text.front() == u'=' || text.front() == u'+' || text.front() == u'-' || text.front() == u'@');
    if (field == plain)
        return !formula;
    return field == '\'' + plain;
}

bool hasField(const fuzz::CsvRecord &record, const QString &text)
{
    return std::any_of(
        record.begin(), record.end(), [&](const QByteArray &field) { return readsBackAs(text, field); });
}

// The scores as a run of fields side by side, wherever the run begins.
bool hasScores(const fuzz::CsvRecord &record, const std::array<session::Score, 16> &scores)
{
    std::vector<QByteArray> run;
    for (session::Score s : scores)
        run.push_back(QByteArray::number(int(s)));
    return std::search(record.begin(), record.end(), run.begin(), run.end()) != record.end();
}

// The body after the byte order mark, read as records of the header's width.
std::vector<fuzz::CsvRecord> readTable(const QByteArray &file)
{
    fuzz::check(file.startsWith(ByteOrderMark));
    const auto records = fuzz::parseCsv(QByteArrayView(file).sliced(ByteOrderMark.size()));
    fuzz::check(records.has_value() && !records->empty());
    const std::size_t width = records->front().size();
    for (const fuzz::CsvRecord &r : *records)
        fuzz::check(r.size() == width);
    return *records;
}

QString recordText(FuzzedDataProvider &input)
{
    const std::string bytes = input.ConsumeRandomLengthString(64);
    return model::decodeWindows1251(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

} // namespace

// The reader is the judge of the writer, so it is checked first.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    using fuzz::CsvRecord;
    using Table = std::vector<CsvRecord>;
    fuzz::check(fuzz::parseCsv("a,b\r\n,\r\n") == Table { { "a", "b" }, { "", "" } });
    fuzz::check(fuzz::parseCsv("\"x,\"\"y\"\"\r\n\",z\r\n") == Table { { "x,\"y\"\r\n", "z" } });
    fuzz::check(fuzz::parseCsv("") == Table {});
    for (const char *bad : { "a", "a,", "a\"b\r\n", "\"a\"b\r\n", "\"a\r\n", "a\nb\r\n", "a\rb\r\n" })
        fuzz::check(!fuzz::parseCsv(bad));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    summary::SummaryOptions options;
    options.minimumRaters = input.ConsumeIntegralInRange(1, 4);

    std::vector<summary::RecordRow> rows;
    const int count = input.ConsumeIntegralInRange(1, 6);
    for (int i = 0; i < count; ++i) {
        summary::RecordRow row;
        // A path is a file name, not Windows-1251: any UTF-8.
        const std::string path = input.ConsumeRandomLengthString(48);
        row.relativePath = QString::fromUtf8(path.data(), qsizetype(path.size()));
        records::LoadedRecord &r = row.record;
        r.dateText = recordText(input);
        r.subjectName = recordText(input);
        r.subjectJob = recordText(input);
        r.formKind = input.ConsumeIntegralInRange(int(session::NoForm), int(session::ByClient));
        r.assessorRead = session::hasAssessor(r.formKind);
        if (r.assessorRead) {
            r.assessorName = recordText(input);
            r.assessorJob = recordText(input);
        }
        for (session::Score &s : r.scores)
            s = input.ConsumeIntegralInRange<session::Score>(0, records::MaxScore);
        rows.push_back(std::move(row));
    }

    // One field alone reads back as its text.
    for (const summary::RecordRow &row : rows) {
        for (const QString &text : { row.relativePath, row.record.subjectName, row.record.subjectJob }) {
            const auto one = fuzz::parseCsv(summary::csvField(text) + "\r\n");
            fuzz::check(one && one->size() == 1 && one->front().size() == 1);
            fuzz::check(readsBackAs(text, one->front().front()));
        }
    }

    // The records table: a header, then one record per row, in order.
    QByteArray file = summary::recordsCsvHeader();
    for (const summary::RecordRow &row : rows)
        file += summary::recordsCsvRow(row);
    const std::vector<fuzz::CsvRecord> table = readTable(file);
    fuzz::check(table.size() == rows.size() + 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const fuzz::CsvRecord &written = table[i + 1];
        const records::LoadedRecord &r = rows[i].record;
        for (const QString &text : { rows[i].relativePath, r.dateText, r.subjectName, r.subjectJob })
            fuzz::check(hasField(written, text));
        if (session::isFormKind(r.formKind))
            fuzz::check(hasField(written, session::formKindText(r.formKind)));
        if (r.assessorRead) {
            fuzz::check(hasField(written, r.assessorName));
            fuzz::check(hasField(written, r.assessorJob));
        }
        fuzz::check(hasScores(written, r.scores));
    }

    // The summary table: every record names a person of the summary, and
    // every row of the table names one of them.
    summary::SummaryBuilder builder(options);
    for (const summary::RecordRow &row : rows)
        builder.add(row.record);
    const std::vector<summary::PersonSummary> people = builder.people();
    const std::vector<fuzz::CsvRecord> sums = readTable(summary::summaryCsv(people));
    for (std::size_t i = 1; i < sums.size(); ++i) {
        fuzz::check(std::any_of(people.begin(), people.end(), [&](const summary::PersonSummary &p) {
            return hasField(sums[i], p.subjectName) && hasField(sums[i], p.subjectJob);
        }));
    }
    for (const summary::PersonSummary &p : people) {
        const bool anyShown = std::any_of(
            p.groups.begin(), p.groups.end(), [](const summary::GroupFigures &g) { return g.shown(); });
        if (!anyShown)
            continue;
        fuzz::check(std::any_of(sums.begin() + 1, sums.end(), [&](const fuzz::CsvRecord &r) {
            return hasField(r, p.subjectName) && hasField(r, p.subjectJob);
        }));
    }
    return 0;
}
