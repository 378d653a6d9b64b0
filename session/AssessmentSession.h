#pragma once

#include "model/UnitResorce.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>

namespace korvel::session {

// Index of the chosen item of the form list; -1 while none is chosen.
enum AssessmentFormKind : int {
    NoForm = -1,
    SelfAssessment = 0,
    ByManager = 1,
    BySubordinate = 2,
    ByColleague = 3,
    ByClient = 4,
};
inline constexpr int FormKindCount = 5;

using Score = std::uint8_t;

// The texts of the five forms, in the order of AssessmentFormKind.
extern const std::array<QStringView, FormKindCount> formKindTexts;

constexpr bool isFormKind(int kind) { return kind >= SelfAssessment && kind <= ByClient; }
constexpr bool hasAssessor(int kind) { return kind > SelfAssessment && kind <= ByClient; }

// Empty for NoForm (and anything else that is no form).
QString formKindText(int kind);
// Whole text, case-sensitive; NoForm when nothing matches.
int formKindFromText(QStringView text);

struct AssessmentSession
{
    int formKind = NoForm;
    QString subjectName;
    QString subjectJob;
    QString assessorName;
    QString assessorJob;
    QString dateText;
    std::array<Score, model::CompetencyCount> scores{};
    std::uint8_t currentCompetency = 0;
    bool isSaved = false;
    bool viewerMode = false;

    bool allRated() const;
};

} // namespace korvel::session
