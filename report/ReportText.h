#pragma once

// The figures of the report as text.

#include "summary/Summary.h"

#include <QString>

#include <optional>
#include <vector>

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

// r_wg in hundredths, cut down as the level is decided ("0,85"); empty below
// two ratings.
QString formatAgreement(const summary::CompetencyFigures &figures);
// The standard deviation with two decimals ("1,41"); empty below two ratings.
QString formatDeviation(const summary::CompetencyFigures &figures);
// "r_wg 0,85, высокое согласие; s = 1,41" for a cell of two ratings or more;
// "одна оценка: согласие не определено" or empty otherwise.
QString agreementSentence(const summary::CompetencyFigures &figures);

// Why the person has no window of self and others, as a sentence; empty when
// there is one.
QString windowAbsenceText(const summary::PersonSummary &person);
// The competency numbers of a field, "1, 5, 16", or "—".
QString windowNumbersText(const std::vector<int> &competencies);
// The competencies of a field in words, "1. Широта зрения; 5. Развитие
// людей", or "нет".
QString windowNamesText(const std::vector<int> &competencies);
// What the window sets each rating against: the two means of means, with
// how many competencies each is over.
QString windowBasisText(const summary::PersonSummary &person);

// "1 запись", "3 записи", "5 записей".
QString recordCountText(int count);

// The competencies the anonymity rule hides in shown groups, by group, with
// the reason: "Скрыто, меньше 3 оценок: Коллеги — компетенции 1, 5; Клиенты —
// компетенция 2." Empty when none is hidden.
QString hiddenCompetenciesText(const summary::PersonSummary &person, int minimumRaters);

} // namespace korvel::report
