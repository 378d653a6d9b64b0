/*
 * Draws sessions from one seeded random engine, turns each into letters with recordLetters under
 * the given key and writes them as numbered .cry files. All picks share that engine, so adding,
 * dropping or reordering one changes the records after it for the same seed. The first failure
 * ends the run with false and leaves the files already written in place.
 */
#pragma once

// N random valid records in a folder, for the benchmarks: about ten records
// per person, every form, now and then an unrated competency, a thousand
// files per subfolder.

#include "records/RecordFile.h"
#include "session/AssessmentSession.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <random>

namespace korvel::bench {

inline bool generateRecords(const QString &folder, int count, QByteArrayView key, unsigned seed = 360)
{
    static const char16_t *const surnames[] = { u"Иванов", u"Петрова", u"Сидоров", u"Кузнецова", u"Смирнов",
        u"Попова", u"Лебедев", u"Козлова", u"Новиков", u"Морозова", u"Ёлкин", u"Волкова" };
    static const char16_t *const jobs[] = { u"Менеджер по продажам", u"Руководитель отдела", u"Инженер",
        u"Начальник цеха", u"Главный бухгалтер" };
    std::mt19937 random(seed);
    // The floor of one is needed because pick takes at least 1: 25 records give 2 people, 5 give
    // 1.
    const int people = std::max(1, count / 10);
    auto pick = [&random](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };

    for (int i = 0; i < count; ++i) {
        session::AssessmentSession s;
        const int person = pick(people);
        // The number keeps people apart when surnames repeat: 3 and 15 both take index 3 of the
        // twelve.
        s.subjectName = QStringLiteral("%1 %2 А.Б.")
                            .arg(QString::fromUtf16(surnames[person % std::size(surnames)]))
                            .arg(person);
        s.subjectJob = QString::fromUtf16(jobs[person % std::size(jobs)]);
        s.formKind = pick(session::FormKindCount);
        s.dateText = QStringLiteral("%1.12.2026").arg(1 + pick(28), 2, 10, QLatin1Char('0'));
        if (session::hasAssessor(s.formKind)) {
            s.assessorName = QStringLiteral("Оценивающий %1").arg(pick(100000));
            s.assessorJob = QString::fromUtf16(jobs[std::size_t(pick(int(std::size(jobs))))]);
        }
        for (session::Score &score : s.scores)
            score = session::Score(pick(20) == 0 ? 0 : 1 + pick(13));

        // Record 12345 becomes d0012/r0012345.cry; the subfolder is made at the first record of
        // its thousand.
        const QString sub = QStringLiteral("%1/d%2").arg(folder).arg(i / 1000, 4, 10, QLatin1Char('0'));
        if (i % 1000 == 0 && !QDir().mkpath(sub))
            return false;
        QString error;
        const std::optional<QByteArray> letters = records::recordLetters(s, key, &error);
        QFile file(QStringLiteral("%1/r%2.cry").arg(sub).arg(i, 7, 10, QLatin1Char('0')));
        if (!letters || !file.open(QIODevice::WriteOnly) || file.write(*letters) != letters->size())
            return false;
    }
    return true;
}

} // namespace korvel::bench
