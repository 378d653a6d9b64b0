#pragma once

// The summary job with the report's files as further outputs, committed
// after the tables: the PDF of everyone, the folder of each person's own
// PDF and the overlay chart of one person as a picture.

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
};

// The job's own moreOutputs are committed after the report's.
summary::SummaryJobResult runReportJob(
    summary::SummaryJob job, const ReportFiles &files, const summary::JobCallbacks &callbacks = {});

} // namespace korvel::report
