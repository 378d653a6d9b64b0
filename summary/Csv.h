#pragma once

// The two tables for the analyst: UTF-8 with a byte order mark, commas,
// RFC 4180 quoting, a point as the decimal sign, CR LF; a field that begins
// with '=', '+', '-' or '@' gets a leading '\'' so that a spreadsheet never
// runs it as a formula.

#include "summary/Summary.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace korvel::model {
class AtomicFileWriter;
}

namespace korvel::summary {

// One field, quoted where needed, guarded against formulas.
QByteArray csvField(QStringView text);

// Records: relative path, date text, subject, job, form text, assessor,
// assessor's job, the 16 scores (0: not rated), the texts as the record holds
// them. The header is the start of the file: byte order mark and header line.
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
// be held whole; atomic like every file the program writes.
class RecordsCsvWriter
{
public:
    explicit RecordsCsvWriter(const QString &path);
    ~RecordsCsvWriter(); // leaves the old file as it was unless committed
    RecordsCsvWriter(const RecordsCsvWriter &) = delete;
    RecordsCsvWriter &operator=(const RecordsCsvWriter &) = delete;

    bool open(); // writes the header too
    bool add(const RecordRow &row); // after the first failure every call fails
    bool commit();
    // The native path and the reason of the first failure.
    QString errorString() const;

private:
    QString m_path;
    std::unique_ptr<model::AtomicFileWriter> m_writer;
};

// Written atomically; *error names the native path and the reason.
bool writeRecordsCsv(const QString &path, const std::vector<RecordRow> &rows, QString *error);
bool writeSummaryCsv(const QString &path, const std::vector<PersonSummary> &people, QString *error);

} // namespace korvel::summary
