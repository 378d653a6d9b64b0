#pragma once

// Folders of records for the summary screen, written by the records core, and
// the figures a reader works out by hand from the scores written.

#include "records/RecordFile.h"
#include "session/AssessmentSession.h"
#include "summary/Summary.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace summarydata {

using Scores = std::array<korvel::session::Score, 16>;

struct Record
{
    QString file; // relative to the folder
    int kind; // 0..4
    QString subjectName, subjectJob;
    Scores scores;
};

// Varied scores 1..13, with the competencies in `unrated` left at 0.
inline Scores scores(int seed, std::initializer_list<int> unrated = {})
{
    Scores s {};
    for (int c = 0; c < 16; ++c)
        s[static_cast<std::size_t>(c)] = static_cast<korvel::session::Score>(1 + (c * 7 + seed * 5) % 13);
    for (int c : unrated)
        s[static_cast<std::size_t>(c)] = 0;
    return s;
}

inline Scores flat(int score)
{
    Scores s {};
    s.fill(static_cast<korvel::session::Score>(score));
    return s;
}

const QString Ivanov = QStringLiteral("Иванов И.И.");
const QString IvanovJob = QStringLiteral("Инженер-механик");
const QString Petrov = QStringLiteral("Петров П.П.");
const QString PetrovJob = QStringLiteral("Мастер участка");

// Иванов with all five groups, three of them at three records, one rating
// left out; Петров with two colleagues and one client, below the default
// minimum of three.
// High on the even competencies, middling on the odd ones, lowest on the last.
inline Scores ivanovSelf()
{
    Scores s {};
    for (int c = 0; c < 16; ++c)
        s[static_cast<std::size_t>(c)] = c % 2 == 0 ? 13 : 7;
    s[15] = 1;
    return s;
}

inline std::vector<Record> circleOfRaters()
{
    std::vector<Record> records {
        { QStringLiteral("ivanov/self.cry"), 0, Ivanov, IvanovJob, ivanovSelf() },
        { QStringLiteral("ivanov/manager.cry"), 1, Ivanov, IvanovJob, scores(1) },
        { QStringLiteral("ivanov/sub1.cry"), 2, Ivanov, IvanovJob, scores(2, { 4 }) },
        { QStringLiteral("ivanov/sub2.cry"), 2, Ivanov, IvanovJob, scores(3) },
        { QStringLiteral("ivanov/sub3.cry"), 2, Ivanov, IvanovJob, scores(4) },
        { QStringLiteral("ivanov/col1.cry"), 3, Ivanov, IvanovJob, scores(5) },
        { QStringLiteral("ivanov/col2.cry"), 3, Ivanov, IvanovJob, scores(6) },
        { QStringLiteral("ivanov/col3.cry"), 3, Ivanov, IvanovJob, scores(7) },
        { QStringLiteral("ivanov/cl1.cry"), 4, Ivanov, IvanovJob, scores(8) },
        { QStringLiteral("ivanov/cl2.cry"), 4, Ivanov, IvanovJob, scores(9) },
        { QStringLiteral("ivanov/cl3.cry"), 4, Ivanov, IvanovJob, scores(10) },
        { QStringLiteral("petrov-self.cry"), 0, Petrov, PetrovJob, scores(11) },
        { QStringLiteral("petrov-manager.cry"), 1, Petrov, PetrovJob, scores(12) },
        { QStringLiteral("petrov-col1.cry"), 3, Petrov, PetrovJob, flat(1) },
        { QStringLiteral("petrov-col2.cry"), 3, Petrov, PetrovJob, flat(2) },
        { QStringLiteral("petrov-client.cry"), 4, Petrov, PetrovJob, flat(3) },
    };
    return records;
}

