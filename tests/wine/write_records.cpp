// Writes a small folder of records with the Linux build's own record code,
// for the Windows build to read under Wine: several people, every form, some
// competencies unrated, Cyrillic in every text field.

#include "records/ProgramSettings.h"
#include "records/RecordFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <cstdio>

using namespace Qt::StringLiterals;
using korvel::session::AssessmentSession;

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: write_records FOLDER\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fputs("write_records: cannot create the folder\n", stderr);
        return 1;
    }
    struct Entry
    {
        const char16_t *file;
        int form;
        const char16_t *subject, *subjectJob, *assessor, *assessorJob;
        int seed;
    };
    const Entry entries[] = {
        { u"Петрова Анна Сергеевна.cry", korvel::session::SelfAssessment, u"Петрова Анна Сергеевна",
            u"Начальник отдела продаж", u"", u"", 1 },
        { u"Петрова Анна Сергеевна - Смирнов Олег.cry", korvel::session::ByManager, u"Петрова Анна Сергеевна",
            u"Начальник отдела продаж", u"Смирнов Олег", u"Директор «Юг»", 2 },
        { u"Петрова Анна Сергеевна - Ёлкин Пётр.cry", korvel::session::BySubordinate, u"Петрова Анна Сергеевна",
            u"Начальник отдела продаж", u"Ёлкин Пётр", u"Менеджер; стажёр", 3 },
        { u"Кузнецов Илья - Орлова Мария.cry", korvel::session::ByColleague, u"Кузнецов Илья",
            u"Главный инженер", u"Орлова Мария", u"Инженер, \"ПТО\"", 4 },
        { u"Кузнецов Илья - ООО Заря.cry", korvel::session::ByClient, u"Кузнецов Илья", u"Главный инженер",
            u"ООО Заря", u"=Закупки", 5 },
    };
    const QByteArray key = korvel::records::defaultProgramSettings().recordKey;
    for (const Entry &e : entries) {
        AssessmentSession s;
        s.formKind = e.form;
        s.subjectName = QString::fromUtf16(e.subject);
        s.subjectJob = QString::fromUtf16(e.subjectJob);
        s.assessorName = QString::fromUtf16(e.assessor);
        s.assessorJob = QString::fromUtf16(e.assessorJob);
        s.dateText = u"0%1.12.2026"_s.arg(e.seed);
        for (int c = 0; c < korvel::model::CompetencyCount; ++c) {
            // Every seventh competency of a record left unrated.
            const int v = (c * 5 + e.seed * 3) % 14;
            s.scores[static_cast<std::size_t>(c)] = static_cast<korvel::session::Score>((c + e.seed) % 7 ? v : 0);
        }
        QString error;
        if (!korvel::records::saveRecordFile(folder + u'/' + QString::fromUtf16(e.file), s, key, &error)) {
            std::fprintf(stderr, "write_records: %s\n", qPrintable(error));
            return 1;
        }
    }
    return 0;
}
