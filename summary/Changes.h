#pragma once

// What changed since the last assessment: the figures of two rounds of the
// same people side by side, cell by cell, where both rounds show the cell.

#include "summary/Plan.h"
#include "summary/Summary.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace korvel::summary {

enum class ChangeMark { None, Rose, Fell };
// "", "выросло", "снизилось".
QString changeMarkText(ChangeMark mark);

struct CompetencyChange
{
    int competency = 0; // CompetencyIndex
    int earlierCount = 0;
    double earlierMean = 0; // meaningful only when earlierCount > 0
    int count = 0;
    double mean = 0; // meaningful only when count > 0
    // current - earlier, from the exact sums; only when both counts > 0.
    std::optional<double> change;
    ChangeMark mark = ChangeMark::None; // |change| >= changeThreshold
};

struct GroupChange
{
    RaterGroup group = RaterGroup::Self;
    // The group's assessors (folded names) are not the same set in both
    // rounds; none for the self-assessment. For AllRaters: those of the
    // groups it is made of in each round.
    std::optional<bool> assessorsChanged;
    // Every competency shown in both rounds, in catalogue order.
    std::vector<CompetencyChange> competencies;
};

struct PersonChange
{
    QString key; // personKey()
    qsizetype current = 0; // place among the current people
    qsizetype earlier = 0; // place among RoundComparison::earlierPeople
    // Each group shown in both rounds, in group order.
    std::vector<GroupChange> groups;
    // The AllRaters changes averaged over the competencies that have one.
    std::optional<double> meanChange;

    const GroupChange *group(RaterGroup g) const;
};

struct PersonName
{
    QString name;
    QString job;
};

struct RoundComparison
{
    std::vector<PersonSummary> earlierPeople; // the earlier round, as it was summarised
    std::vector<PersonChange> people; // those in both rounds, in the current people's order
    std::vector<PersonName> onlyEarlier; // "нет в этой оценке", in the earlier round's order
    std::vector<PersonName> onlyCurrent; // "нет в прошлой оценке", in the current round's order
    int changeThreshold = 2; // the marks were set by

    // The person of that key in both rounds, or nullptr.
    const PersonChange *find(const QString &key) const;
    const PersonSummary *earlierOf(const QString &key) const;

private:
    friend RoundComparison compareRounds(std::vector<PersonSummary>, const AssessorTally &,
        const std::vector<PersonSummary> &, const AssessorTally &, int);
    QHash<QString, qsizetype> m_index; // key -> place in people
};

// People matched by personKey. The tallies give each round's assessors;
// a person missing in a tally has none. changeThreshold: 1..12 positions.
RoundComparison compareRounds(std::vector<PersonSummary> earlier, const AssessorTally &earlierAssessors,
    const std::vector<PersonSummary> &current, const AssessorTally &currentAssessors, int changeThreshold);

// "Оцениваемый", "Должность", "Группа", "Номер компетенции", "Компетенция",
// "Число оценок ранее", "Среднее ранее", "Число оценок", "Среднее",
// "Изменение", "Оценивающие сменились", one row per compared cell, as the
// summary table; the whole file. current: the people the comparison was made with.
QByteArray changesCsv(const RoundComparison &comparison, const std::vector<PersonSummary> &current);
bool writeChangesCsv(const QString &path, const RoundComparison &comparison,
    const std::vector<PersonSummary> &current, QString *error);

// The changes table of the job's people as an output of a job
// ("changes-csv"). The comparison must stand until the job is done and be
// made before the outputs are committed (JobCallbacks::read may make it).
// comparedWith: the people the comparison was made with, when they are not
// the job's (a screen that reads the folder again); it must stand as long.
std::unique_ptr<JobOutput> changesTableOutput(const QString &path, const RoundComparison *comparison,
    const std::vector<PersonSummary> *comparedWith = nullptr);

} // namespace korvel::summary
