#pragma once

// Checks shared by the fuzz targets.

#include "records/AssessmentRecord.h"
#include "records/RecordFile.h"
#include "records/UnitPC1.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdlib>

namespace korvel::fuzz {

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Whether every line of part is a line of message, in the same order: the
// reader adds its own lines to the parser's message (what a refusal means to
// the user) and may add more without the check going stale.
inline bool hasLinesOf(const QString &message, const QString &part)
{
    const QStringList lines = message.split(u'\n');
    qsizetype at = 0;
    for (const QString &line : part.split(u'\n')) {
        while (at < lines.size() && lines[at] != line)
            ++at;
        if (at == lines.size())
            return false;
        ++at;
    }
    return true;
}

inline bool sameRecord(const records::LoadedRecord &a, const records::LoadedRecord &b)
{
    return a.dateText == b.dateText && a.subjectName == b.subjectName && a.subjectJob == b.subjectJob
        && a.formKind == b.formKind && a.assessorRead == b.assessorRead && a.assessorName == b.assessorName
        && a.assessorJob == b.assessorJob && a.scores == b.scores;
}

// Opens the content of a record file; exactly one of a record and a message
// must come out, and an opened record must survive being written and opened
// again unchanged. Returns the result for further checks.
inline records::RecordOpenResult openAndCheck(
    const QByteArray &content, const QByteArray &key, int sessionFormKind)
{
    QBuffer buffer;
    buffer.setData(content);
    records::RecordOpenResult result = records::readRecord(buffer, key, sessionFormKind);

    check(result.record.has_value() != !result.error.isEmpty());
    if (!result.record)
        return result;

    const records::LoadedRecord &r = *result.record;
    for (session::Score s : r.scores)
        check(s <= records::MaxScore);
    check(r.assessorRead == session::hasAssessor(r.formKind));

    session::AssessmentSession s;
    s.formKind = sessionFormKind;
    records::applyLoadedRecord(s, r);
    QString problem;
    const std::optional<QByteArray> letters = records::recordLetters(s, key, &problem);
    if (!letters) {
        check(!problem.isEmpty()); // e.g. a lone CR in a text line
        return result;
    }
    QBuffer again;
    again.setData(*letters);
    const records::RecordOpenResult back = records::readRecord(again, key, sessionFormKind);
    check(back.record.has_value());
    check(sameRecord(*back.record, r));
    return result;
}

} // namespace korvel::fuzz
