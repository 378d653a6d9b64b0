#pragma once

// The summary job with the report's files as further outputs, committed
// after the tables: the PDF of everyone, the folder of each person's own
// PDF and the overlay chart of one person as a picture.

#include "summary/Changes.h"
#include "summary/SummaryJob.h"

#include <QLatin1StringView>
#include <QString>

namespace korvel::report {

inline constexpr QLatin1StringView PdfOutput("pdf");
inline constexpr QLatin1StringView PdfFolderOutput("pdf-folder");
inline constexpr QLatin1StringView PngOutput("png");

// An empty path: not made. Committed in this order.
struct ReportFiles
{
    QString pdf; // writePdfReport
    QString pdfFolder; // writePdfFolder
    // writeOverlayPng; the job must then have exactly one person, which a
    // check before any commit says otherwise.
    QString png;
    // With it, the comparison with the earlier round in the PDFs and the
    // earlier line on the chart. It must stand until the job is done and be
    // filled in before the outputs are committed (JobCallbacks::read may).
    const summary::RoundComparison *comparison = nullptr;
};

// The job's own moreOutputs are committed after the report's.
summary::SummaryJobResult runReportJob(
    summary::SummaryJob job, const ReportFiles &files, const summary::JobCallbacks &callbacks = {});

} // namespace korvel::report
