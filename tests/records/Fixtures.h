/*
 * Supplies the record tests with two sessions, the exact record text expected for each, and record
 * letters that come from outside the C++ code. A session and its text describe the same data
 * twice, so a test can go from session to text or from text to session and compare with the other
 * half; both halves must be changed together. A third session holds unrelated values and serves as
 * the target when a record is applied. The sessions are built anew on each call, so a test may
 * change its copy without affecting another.
 */
#pragma once

// Sessions and their records shared by the record tests. The letters were
// made by reference/records.py with the independent reference/pc1.py
// (written from the format description, not from the C++).

#include "session/AssessmentSession.h"

#include <QByteArray>
#include <QString>

#include <string>

namespace korvel::records::testing {

// Windows-1251 bytes of the default record key "h6p1x9rж5нюu;851".
inline const QByteArray DefaultKey("\x68\x36\x70\x31\x78\x39\x72\xe6\x35\xed\xfe\x75\x3b\x38\x35\x31", 16);

inline session::AssessmentSession selfSession()
{
    session::AssessmentSession s;
    s.formKind = session::SelfAssessment;
    s.dateText = QStringLiteral("22.12.2026");
    s.subjectName = QStringLiteral("Иванов И.И.");
    s.subjectJob = QStringLiteral("Менеджер по продажам");
    // Covers the whole scale, both ends 0 and 13 included, and is not in ascending order, so
    // swapped or shifted scores show up in a comparison.
    s.scores = { 7, 13, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 0, 13, 1 };
    return s;
}

inline const QString SelfRecordText
    = QStringLiteral("22.12.2026\r\n"
                     "Иванов И.И.\r\n"
                     "Менеджер по продажам\r\n"
                     "Самооценка\r\n"
                     "7\r\n13\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n8\r\n9\r\n10\r\n11\r\n12\r\n0\r\n13\r\n1\r\n");

// Belongs to SelfRecordText. If that text changes, these letters must be made again with the
// reference script; taking them from the C++ code would end their independence.
inline const QByteArray SelfRecordLetters(
    "nhobdfbonmgmjanphlpppfmppojojbpllglgaiedhbcjbffoikeeljamobekhgiebeibbcmkcchkolkljmpbgiebeidhiadn"
    "aneecgakiopikehlfamcphlllhmgmejloodjiiakjlmiiicfmdijcbaknafpejgpllbnenoijgdglgfkakiemkmngnegcmai"
    "fmocnmjmlmfcgfbohkjjkkonjddegemo");

inline session::AssessmentSession colleagueSession()
{
    session::AssessmentSession s;
    s.formKind = session::ByColleague;
    s.dateText = QStringLiteral("01.02.2027");
    s.subjectName = QStringLiteral("Петрова А.С.");
    s.subjectJob = QStringLiteral("Руководитель отдела");
    s.assessorName = QStringLiteral("Сидоров В.В.");
    s.assessorJob = QStringLiteral("Инженер");
    // Mostly 1 to 13 in order, then 0 and two equal scores. The order differs from the
    // self-assessment, so one set cannot pass for the other.
    s.scores = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 7, 7 };
    return s;
}

inline const QString ColleagueRecordText
    = QStringLiteral("01.02.2027\r\n"
                     "Петрова А.С.\r\n"
                     "Руководитель отдела\r\n"
                     "Оценка коллеги\r\n"
                     "Сидоров В.В.\r\n"
                     "Инженер\r\n"
                     "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n0\r\n7\r\n7\r\n");

inline const QByteArray ColleagueRecordLetters(
    "nfoncnpmlncilehpkldecohnidpicaodbcfaakaidmoojmfkbbepcjnjpahhennkalojoafjbmaiahfpeijlakedddpinmjb"
    "bkbmbcoheofbhjeaoekmencpeikcphflgnnpkemlofdgochnmeindhmmnnjhmgbidcdjmmiecmplipikebcbpkbdjddabchl"
    "iekaedonliidkjelkdjnfcalapilbbcmpfikkopkknjgadnbfhkinipekbapdhmfienjcbneahmmfhibjeoe");

// A session that differs from both fixtures in every field the records set.
inline session::AssessmentSession busySession()
{
    session::AssessmentSession s;
    s.formKind = session::ByManager;
    s.dateText = QStringLiteral("старая дата");
    s.subjectName = QStringLiteral("Прежний");
    s.subjectJob = QStringLiteral("Прежняя должность");
    s.assessorName = QStringLiteral("Прежний оценивающий");
    s.assessorJob = QStringLiteral("Прежняя должность оценивающего");
    // The array as a whole differs from both fixtures, though single places agree: the
    // self-assessment also has a 5, at index 6. Compare whole arrays, not one element.
    s.scores.fill(5);
    // Records do not carry this field or the two below. Their values must still be here after a
    // record has been applied.
    s.currentCompetency = 9;
    s.isSaved = true;
    s.viewerMode = true;
    return s;
}

// Compares field by field, so a field added to the session goes unnoticed here until it is added
// to this list.
inline bool sameSession(const session::AssessmentSession &a, const session::AssessmentSession &b)
{
    return a.formKind == b.formKind && a.subjectName == b.subjectName && a.subjectJob == b.subjectJob
        && a.assessorName == b.assessorName && a.assessorJob == b.assessorJob && a.dateText == b.dateText
        && a.scores == b.scores && a.currentCompetency == b.currentCompetency && a.isSaved == b.isSaved
        && a.viewerMode == b.viewerMode;
}

// For readable failure messages.
inline std::string utf8(const QString &s)
{
    return s.toStdString();
}

} // namespace korvel::records::testing
