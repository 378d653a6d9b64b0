#pragma once

// The two tables for the analyst: UTF-8 with a byte order mark, commas,
// RFC 4180 quoting, a point as the decimal sign, CR LF; a field that begins
// with '=', '+', '-' or '@' gets a leading '\'' so that a spreadsheet never
// runs it as a formula.

#include "summary/Summary.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

class QTemporaryFile;

namespace korvel::model {
class AtomicFileWriter;
}

namespace korvel::summary {

// One field, quoted where needed, guarded against formulas.
QByteArray csvField(QStringView text);

// The pieces every table is made of, for the tables of other files: the
// byte order mark the file begins with; one line of fields (each as
// csvField) with commas between and CR LF after; a number with a point, the
// shortest text that reads back as the same number.
QByteArray csvByteOrderMark();
QByteArray csvLine(const QStringList &fields);
QString csvNumber(double value);
// The whole file written atomically; *error names the native path and the reason.
bool writeCsvBytes(const QString &path, QByteArrayView bytes, QString *error);

// Records: relative path, date text, subject, job, form text, assessor,
// assessor's job, the 16 scores (empty: not rated), "да" where the record is
// a repeat that does not count; the texts as the record holds them. The
// header is the start of the file: byte order mark and header line.
QByteArray recordsCsvHeader();
QByteArray recordsCsvRow(const RecordRow &row);

// Summary: person, job, group, competency number and name, n, mean, min,
// max, standard deviation and r_wg (empty below two ratings), the counts of
// the positions 1..13; hidden groups, hidden competencies and groups without records absent,
// every other competency of a shown group present (n = 0 with empty mean, min
// and max). The whole file, byte order mark and header line first. The mean
// is written in full (the shortest text that reads back as the same number).
QByteArray summaryCsv(const std::vector<PersonSummary> &people);

// The records table row by row as the records come, so that it never has to
// be held whole; atomic like every file the program writes. Which rows are
// repeats is known only once all are read: the rows wait in a temporary file
// beside the table until the commit names the repeats.
class RecordsCsvWriter
{
public:
    explicit RecordsCsvWriter(const QString &path);
    ~RecordsCsvWriter(); // leaves the old file as it was unless committed
    RecordsCsvWriter(const RecordsCsvWriter &) = delete;
    RecordsCsvWriter &operator=(const RecordsCsvWriter &) = delete;

    bool open(); // writes the header too
    bool add(const RecordRow &row); // after the first failure every call fails
    // A row is a repeat when its own flag says so or one of repeats has its index.
    bool commit(const std::vector<RepeatedRecord> &repeats = {});
    // The native path and the reason of the first failure.
    QString errorString() const;

private:
    struct SpooledRow
    {
        qsizetype index = 0;
        qsizetype length = 0; // of its fields but the last, in the spool
        bool repeat = false;
    };

    bool spoolFailed(const QString &reason);

    QString m_path;
    std::unique_ptr<model::AtomicFileWriter> m_writer;
    std::unique_ptr<QTemporaryFile> m_spool;
    std::vector<SpooledRow> m_rows;
    QString m_spoolError;
};

// Written atomically; *error names the native path and the reason. Once
// cancel is set, the summary stops, nothing is committed and *error is left
// as it was.
bool writeRecordsCsv(const QString &path, const std::vector<RecordRow> &rows, QString *error);
bool writeSummaryCsv(const QString &path, const std::vector<PersonSummary> &people, QString *error,
    const std::atomic<bool> *cancel = nullptr);

} // namespace korvel::summary
