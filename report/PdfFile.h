#pragma once

// Inside the report: the PDF of any run of people, as pdfReport makes it and
// writePdfReport writes it, so that the folder of single reports copies no
// person.

#include "report/Report.h"

#include <span>
#include <vector>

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
// People each laid out as in a report of its own, without the team's pages,
// one after another in one document: pageStarts gets each person's first
// page (from 0) and at the end the number of pages. Empty when it could not
// be made.
QByteArray pdfOfEachAlone(std::span<const summary::PersonSummary> people,
    const summary::SummaryOptions &options, const PdfChanges &changes, std::vector<int> *pageStarts);
bool writePdfFile(const QString &path, std::span<const summary::PersonSummary> people,
    const summary::SummaryOptions &options, QString *error, const ReportProgress &progress,
    const PdfChanges &changes = {});

} // namespace korvel::report
