#pragma once

// The team at a glance: each person's mean of all raters per competency,
// and the team's mean of those means.

#include "summary/Summary.h"
#include "summary/SummaryJob.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace korvel::summary {

using CompetencyMeans = std::array<std::optional<double>, model::CompetencyCount>;

// A person's "Все оценивающие" mean of competency c, when shown: the group is
// shown and the competency rated in it and not hidden.
std::optional<double> shownTeamMean(const PersonSummary &person, int c);

// The records of the person's forms (groups 0..4), as the people table counts them.
int teamRecordCount(const PersonSummary &person);

struct TeamRow
{
    QString subjectName;
    QString subjectJob;
    int recordCount = 0;
    CompetencyMeans means {};
};

struct TeamSummary
{
    std::vector<TeamRow> rows; // in the people's order
    // Per competency, the mean of the people's shown means, and over how
    // many people it is taken; a person without a shown mean is not counted.
    CompetencyMeans teamMeans {};
    std::array<int, model::CompetencyCount> peopleCounted {};
    int recordCount = 0; // of all rows
};

TeamSummary teamSummary(std::span<const PersonSummary> people);

// The competencies with a team mean from the highest to the lowest (ties in
// catalogue order); those without one are left out.
std::vector<int> teamProfile(const TeamSummary &team);

// The table for the analyst, as the other tables: one row per person, then
// "Все оцениваемые" and "Число оцениваемых". The whole file, byte order mark first.
QByteArray teamCsv(const TeamSummary &team);
bool writeTeamCsv(const QString &path, std::span<const PersonSummary> people, QString *error);
// The team table as an output of a summary job ("team-csv").
std::unique_ptr<JobOutput> teamTableOutput(const QString &path);

} // namespace korvel::summary
