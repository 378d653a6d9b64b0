/*
 * Translates form kinds to and from their texts through one table ordered like the enum, and tells
 * whether a session has a score for every competency.
 */
#include "AssessmentSession.h"

#include <algorithm>

namespace korvel::session {

const std::array<QStringView, FormKindCount> formKindTexts = {
    u"Самооценка",
    u"Оценка руководителя",
    u"Оценка подчиненного",
    u"Оценка коллеги",
    u"Оценка клиента",
};

QString formKindText(int kind)
{
    if (!isFormKind(kind))
        return {};
    return formKindTexts[static_cast<std::size_t>(kind)].toString();
}

int formKindFromText(QStringView text)
{
    for (int kind = 0; kind < FormKindCount; ++kind) {
        if (text == formKindTexts[static_cast<std::size_t>(kind)])
            return kind;
    }
    return NoForm;
}

bool AssessmentSession::allRated() const
{
    // Zero stands for unrated, so a single one makes this false.
    return std::none_of(scores.begin(), scores.end(), [](Score s) { return s == 0; });
}

} // namespace korvel::session
