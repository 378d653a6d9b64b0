#pragma once

// Inside the report: the PDF of any run of people, as writePdfReport writes
// it, so that the folder of single reports copies no person.

#include "report/Report.h"

#include <span>

namespace korvel::report {

bool writePdfFile(const QString &path, std::span<const summary::PersonSummary> people,
    const summary::SummaryOptions &options, QString *error, const ReportProgress &progress);

} // namespace korvel::report
