#pragma once

// Inside the report: the PDF of any run of people, as pdfReport makes it and
// writePdfReport writes it, so that the folder of single reports copies no
// person.

#include "report/Report.h"

#include <span>

namespace korvel::report {

QByteArray pdfDocument(std::span<const summary::PersonSummary> people, const summary::SummaryOptions &options,
    const ReportProgress &progress);
bool writePdfFile(const QString &path, std::span<const summary::PersonSummary> people,
    const summary::SummaryOptions &options, QString *error, const ReportProgress &progress);

} // namespace korvel::report
