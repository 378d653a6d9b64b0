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

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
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

// The column whose header is the title: there must be exactly one.
std::size_t columnOf(const fuzz::CsvRecord &header, QStringView title)
{
    const QByteArray field = title.toUtf8();
    fuzz::check(std::count(header.begin(), header.end(), field) == 1);
    return std::size_t(std::find(header.begin(), header.end(), field) - header.begin());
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
        row.index = i;
        row.repeat = input.ConsumeBool();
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
    std::array<std::size_t, model::CompetencyCount> scoreColumns {};
    for (int c = 0; c < model::CompetencyCount; ++c)
        scoreColumns[std::size_t(c)] = columnOf(table.front(), model::competencyTitle(c));
    const std::size_t repeatColumn = columnOf(table.front(), u"Повтор");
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
        // Not rated is an empty field: a spreadsheet's average would count a 0.
        for (std::size_t c = 0; c < r.scores.size(); ++c)
            fuzz::check(
                written[scoreColumns[c]] == (r.scores[c] ? QByteArray::number(int(r.scores[c])) : ""));
        fuzz::check(written[repeatColumn] == (rows[i].repeat ? QStringLiteral("да").toUtf8() : ""));
    }

    // The same table row by row through a file, the repeats named at the
    // end: a row is a repeat when its flag or the list says so.
    {
        static const QTemporaryDir dir;
        fuzz::check(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("records.csv"));
        std::vector<summary::RepeatedRecord> repeats;
        QByteArray expected = summary::recordsCsvHeader();
        for (summary::RecordRow row : rows) {
            if (input.ConsumeBool()) {
                repeats.push_back({ row.index, row.relativePath, {} });
                row.repeat = true;
            }
            expected += summary::recordsCsvRow(row);
        }
        summary::RecordsCsvWriter writer(path);
        fuzz::check(writer.open());
        for (const summary::RecordRow &row : rows)
            fuzz::check(writer.add(row));
        fuzz::check(writer.commit(repeats));
        QFile written(path);
        fuzz::check(written.open(QIODevice::ReadOnly) && written.readAll() == expected);
    }

    // The summary table: a row for every cell of a shown group but the
    // hidden ones, and no other row.
    summary::SummaryBuilder builder(options);
    for (const summary::RecordRow &row : rows)
        builder.add(row.record);
    const std::vector<summary::PersonSummary> people = builder.people();
    const std::vector<fuzz::CsvRecord> sums = readTable(summary::summaryCsv(people));
    std::vector<bool> used(sums.size(), false);
    std::size_t cells = 0;
    for (const summary::PersonSummary &p : people) {
        for (int g = 0; g < summary::RaterGroupCount; ++g) {
            const summary::GroupFigures &group = p.groups[std::size_t(g)];
            for (int c = 0; c < model::CompetencyCount; ++c) {
                const summary::CompetencyFigures &f = group.competencies[std::size_t(c)];
                if (!group.shown() || f.hidden)
                    continue;
                ++cells;
                // The first row of the cell not taken yet: the people come in
                // the table's order, so two whose name and job are swapped
                // each find their own.
                const QString number = QString::number(c + 1);
                const QString n = QString::number(f.count);
                std::size_t i = 1;
                while (i < sums.size()
                    && (used[i] || !hasField(sums[i], p.subjectName) || !hasField(sums[i], p.subjectJob)
                        || !hasField(sums[i], summary::raterGroupName(summary::RaterGroup(g)))
                        || !hasField(sums[i], model::competencyTitle(c)) || !hasField(sums[i], number)
                        || !hasField(sums[i], n)))
                    ++i;
                fuzz::check(i < sums.size());
                used[i] = true;
            }
        }
    }
    fuzz::check(sums.size() == cells + 1);
    return 0;
}
