#pragma once

// The workbook for the analyst: the summary, the records and the team as
// sheets of one .xlsx file, and one person's groups as a radar chart. The
// figures are numbers, not texts; the columns and rows are those of the
// tables in Csv.h and Team.h.

#include "summary/Summary.h"
#include "summary/SummaryJob.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <span>
#include <vector>

namespace korvel::summary {

inline constexpr QLatin1StringView WorkbookOutput("xlsx");

// The sheets' names, in their order; the chart's only with a person.
inline constexpr QStringView SummarySheetName = u"Сводка";
inline constexpr QStringView RecordsSheetName = u"Записи";
inline constexpr QStringView TeamSheetName = u"Коллектив";
inline constexpr QStringView ChartSheetName = u"Диаграмма";

// The summary table's header, as summaryCsv writes it.
QStringList summaryTableHeader();

struct WorkbookContent
{
    std::span<const PersonSummary> people;
    std::span<const RecordRow> records; // with the repeats marked
    const PersonSummary *chartPerson = nullptr; // no chart without one
};

// Written to a temporary file beside path and put in its place only whole;
// *error as model::writeFailureMessage gives it.
bool writeWorkbook(const QString &path, const WorkbookContent &content, QString *error);

// The workbook as an output of a summary job ("xlsx"): it keeps the records
// as they are read; the chart is of the person whose name chartPerson is
// (folded as PersonFilter folds it), when among the people read.
// Without records (figures merged from sites' data) it has no sheet "Записи".
std::unique_ptr<JobOutput> workbookOutput(
    const QString &path, const QString &chartPerson = {}, bool withRecords = true);

} // namespace korvel::summary
