#pragma once

// A PDF as the report's writer makes it, cut into one document per run of
// its pages.

#include <QByteArray>

#include <vector>

namespace korvel::report {

// pageStarts: the first page of each run (from 0), ascending, and last the
// number of pages. Each document holds its run of pages and what they use
// (fonts, graphic states, the document's information), and nothing of the
// other pages. Empty when the PDF is not laid out as the writer lays it out
// (a classic cross-reference table, every object found, the pages counted).
std::vector<QByteArray> splitPdfByPages(const QByteArray &pdf, const std::vector<int> &pageStarts);

} // namespace korvel::report
