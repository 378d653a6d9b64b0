#pragma once

// The figures of the report as text.

#include "summary/Summary.h"

#include <QString>

#include <optional>

namespace korvel::report {

// A mean of count ratings with one decimal and a decimal comma ("7,3"),
// rounded from the exact sum of the ratings, a half going to the even tenth
// as the chart's coordinates do; "—" without ratings.
QString formatMean(const summary::CompetencyFigures &figures);

// A mean of means (the team's) as formatMean writes a mean: the nearest
// tenth, a half to the even one; "—" without a value.
QString formatTeamMean(const std::optional<double> &mean);

// self − others with its sign ("+4,0", "−0,5", "0,0"), rounded as formatMean.
QString formatGap(const summary::CompetencyFigures &self, const summary::CompetencyFigures &others);

// The scale position a mean stands for: the nearest integer, a half going to
// the even one as the chart rounds; 0 without ratings.
int meanScore(const summary::CompetencyFigures &figures);

// The statements behind the rounded mean of competency c, without the
// bracketed name, or the not-rated line without ratings.
QString meanStatementText(int c, const summary::CompetencyFigures &figures);

// "1 запись", "3 записи", "5 записей".
QString recordCountText(int count);

// The competencies the anonymity rule hides in shown groups, by group, with
// the reason: "Скрыто, меньше 3 оценок: Коллеги — компетенции 1, 5; Клиенты —
// компетенция 2." Empty when none is hidden.
QString hiddenCompetenciesText(const summary::PersonSummary &person, int minimumRaters);

} // namespace korvel::report
