#pragma once

// The records the Linux build writes for the Windows build to read under
// Wine: several people, every form, some competencies unrated, Cyrillic in
// every text field, quotes and a formula sign for the report's tables.

#include "session/AssessmentSession.h"

#include <QString>

#include <utility>
#include <vector>

namespace korvel::winetest {

struct RecordEntry
{
    QString fileName;
    session::AssessmentSession session;
};

inline std::vector<RecordEntry> recordSet()
{
    struct Row
    {
        const char16_t *file;
        int form;
        const char16_t *subject, *subjectJob, *assessor, *assessorJob;
        int seed;
    };
    static const Row rows[] = {
        { u"Петрова Анна Сергеевна.cry", session::SelfAssessment, u"Петрова Анна Сергеевна",
            u"Начальник отдела продаж", u"", u"", 1 },
        { u"Петрова Анна Сергеевна - Смирнов Олег.cry", session::ByManager, u"Петрова Анна Сергеевна",
            u"Начальник отдела продаж", u"Смирнов Олег", u"Директор «Юг»", 2 },
        { u"Петрова Анна Сергеевна - Ёлкин Пётр.cry", session::BySubordinate, u"Петрова Анна Сергеевна",
            u"Начальник отдела продаж", u"Ёлкин Пётр", u"Менеджер; стажёр", 3 },
        { u"Кузнецов Илья - Орлова Мария.cry", session::ByColleague, u"Кузнецов Илья", u"Главный инженер",
            u"Орлова Мария", u"Инженер, \"ПТО\"", 4 },
        { u"Кузнецов Илья - ООО Заря.cry", session::ByClient, u"Кузнецов Илья", u"Главный инженер",
            u"ООО Заря", u"=Закупки", 5 },
    };
    std::vector<RecordEntry> entries;
    for (const Row &r : rows) {
        session::AssessmentSession s;
        s.formKind = r.form;
        s.subjectName = QString::fromUtf16(r.subject);
        s.subjectJob = QString::fromUtf16(r.subjectJob);
        s.assessorName = QString::fromUtf16(r.assessor);
        s.assessorJob = QString::fromUtf16(r.assessorJob);
        s.dateText = QStringLiteral("0%1.12.2026").arg(r.seed);
        for (int c = 0; c < model::CompetencyCount; ++c) {
            // Every seventh competency of a record left unrated.
            const int v = (c * 5 + r.seed * 3) % 14;
            s.scores[static_cast<std::size_t>(c)] = static_cast<session::Score>((c + r.seed) % 7 ? v : 0);
        }
        entries.push_back({ QString::fromUtf16(r.file), std::move(s) });
    }
    return entries;
}

} // namespace korvel::winetest
