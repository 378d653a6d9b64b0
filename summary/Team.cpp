/*
 * Condenses the per-person summaries into one table: a row per person, a mean per competency and
 * two closing rows for the team. teamSummary does the arithmetic, teamCsv turns its result into
 * bytes, and the job output at the end runs both at commit through writeTeamCsv. A mean that may
 * not be shown travels as an empty optional from shownTeamMean to the written field, so it is
 * neither averaged nor printed as a zero.
 */
#include "Team.h"

#include "Csv.h"

#include <algorithm>
#include <numeric>

namespace korvel::summary {

std::optional<double> shownTeamMean(const PersonSummary &person, int c)
{
    const GroupFigures &all = person.group(RaterGroup::AllRaters);
    if (!all.shown())
        return std::nullopt;
    // Two separate gates: the group as a whole may be withheld, or this one competency hidden or
    // unrated within it. Expects c in 0..CompetencyCount - 1.
    const CompetencyFigures &f = all.competencies[std::size_t(c)];
    if (f.hidden || f.count <= 0)
        return std::nullopt;
    return f.mean;
}

int teamRecordCount(const PersonSummary &person)
{
    int total = 0;
    // Stops one short of RaterGroupCount: the last group stands for no form, so a new form group
    // has to go before it.
    for (int g = 0; g < RaterGroupCount - 1; ++g)
        total += person.groups[std::size_t(g)].recordCount;
    return total;
}

TeamSummary teamSummary(std::span<const PersonSummary> people)
{
    TeamSummary team;
    team.rows.reserve(people.size());
    std::array<double, model::CompetencyCount> sums {};
    for (const PersonSummary &person : people) {
        TeamRow row;
        row.subjectName = person.subjectName;
        row.subjectJob = person.subjectJob;
        row.recordCount = teamRecordCount(person);
        for (int c = 0; c < model::CompetencyCount; ++c) {
            row.means[std::size_t(c)] = shownTeamMean(person, c);
            if (row.means[std::size_t(c)]) {
                sums[std::size_t(c)] += *row.means[std::size_t(c)];
                ++team.peopleCounted[std::size_t(c)];
            }
        }
        team.recordCount += row.recordCount;
        team.rows.push_back(std::move(row));
    }
    for (int c = 0; c < model::CompetencyCount; ++c) {
        // A person weighs the same however many ratings stand behind the mean: 4.0 from ten
        // ratings and 3.0 from two give 3.5, not 3.83. With nobody counted the mean stays empty,
        // which also avoids dividing by zero.
        if (team.peopleCounted[std::size_t(c)] > 0)
            team.teamMeans[std::size_t(c)] = sums[std::size_t(c)] / team.peopleCounted[std::size_t(c)];
    }
    return team;
}

std::vector<int> teamProfile(const TeamSummary &team)
{
    std::vector<int> order;
    for (int c = 0; c < model::CompetencyCount; ++c) {
        // The comparison below dereferences both means, so the empty ones must be gone first.
        // Means of 3.5, none, 4.2 and 3.5 give 2, 0, 3.
        if (team.teamMeans[std::size_t(c)])
            order.push_back(c);
    }
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return *team.teamMeans[std::size_t(a)] > *team.teamMeans[std::size_t(b)]; });
    return order;
}

namespace {

QString meanField(const std::optional<double> &mean)
{
    return mean ? csvNumber(*mean) : QString();
}

} // namespace

QByteArray teamCsv(const TeamSummary &team)
{
    QStringList header { QStringLiteral("Оцениваемый"), QStringLiteral("Должность"),
        QStringLiteral("Записей") };
    for (int c = 0; c < model::CompetencyCount; ++c)
        header << model::competencyTitle(c);
    QByteArray out = csvByteOrderMark() + csvLine(header);
    for (const TeamRow &row : team.rows) {
        QStringList fields { row.subjectName, row.subjectJob, QString::number(row.recordCount) };
        for (const std::optional<double> &mean : row.means)
            fields << meanField(mean);
        out += csvLine(fields);
    }
    QStringList means { QStringLiteral("Все оцениваемые"), QString(), QString::number(team.recordCount) };
    // The empty fields stand in for the job and the record count, so that the numbers fall under
    // their competencies.
    QStringList counts { QStringLiteral("Число оцениваемых"), QString(), QString() };
    for (int c = 0; c < model::CompetencyCount; ++c) {
        means << meanField(team.teamMeans[std::size_t(c)]);
        counts << QString::number(team.peopleCounted[std::size_t(c)]);
    }
    out += csvLine(means);
    out += csvLine(counts);
    return out;
}

bool writeTeamCsv(const QString &path, std::span<const PersonSummary> people, QString *error)
{
    return writeCsvBytes(path, teamCsv(teamSummary(people)), error);
}

namespace {

class TeamTable final : public JobOutput
{
public:
    explicit TeamTable(const QString &path)
        : JobOutput(QStringLiteral("team-csv"), path)
    { }
    bool commit(const JobContext &context, QString *error) override
    {
        return writeTeamCsv(path(), context.folder.people, error);
    }
};

} // namespace

std::unique_ptr<JobOutput> teamTableOutput(const QString &path)
{
    return std::make_unique<TeamTable>(path);
}

} // namespace korvel::summary
