#pragma once

// The circle of raters on paper and in pictures: the overlay radar chart of
// one person and the PDF report.

#include "chart/Canvas.h"
#include "summary/Changes.h"
#include "summary/Summary.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

namespace korvel::report {

// How a group's polygon is drawn, so that groups can be told apart in grey
// print too; the screen's legend uses the same.
struct SeriesStyle
{
    QColor color;
    Qt::PenStyle penStyle = Qt::SolidLine;
    int width = 1;
};
SeriesStyle seriesStyle(summary::RaterGroup group);
// The earlier round's all raters: grey and dashed.
SeriesStyle earlierSeriesStyle();

// The groups drawn for a person: each shown group, then AllRaters.
std::vector<summary::RaterGroup> chartedGroups(const summary::PersonSummary &person);

// The single chart's geometry (rings, spokes, names; the rings numbered with
// the scale positions they stand for, 1, 3, ..., 13), one polygon of means
// per charted group, and a legend. A mean lies where the chart puts a score,
// at 15 * (mean + 1), rounded as the chart rounds; a competency without a
// mean in a group breaks that group's line (a point standing alone becomes a
// small cross) rather than diving to the centre, which would read as the
// lowest rating. Needs a QGuiApplication for its fonts, as does the PDF.
// With earlier, the earlier round's AllRaters is one more line, grey and
// dashed, "Все оценивающие (ранее)" in the legend.
void drawOverlayChart(chart::Canvas &canvas, int width, int height, const summary::PersonSummary &person,
    const summary::PersonSummary *earlier = nullptr);
QImage renderOverlayChart(const summary::PersonSummary &person, QSize size = { 1021, 655 },
    const summary::PersonSummary *earlier = nullptr);
bool writeOverlayPng(const QString &path, const summary::PersonSummary &person, QString *error,
    const summary::PersonSummary *earlier = nullptr);

// The colour of a mean on the team's heat map, from red at 1 through pale
// yellow at 7 to green at 13; the mean is always written in the cell too,
// for grey print. The text on it: black or white, whichever reads better.
QColor teamHeatColor(double mean);
QColor teamHeatTextColor(double mean);

// How far a report of many people got, called on the thread that makes it:
// people done of all. Cancel, when set, is checked between people.
struct ReportProgress
{
    std::function<void(qsizetype done, qsizetype total)> progress;
    const std::atomic<bool> *cancel = nullptr;
};

// A4 portrait, each person from a new page, text kept as text. Empty when
// the PDF could not be made or was cancelled. Written atomically; *error
// names the native path and the reason. Cancelled, nothing is written and
// *error is left empty. With changes, each person's page has a section on
// the changes since the earlier round, and a report of more than one person
// names the people of one round only at the end.
QByteArray pdfReport(const std::vector<summary::PersonSummary> &people,
    const summary::SummaryOptions &options, const ReportProgress &progress = {},
    const summary::RoundComparison *changes = nullptr);
bool writePdfReport(const QString &path, const std::vector<summary::PersonSummary> &people,
    const summary::SummaryOptions &options, QString *error, const ReportProgress &progress = {},
    const summary::RoundComparison *changes = nullptr);

// The file name of each person's own report, in the people's order: the
// name made safe as a record's name is, and ".pdf". Names that a file system
// may take for one (equal but for case) get " (2)", " (3)", ... in order, so
// that the same people always give the same names.
QStringList personReportFileNames(const std::vector<summary::PersonSummary> &people);

// Each person's own report, as writePdfReport writes it for that person
// alone, into the folder (made when missing) under personReportFileNames,
// on all cores; a file of that name is replaced. Every file is written
// atomically on its own and stands whole, so a failure or a cancel stops
// the writing and keeps the files already written: no half file is left.
// Progress counts the files written and is called from the writing
// threads, one call at a time. False on a failure (*error names the path
// and the reason) or a cancel (*error left empty).
bool writePdfFolder(const QString &folder, const std::vector<summary::PersonSummary> &people,
    const summary::SummaryOptions &options, QString *error, const ReportProgress &progress = {},
    const summary::RoundComparison *changes = nullptr);

} // namespace korvel::report
