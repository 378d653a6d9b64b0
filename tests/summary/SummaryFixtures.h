#pragma once

// Records for the summary tests, built in memory or written as .cry files,
// and a reader of CSV that knows nothing of the writer.

#include "records/AssessmentRecord.h"
#include "records/RecordFile.h"
#include "session/AssessmentSession.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvel::summary::testing {

// The forms, short, for tables of planned records.
constexpr int S = session::SelfAssessment;
constexpr int M = session::ByManager;
constexpr int Sub = session::BySubordinate;
constexpr int Col = session::ByColleague;
constexpr int Cli = session::ByClient;

// Windows-1251 bytes of the default record key "h6p1x9rж5нюu;851".
inline const QByteArray DefaultKey("\x68\x36\x70\x31\x78\x39\x72\xe6\x35\xed\xfe\x75\x3b\x38\x35\x31", 16);

using Scores = std::array<int, model::CompetencyCount>;

// Every competency rated v, then the listed ones changed: { competency, score }.
inline Scores scores(int v, std::initializer_list<std::pair<int, int>> changed = {})
{
    Scores s;
    s.fill(v);
    for (const auto &[c, value] : changed)
        s[std::size_t(c)] = value;
    return s;
}

struct PlannedRecord
{
    int form;
    const char *name; // UTF-8
    const char *job;
    Scores scores;
    // nullptr: an assessor of its own, since one assessor's records of a
    // form count once.
    const char *assessor = nullptr;
    const char *date = "22.12.2026";
};

inline session::AssessmentSession sessionOf(const PlannedRecord &plan)
{
    static int assessors = 0;
    session::AssessmentSession s;
    s.formKind = plan.form;
    s.dateText = QString::fromUtf8(plan.date);
    s.subjectName = QString::fromUtf8(plan.name);
    s.subjectJob = QString::fromUtf8(plan.job);
    if (session::hasAssessor(plan.form)) {
        s.assessorName = plan.assessor ? QString::fromUtf8(plan.assessor)
                                       : QStringLiteral("Оценивающий %1").arg(++assessors);
        s.assessorJob = QStringLiteral("Инженер");
    }
    for (std::size_t c = 0; c < s.scores.size(); ++c)
        s.scores[c] = session::Score(plan.scores[c]);
    return s;
}

inline records::LoadedRecord recordOf(const PlannedRecord &plan)
{
    const session::AssessmentSession s = sessionOf(plan);
    records::LoadedRecord r;
    r.dateText = s.dateText;
    r.subjectName = s.subjectName;
    r.subjectJob = s.subjectJob;
    r.formKind = s.formKind;
    r.assessorRead = session::hasAssessor(s.formKind);
    r.assessorName = s.assessorName;
    r.assessorJob = s.assessorJob;
    r.scores = s.scores;
    return r;
}

// The whole file; empty when it cannot be read.
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// Writes the record as a .cry file (folders made as needed); false on
// failure. Plain writes: the atomic save syncs every file to disk, too slow
// for hundreds of fixtures.
inline bool writeRecord(const QString &path, const PlannedRecord &plan, QByteArrayView key = DefaultKey)
{
    QString error;
    const std::optional<QByteArray> letters = records::recordLetters(sessionOf(plan), key, &error);
    return letters && writeBytes(path, *letters);
}

// RFC 4180, read independently of the writer: fields split at commas outside
// quotes, "" inside quotes is one quote, records end with CR LF. A lone LF
// outside quotes is an error (the writer must end lines with CR LF).
inline std::vector<QStringList> parseCsv(const QByteArray &bytes, QString *error)
{
    std::vector<QStringList> rows;
    const QString text = QString::fromUtf8(bytes);
    QStringList row;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
            fieldStarted = false;
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << field;
            rows.push_back(row);
            row.clear();
            field.clear();
            fieldStarted = false;
            ++i;
        } else if (c == u'\r' || c == u'\n' || c == u'"') {
            *error = QStringLiteral("stray character at %1").arg(i);
            return {};
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted || fieldStarted || !row.isEmpty())
        *error = QStringLiteral("the last line has no CR LF");
    return rows;
}

inline std::string utf8(const QString &s)
{
    return s.toStdString();
}

} // namespace korvel::summary::testing
