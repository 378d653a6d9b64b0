/*
 * Runs the summary job with up to three further outputs, one for each path that is set in
 * ReportFiles. The PDF and the folder of PDFs share one output class that differs only in the
 * function it calls; the chart has its own, with a check that refuses the job unless one person is
 * left. The outputs go into job.moreOutputs, from where the summary job commits them. They borrow
 * the comparison as a bare pointer, so it must outlive the run.
 */
#include "ReportJob.h"

#include "Report.h"

#include "model/VisibleText.h"

#include <QDir>

#include <iterator>
#include <memory>

namespace korvel::report {

namespace {

ReportProgress progressOf(const summary::JobContext &context)
{
    // Only these two members are set; the rest of the job's context stays with the job.
    ReportProgress reporting;
    reporting.progress = context.progress;
    reporting.cancel = context.cancel;
    return reporting;
}

// The PDF of everyone, or the folder of one PDF each: the same people,
// options and comparison, written by one of the two.
class ReportPdf final : public summary::JobOutput
{
public:
    using Writer = bool (*)(const QString &path, const std::vector<summary::PersonSummary> &people,
        const summary::SummaryOptions &options, QString *error, const ReportProgress &progress,
        const summary::RoundComparison *changes);

    // `write` is kept as a plain function pointer, so both writers must keep exactly the signature
    // of Writer.
    ReportPdf(
        QLatin1StringView name, const QString &path, Writer write, const summary::RoundComparison *comparison)
        : JobOutput(name, path)
        , m_write(write)
        , m_comparison(comparison)
    { }
    bool commit(const summary::JobContext &context, QString *error) override
    {
        return m_write(
            path(), context.folder.people, context.options, error, progressOf(context), m_comparison);
    }

private:
    Writer m_write;
    const summary::RoundComparison *m_comparison;
};

class ChartPicture final : public summary::JobOutput
{
public:
    ChartPicture(const QString &path, const summary::RoundComparison *comparison)
        : JobOutput(PngOutput, path)
        , m_comparison(comparison)
    { }
    bool check(const summary::JobContext &context, QString *error) override
    {
        const std::vector<summary::PersonSummary> &people = context.folder.people;
        if (people.size() == 1)
            return true;
        // With nobody there is no name to list, so this case gets its own message, with the path
        // instead.
        if (people.empty()) {
            *error = QStringLiteral("Рисунок %1 не записан: нет оцениваемого.")
                         .arg(model::visibleControls(QDir::toNativeSeparators(path())));
            return false;
        }
        *error = QStringLiteral("Оцениваемых с именем «%1» несколько (разные должности); рисунок не записан:")
                     .arg(model::visibleControls(context.filter.name()));
        // One line per person with the job beside the name, since the name alone is the same for
        // them all.
        for (const summary::PersonSummary &person : people) {
            *error += QStringLiteral("\n  %1, %2")
                          .arg(model::visibleControls(person.subjectName),
                              model::visibleControls(person.subjectJob));
        }
        return false;
    }
    bool commit(const summary::JobContext &context, QString *error) override
    {
        // front() relies on check() having let through exactly one person; on an empty list it
        // would be undefined.
        const summary::PersonSummary &person = context.folder.people.front();
        // The key takes name and job together, so a namesake in another job is not taken for the
        // earlier round. Without a comparison the chart gets a null pointer.
        const summary::PersonSummary *earlier = m_comparison
            ? m_comparison->earlierOf(summary::personKey(person.subjectName, person.subjectJob))
            : nullptr;
        return writeOverlayPng(path(), person, error, earlier);
    }

private:
    const summary::RoundComparison *m_comparison;
};

} // namespace

summary::SummaryJobResult runReportJob(
    summary::SummaryJob job, const ReportFiles &files, const summary::JobCallbacks &callbacks)
{
    std::vector<std::unique_ptr<summary::JobOutput>> outputs;
    if (!files.pdf.isEmpty())
        outputs.push_back(
            std::make_unique<ReportPdf>(PdfOutput, files.pdf, writePdfReport, files.comparison));
    if (!files.pdfFolder.isEmpty())
        outputs.push_back(
            std::make_unique<ReportPdf>(PdfFolderOutput, files.pdfFolder, writePdfFolder, files.comparison));
    if (!files.png.isEmpty())
        outputs.push_back(std::make_unique<ChartPicture>(files.png, files.comparison));
    // The job's own outputs are moved behind the report's, as unique_ptr cannot be copied. This
    // must come before the assignment below, which replaces the vector they are moved from.
    outputs.insert(outputs.end(), std::make_move_iterator(job.moreOutputs.begin()),
        std::make_move_iterator(job.moreOutputs.end()));
    job.moreOutputs = std::move(outputs);
    return summary::runSummaryJob(std::move(job), callbacks);
}

} // namespace korvel::report
