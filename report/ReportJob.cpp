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
    ReportProgress reporting;
    reporting.progress = context.progress;
    reporting.cancel = context.cancel;
    return reporting;
}

class ReportPdf final : public summary::JobOutput
{
public:
    ReportPdf(const QString &path, const summary::RoundComparison *comparison)
        : JobOutput(PdfOutput, path)
        , m_comparison(comparison)
    { }
    bool commit(const summary::JobContext &context, QString *error) override
    {
        return writePdfReport(
            path(), context.folder.people, context.options, error, progressOf(context), m_comparison);
    }

private:
    const summary::RoundComparison *m_comparison;
};

class ReportFolder final : public summary::JobOutput
{
public:
    ReportFolder(const QString &path, const summary::RoundComparison *comparison)
        : JobOutput(PdfFolderOutput, path)
        , m_comparison(comparison)
    { }
    bool commit(const summary::JobContext &context, QString *error) override
    {
        return writePdfFolder(
            path(), context.folder.people, context.options, error, progressOf(context), m_comparison);
    }

private:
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
        if (people.empty()) {
            *error = QStringLiteral("Рисунок %1 не записан: нет оцениваемого.")
                         .arg(model::visibleControls(QDir::toNativeSeparators(path())));
            return false;
        }
        *error = QStringLiteral("Оцениваемых с именем «%1» несколько (разные должности); рисунок не записан:")
                     .arg(model::visibleControls(context.filter.name()));
        for (const summary::PersonSummary &person : people) {
            *error += QStringLiteral("\n  %1, %2")
                          .arg(model::visibleControls(person.subjectName),
                              model::visibleControls(person.subjectJob));
        }
        return false;
    }
    bool commit(const summary::JobContext &context, QString *error) override
    {
        const summary::PersonSummary &person = context.folder.people.front();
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
        outputs.push_back(std::make_unique<ReportPdf>(files.pdf, files.comparison));
    if (!files.pdfFolder.isEmpty())
        outputs.push_back(std::make_unique<ReportFolder>(files.pdfFolder, files.comparison));
    if (!files.png.isEmpty())
        outputs.push_back(std::make_unique<ChartPicture>(files.png, files.comparison));
    outputs.insert(outputs.end(), std::make_move_iterator(job.moreOutputs.begin()),
        std::make_move_iterator(job.moreOutputs.end()));
    job.moreOutputs = std::move(outputs);
    return summary::runSummaryJob(std::move(job), callbacks);
}

} // namespace korvel::report
