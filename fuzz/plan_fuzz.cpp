// libFuzzer target: the plan reader (summary/Plan.h). Any bytes give rows
// understood and rows named with their line, in file order, one each; what
// was understood, written out again as a plan, reads back the same; the
// progress table of it reads back as records of one width.

#include "FuzzChecks.h"
#include "Rfc4180.h"
#include "session/AssessmentSession.h"
#include "summary/Plan.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace korvel;

namespace {

QByteArray quoted(const QString &text)
{
    QByteArray field = text.toUtf8();
    field.replace('"', "\"\"");
    return '"' + field + '"';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const summary::Plan plan = summary::parsePlan(bytes);

    int lines = 1;
    for (const char c : bytes)
        lines += c == '\n' || c == '\r';
    // Every row once, in order: the lines of entries and problems together rise.
    std::vector<int> seen;
    std::size_t e = 0, p = 0;
    while (e < plan.entries.size() || p < plan.problems.size()) {
        const bool entryFirst = p == plan.problems.size()
            || (e < plan.entries.size() && plan.entries[e].line < plan.problems[p].line);
        seen.push_back(entryFirst ? plan.entries[e++].line : plan.problems[p++].line);
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
        fuzz::check(seen[i] >= 1 && seen[i] <= lines);
        fuzz::check(i == 0 || seen[i] > seen[i - 1]);
    }
    for (const summary::PlanProblem &problem : plan.problems)
        fuzz::check(!problem.reason.isEmpty());

    QByteArray again = "Оцениваемый;Должность;Форма;Оценивающий\n";
    for (const summary::PlanEntry &entry : plan.entries) {
        fuzz::check(session::isFormKind(entry.formKind));
        fuzz::check(!entry.subjectName.isEmpty());
        fuzz::check(session::hasAssessor(entry.formKind) != entry.assessorName.isEmpty());
        again += quoted(entry.subjectName) + ';' + quoted(entry.subjectJob) + ';'
            + quoted(session::formKindText(entry.formKind)) + ';' + quoted(entry.assessorName) + '\n';
    }
    const summary::Plan reread = summary::parsePlan(again);
    fuzz::check(reread.problems.empty() && reread.entries.size() == plan.entries.size());
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        const summary::PlanEntry &a = plan.entries[i];
        const summary::PlanEntry &b = reread.entries[i];
        fuzz::check(a.subjectName == b.subjectName && a.subjectJob == b.subjectJob && a.formKind == b.formKind
            && a.assessorName == b.assessorName);
    }

    const QByteArray progress
        = summary::progressCsv(summary::planProgress(plan, summary::AssessorTally(), 3));
    const auto table = fuzz::parseCsv(QByteArrayView(progress).sliced(3));
    fuzz::check(table.has_value() && !table->empty());
    for (const fuzz::CsvRecord &record : *table)
        fuzz::check(record.size() == 7);
    return 0;
}