inline bool writeRecord(const QString &folder, const Record &r, QByteArrayView key)
{
    korvel::session::AssessmentSession s;
    s.formKind = r.kind;
    s.subjectName = r.subjectName;
    s.subjectJob = r.subjectJob;
    if (r.kind != 0) {
        s.assessorName = QStringLiteral("Оценщик %1").arg(r.file.section(u'/', -1));
        s.assessorJob = QStringLiteral("Должность");
    }
    s.dateText = QStringLiteral("05.03.2004");
    s.scores = r.scores;
    const QString path = QDir(folder).filePath(r.file);
    QDir().mkpath(QFileInfo(path).path());
    QString error;
    if (!korvel::records::saveRecordFile(path, s, key, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

inline bool writeFolder(const QString &folder, const std::vector<Record> &records, QByteArrayView key)
{
    for (const Record &r : records) {
        if (!writeRecord(folder, r, key))
            return false;
    }
    return true;
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

struct Figure
{
    int count = 0;
    double mean = 0;
    long long sum = 0;
    long long squares = 0; // the sum of the squared ratings
};

// The mean and number of the non-zero ratings of competency c among the
// records of a person whose kind is one of `kinds`.
inline Figure figure(
    const std::vector<Record> &records, const QString &subject, const std::vector<int> &kinds, int c)
{
    Figure f;
    double sum = 0;
    for (const Record &r : records) {
        if (r.subjectName != subject || std::find(kinds.begin(), kinds.end(), r.kind) == kinds.end())
            continue;
        const int score = r.scores[static_cast<std::size_t>(c)];
        if (score == 0)
            continue;
        ++f.count;
        sum += score;
        f.sum += score;
        f.squares += static_cast<long long>(score) * score;
    }
    if (f.count)
        f.mean = sum / f.count;
    return f;
}

// Whether the anonymity rule hides competency c of a shown group of kind 2..4:
// rated, but by fewer than minimumRaters of its records.
inline bool hiddenCompetency(
    const std::vector<Record> &records, const QString &subject, int kind, int c, int minimumRaters = 3)
{
    const int count = figure(records, subject, { kind }, c).count;
    return kind >= 2 && count > 0 && count < minimumRaters;
}

// As figure(), without the kinds whose ratings of competency c are hidden.
inline Figure shownFigure(const std::vector<Record> &records, const QString &subject,
    const std::vector<int> &kinds, int c, int minimumRaters = 3)
{
    std::vector<int> shown;
    for (const int kind : kinds) {
        if (!hiddenCompetency(records, subject, kind, c, minimumRaters))
            shown.push_back(kind);
    }
    return figure(records, subject, shown, c);
}

// numerator / denominator with one decimal and a decimal comma, a half going
// to the even tenth, the sign as the screen writes it when `signed_`.
inline QString tenthsText(long long numerator, long long denominator, bool signed_ = false)
{
    const long long n = std::llabs(numerator) * 10;
    long long q = n / denominator;
    const long long twice = 2 * (n % denominator);
    if (twice > denominator || (twice == denominator && q % 2))
        ++q;
    const QString text = QString::number(q / 10) + u',' + QString::number(q % 10);
    if (!signed_ || q == 0)
        return text;
    return (numerator > 0 ? QStringLiteral("+") : QStringLiteral("−")) + text;
}

// r_wg = 1 − s² / 14 in hundredths, cut down, and its level, from two
// ratings on: " · 0,85 высокое".
inline QString agreementText(const Figure &f)
{
    if (f.count < 2)
        return {};
    // 100 · r_wg = 100 − 100 · (nΣx² − (Σx)²) / (14 · n(n − 1)).
    const long long spread = f.count * f.squares - f.sum * f.sum;
    const long long below = 14LL * f.count * (f.count - 1);
    const long long hundredths = std::max(0LL, 100 - (100 * spread + below - 1) / below);
    const QString level = hundredths >= 71 ? QStringLiteral("высокое")
        : hundredths >= 51                 ? QStringLiteral("умеренное")
                                           : QStringLiteral("низкое");
    return QStringLiteral(" · %1,%2 %3")
        .arg(hundredths / 100)
        .arg(hundredths % 100, 2, 10, QChar(u'0'))
        .arg(level);
}

inline QString cellText(const Figure &f)
{
    return f.count ? QStringLiteral("%1 (%2)").arg(tenthsText(f.sum, f.count)).arg(f.count) + agreementText(f)
                   : QStringLiteral("—");
}

} // namespace summarydata
