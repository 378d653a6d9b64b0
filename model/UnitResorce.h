#pragma once

#include <QString>
#include <QStringView>

#include <array>

namespace korvel::model {

inline constexpr int CompetencyCount = 16;
inline constexpr int LevelCount = 7;
inline constexpr int BehaviourStatementCount = CompetencyCount * LevelCount;

// The questionnaire's fixed content. Every text must stay representable in
// Windows-1251, since records are single-byte.
extern const std::array<QStringView, CompetencyCount> competencyNames;
extern const std::array<QStringView, CompetencyCount> competencyHeadlines;
// Competency-major: entry c * 7 + (level - 1).
extern const std::array<QStringView, BehaviourStatementCount> behaviourStatements;

constexpr bool isCompetencyIndex(int c) { return c >= 0 && c < CompetencyCount; }
constexpr bool isLevel(int level) { return level >= 1 && level <= LevelCount; }

// Precondition: isCompetencyIndex(c) and isLevel(level).
QStringView statement(int c, int level);

// A competency's name as tables and reports title it: the rating screen's
// label without the blanks that place it there. Precondition: isCompetencyIndex(c).
QString competencyTitle(int c);

} // namespace korvel::model
