#pragma once

// The two tables for the analyst: UTF-8 with a byte order mark, commas,
// RFC 4180 quoting, a point as the decimal sign, CR LF; a field that begins
// with '=', '+', '-' or '@' gets a leading '\'' so that a spreadsheet never
// runs it as a formula.

#include "summary/Summary.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace korvel::summary {

// One field, quoted where needed, guarded against formulas.
QByteArray csvField(QStringView text);

// Records: relative path, date text, subject, job, form text, assessor,
// assessor's job, the 16 scores. Header line first.
QByteArray recordsCsvHeader();
QByteArray recordsCsvRow(const RecordRow &row);

// Summary: person, job, group, competency number and name, n, mean, min,
// max; hidden groups absent. Header line first.
QByteArray summaryCsv(const std::vector<PersonSummary> &people);

// Written atomically; *error names the native path and the reason.
bool writeRecordsCsv(const QString &path, const std::vector<RecordRow> &rows, QString *error);
bool writeSummaryCsv(const QString &path, const std::vector<PersonSummary> &people, QString *error);

} // namespace korvel::summary
