#pragma once

// Inside the report: the PDF of any run of people, as pdfReport makes it and
// writePdfReport writes it, so that the folder of single reports copies no
// person.

#include "report/Report.h"

#include <span>

namespace korvel::report {

// oneRoundPeople: the people of one round only are named at the end (a
// person's own file leaves them out).
struct PdfChanges
{
    const summary::RoundComparison *changes = nullptr;
    bool oneRoundPeople = false;
};

QByteArray pdfDocument(std::span<const summary::PersonSummary> people, const summary::SummaryOptions &options,
    const ReportProgress &progress, const PdfChanges &changes = {});
bool writePdfFile(const QString &path, std::span<const summary::PersonSummary> people,
    const summary::SummaryOptions &options, QString *error, const ReportProgress &progress,
    const PdfChanges &changes = {});

} // namespace korvel::report
