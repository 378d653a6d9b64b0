// The record text: layout, name base, parsing.

#include "records/AssessmentRecord.h"
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace korvel;
using namespace korvel::records;
using namespace korvel::records::testing;

namespace {

// Puts CR LF after each entry, the last one included, because a record ends its final line too:
// two entries give two CR LF pairs, not one.
QString lines(std::initializer_list<QString> list)
{
    QString text;
    for (const QString &l : list)
        text += l + QStringLiteral("\r\n");
    return text;
}

// Gives each score as plain decimal text, so 7 becomes "7" and 13 becomes "13". The result stays a
// list, which lets a test swap or drop one score line before joining.
QStringList scoreLines(std::initializer_list<int> scores)
{
    QStringList out;
    for (int s : scores)
        out << QString::number(s);
    return out;
}

// Does for a QStringList what lines() does for a braced list. Tests use it after they have
// changed, added or removed a line by index.
QString joinCrLf(const QStringList &list)
{
    QString text;
    for (const QString &l : list)
        text += l + QStringLiteral("\r\n");
    return text;
}

// The four lines that come before the scores in the 20-line layout. Tests rely on this length: the
// score of competency n stands at index 4 + n - 1, so one more line here would shift those
// indexes.
QStringList selfHead()
{
    return { QStringLiteral("22.12.2026"), QStringLiteral("Иванов И.И."), QStringLiteral("Менеджер"),
        QStringLiteral("Самооценка") };
}

// A full set of valid scores: 4 head lines and these 16 make a complete 20-line record. With
// fewer, parsing would fail on a missing score instead of on what a test has changed.
const QStringList SixteenOnes = scoreLines({ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 });

} // namespace

// ------------------------------------------------------------- writing

TEST(RecordText, SelfAssessmentIsTwentyLinesByteForByte)
{
    const QString text = recordText(selfSession());
    EXPECT_EQ(utf8(text), utf8(SelfRecordText));
    // Counts line ends, not pieces: 4 head lines and 16 scores give 20 CR LF pairs.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), SelfRecordLineCount);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
}

TEST(RecordText, ColleagueIsTwentyTwoLinesByteForByte)
{
    const QString text = recordText(colleagueSession());
    EXPECT_EQ(utf8(text), utf8(ColleagueRecordText));
    // The assessor's name and job add two lines between the form text and the scores: 4 + 2 + 16 =
    // 22.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), AssessorRecordLineCount);
}

TEST(RecordText, EveryOuterFormHasItsTextAndTheAssessor)
{
    for (int kind = 1; kind <= 4; ++kind) {
        session::AssessmentSession s = colleagueSession();
        s.formKind = kind;
        const QStringList l = recordText(s).split(QStringLiteral("\r\n"));
        // Has to be an ASSERT: with a shorter list the index reads below, up to 22, would run past
        // its end.
        ASSERT_EQ(l.size(), 23); // 22 lines and the empty rest after the last CR LF
        EXPECT_EQ(l[3], session::formKindText(kind));
        EXPECT_EQ(l[4], s.assessorName);
        EXPECT_EQ(l[5], s.assessorJob);
        EXPECT_EQ(l[22], QString());
    }
}

TEST(RecordText, SelfAssessmentLeavesTheAssessorOut)
{
    // Fills in an assessor that the form does not use. The output must still equal the fixture, so
    // leftover assessor data in a session cannot reach a self-assessment record.
    session::AssessmentSession s = selfSession();
    s.assessorName = QStringLiteral("Не пишется");
    s.assessorJob = QStringLiteral("Тоже");
    EXPECT_EQ(utf8(recordText(s)), utf8(SelfRecordText));
}

TEST(RecordText, NoFormIsTwentyLinesWithEmptyFormLine)
{
    session::AssessmentSession s = selfSession();
    s.formKind = session::NoForm;
    s.assessorName = QStringLiteral("Не пишется");
    QString expected = SelfRecordText;
    // Removes the form text but keeps its CR LF. The form line thus stays as an empty line and the
    // first score remains at index 4, where the parser looks for it.
    expected.replace(QStringLiteral("Самооценка\r\n"), QStringLiteral("\r\n"));
    EXPECT_EQ(utf8(recordText(s)), utf8(expected));
    EXPECT_EQ(recordText(s).count(QStringLiteral("\r\n")), 20);
}

TEST(RecordText, UnratedIsZeroAndTextsAreNotTrimmed)
{
    // Starts from a default session and sets no scores, so the sixteen zeros expected below are
    // what unrated competencies are written as. The blanks around the name and job must come out
    // unchanged.
    session::AssessmentSession s;
    s.formKind = session::SelfAssessment;
    s.dateText = QStringLiteral("01.01.2027");
    s.subjectName = QStringLiteral("   ");
    s.subjectJob = QStringLiteral(" x ");
    const QString expected = lines({ QStringLiteral("01.01.2027"), QStringLiteral("   "),
                                 QStringLiteral(" x "), QStringLiteral("Самооценка") })
        + joinCrLf(scoreLines({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(utf8(recordText(s)), utf8(expected));
}

TEST(RecordText, ProblemsNameTheFieldNotItsContent)
{
    // An empty string means that the session can be written as a record; other results describe
    // the problem.
    EXPECT_EQ(recordTextProblem(selfSession()), QString());
    EXPECT_EQ(recordTextProblem(colleagueSession()), QString());

    session::AssessmentSession s = colleagueSession();
    // A CR LF inside a name would split it over two lines and push every later line down by one,
    // so a reader would take the wrong lines for job, form and scores.
    s.subjectName = QStringLiteral("Секрет\r\nвторая");
    EXPECT_NE(recordTextProblem(s), QString());
    EXPECT_FALSE(recordTextProblem(s).contains(QStringLiteral("Секрет")));

    s = colleagueSession();
    // The Cyrillic part can be written in Windows-1251, the two Japanese characters cannot. One
    // such character is enough to refuse the field.
    s.assessorJob = QStringLiteral("Дзё 日本");
    EXPECT_NE(recordTextProblem(s), QString());

    s = colleagueSession();
    // The text is built from a QChar so that the NUL is really its first character. It must be
    // refused although the "1" after it is harmless.
    s.dateText = QString(QChar(0)) + QStringLiteral("1");
    EXPECT_NE(recordTextProblem(s), QString());

    s = colleagueSession();
    // A lone LF is refused when writing, although the parser does not split at it and would keep
    // it inside the field.
    s.subjectJob = QStringLiteral("a\nb");
    EXPECT_NE(recordTextProblem(s), QString());

    s = colleagueSession();
    // The scale ends at 13, so 14 is the nearest value above it. Index 15 is the last competency,
    // which shows that the check reaches the end of the array.
    s.scores[15] = 14;
    EXPECT_NE(recordTextProblem(s), QString());

    s = colleagueSession();
    // The outer forms are 1 to 4, so 5 is the first kind without a form text.
    s.formKind = 5;
    EXPECT_NE(recordTextProblem(s), QString());

    // The assessor is not written in a self-assessment, so it is not checked.
    s = selfSession();
    s.assessorName = QStringLiteral("日本");
    EXPECT_EQ(recordTextProblem(s), QString());
}

// ----------------------------------------------------------- name base

TEST(RecordNameBase, FollowsTheForm)
{
    EXPECT_EQ(recordNameBase(selfSession()), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(recordNameBase(colleagueSession()), QStringLiteral("Петрова А.С. - Сидоров В.В."));
    session::AssessmentSession s = colleagueSession();
    s.formKind = session::NoForm;
    EXPECT_EQ(recordNameBase(s), QStringLiteral("Петрова А.С."));
    s.formKind = session::ByClient;
    // An empty assessor name does not bring back the short form of the name: the separator stays,
    // with nothing after it.
    s.assessorName.clear();
    EXPECT_EQ(recordNameBase(s), QStringLiteral("Петрова А.С. - "));
}

// ------------------------------------------------------------- parsing

TEST(ParseRecord, SelfAssessment)
{
    // The session kind passed in differs from the form in the text. Getting SelfAssessment back
    // therefore shows that a matching form line wins over the session.
    const RecordParse p = parseRecordText(SelfRecordText, session::ByManager);
    // The parse result is dereferenced below, so the test must stop here if there is no record.
    // The parser's own message is printed with the failure.
    ASSERT_TRUE(p.record.has_value()) << utf8(p.error);
    EXPECT_TRUE(p.error.isEmpty());
    const LoadedRecord &r = *p.record;
    EXPECT_EQ(r.dateText, QStringLiteral("22.12.2026"));
    EXPECT_EQ(r.subjectName, QStringLiteral("Иванов И.И."));
    EXPECT_EQ(r.subjectJob, QStringLiteral("Менеджер по продажам"));
    EXPECT_EQ(r.formKind, session::SelfAssessment);
    EXPECT_FALSE(r.assessorRead);
    EXPECT_EQ(r.scores, selfSession().scores);
}

TEST(ParseRecord, Colleague)
{
    // The reverse of the case above: the session is a self-assessment, yet the text's form line
    // selects the 22-line layout and its two assessor lines are read.
    const RecordParse p = parseRecordText(ColleagueRecordText, session::SelfAssessment);
    ASSERT_TRUE(p.record.has_value()) << utf8(p.error);
    const LoadedRecord &r = *p.record;
    EXPECT_EQ(r.formKind, session::ByColleague);
    EXPECT_TRUE(r.assessorRead);
    EXPECT_EQ(r.assessorName, QStringLiteral("Сидоров В.В."));
    EXPECT_EQ(r.assessorJob, QStringLiteral("Инженер"));
    EXPECT_EQ(r.scores, colleagueSession().scores);
}

TEST(ParseRecord, RoundTripOfEveryForm)
{
    for (int kind = -1; kind <= 4; ++kind) {
        session::AssessmentSession s = colleagueSession();
        s.formKind = kind;
        // A record without a form text takes the session's layout: read it
        // while the session, too, has no form.
        const RecordParse p = parseRecordText(recordText(s), kind == -1 ? -1 : 2);
        ASSERT_TRUE(p.record.has_value()) << kind << utf8(p.error);
        // Starts from a session with other values throughout, so a field that applying forgets
        // keeps its old value and shows up in the comparisons.
        session::AssessmentSession back = busySession();
        applyLoadedRecord(back, *p.record);
        EXPECT_EQ(back.formKind, kind);
        EXPECT_EQ(back.scores, s.scores);
        EXPECT_EQ(back.dateText, s.dateText);
        if (kind > 0) {
            EXPECT_EQ(back.assessorName, s.assessorName);
            EXPECT_EQ(back.assessorJob, s.assessorJob);
        } else {
            // Kinds -1 and 0 write no assessor, so applying such a record must leave the name that
            // the session already had.
            EXPECT_EQ(back.assessorName, busySession().assessorName);
        }
        // Writing the loaded session again must give the same text. This also covers the subject's
        // name and job, which are not compared one by one above.
        EXPECT_EQ(recordText(back), recordText(s));
    }
}

TEST(ParseRecord, FormTextIsMatchedExactly)
{
    struct Case
    {
        QString formLine;
        int sessionKind;
        int expectedKind;
    };
    // In the first case the session has kind 3 but 0 is expected, so the result must come from the
    // line. In the cases with -1 a match would give 0, so getting -1 back shows that blanks at
    // either end prevent it.
    const Case cases[] = {
        { QStringLiteral("Самооценка"), 3, 0 },
        { QStringLiteral("самооценка"), 0, 0 }, // no match: the session's kind 0 stays
        { QStringLiteral("Самооценка "), -1, -1 }, // trailing blank: no match
        { QStringLiteral(" Самооценка"), -1, -1 },
        { QStringLiteral("САМООЦЕНКА"), 0, 0 },
    };
    for (const Case &c : cases) {
        QStringList l = selfHead();
        l[3] = c.formLine;
        const RecordParse p = parseRecordText(joinCrLf(l + SixteenOnes), c.sessionKind);
        ASSERT_TRUE(p.record.has_value()) << utf8(c.formLine) << utf8(p.error);
        EXPECT_EQ(p.record->formKind, c.expectedKind) << utf8(c.formLine);
        EXPECT_FALSE(p.record->assessorRead);
    }
}

TEST(ParseRecord, UnmatchedFormTakesTheSessionsOuterLayout)
{
    // Line 3 matches nothing, the session has form 2: the 22-line layout.
    QStringList l = { QStringLiteral("d"), QStringLiteral("n"), QStringLiteral("j"),
        QStringLiteral("оценка коллеги"), QStringLiteral("A"), QStringLiteral("B") };
    const RecordParse p = parseRecordText(joinCrLf(l + SixteenOnes), session::BySubordinate);
    ASSERT_TRUE(p.record.has_value()) << utf8(p.error);
    // The form line differs from the colleague form's text only in its first letter, but a near
    // match does not count: the kind stays the session's own.
    EXPECT_EQ(p.record->formKind, session::BySubordinate);
    EXPECT_TRUE(p.record->assessorRead);
    EXPECT_EQ(p.record->assessorName, QStringLiteral("A"));
}

TEST(ParseRecord, TextAfterTheLastScoreLineIsIgnored)
{
    // The record's last CR LF comes before the tail, so the tail starts a line after the sixteenth
    // score. Its content, even a lone CR or LF, must not change the scores or cause an error.
    for (const QString &tail : { QStringLiteral("x"), QStringLiteral("\r"), QStringLiteral("\n"),
             QStringLiteral("\xe5"), QStringLiteral("more\r\nlines\r\n") }) {
        const RecordParse p = parseRecordText(SelfRecordText + tail, session::NoForm);
        ASSERT_TRUE(p.record.has_value()) << utf8(tail);
        EXPECT_EQ(p.record->scores, selfSession().scores);
    }
}

TEST(ParseRecord, ScoreSyntax)
{
    struct Case
    {
        QString line;
        std::optional<int> value; // nullopt: "'line' is not a valid integer value"
    };
    // A sign and leading zeros are accepted, blanks and other number bases are not. "99999999999"
    // does not fit into a 32-bit int, so it counts as invalid syntax and not as a score outside
    // the scale.
    const Case cases[] = {
        { QStringLiteral("0"), 0 },
        { QStringLiteral("13"), 13 },
        { QStringLiteral("+5"), 5 },
        { QStringLiteral("-0"), 0 },
        { QStringLiteral("007"), 7 },
        { QStringLiteral(""), std::nullopt },
        { QStringLiteral(" 5"), std::nullopt },
        { QStringLiteral("5 "), std::nullopt },
        { QStringLiteral("1 2"), std::nullopt },
        { QStringLiteral("+"), std::nullopt },
        { QStringLiteral("-"), std::nullopt },
        { QStringLiteral("+-1"), std::nullopt },
        { QStringLiteral("$A"), std::nullopt },
        { QStringLiteral("0x5"), std::nullopt },
        { QStringLiteral("5\r"), std::nullopt },
        { QStringLiteral("٣"), std::nullopt }, // a digit, but not an ASCII one
        { QStringLiteral("99999999999"), std::nullopt },
        { QStringLiteral("abc"), std::nullopt },
    };
    for (const Case &c : cases) {
        QStringList l = selfHead() + SixteenOnes;
        // The list index counts from the first head line: 4 + 7 = 11 is the eighth score, which
        // the parser stores in scores[7].
        l[4 + 7] = c.line; // competency 8
        const RecordParse p = parseRecordText(joinCrLf(l), session::SelfAssessment);
        if (c.value) {
            ASSERT_TRUE(p.record.has_value()) << utf8(c.line) << utf8(p.error);
            EXPECT_EQ(p.record->scores[7], *c.value) << utf8(c.line);
        } else {
            EXPECT_FALSE(p.record.has_value()) << utf8(c.line);
            // A CR is shown as an escape, so that the quote stays on one line.
            const QString shown = QString(c.line).replace(u'\r', QStringLiteral("\\r"));
            EXPECT_EQ(utf8(p.error), utf8(QStringLiteral("'%1' is not a valid integer value").arg(shown)));
        }
    }
}

TEST(ParseRecord, ScoreOutsideTheScaleIsRefused)
{
    // These are valid integers, up to both ends of a 32-bit int, so they pass the syntax check and
    // must fail on the range. 256 would become 0, a valid score, if it were narrowed to a byte
    // before that check.
    for (const QString &v : { QStringLiteral("14"), QStringLiteral("-1"), QStringLiteral("256"),
             QStringLiteral("2147483647"), QStringLiteral("-2147483648") }) {
        QStringList l = selfHead() + SixteenOnes;
        l[4 + 2] = v; // competency 3
        const RecordParse p = parseRecordText(joinCrLf(l), session::SelfAssessment);
        EXPECT_FALSE(p.record.has_value()) << utf8(v);
        EXPECT_TRUE(p.error.contains(QStringLiteral("Неверная оценка %1 компетенции 3").arg(v)))
            << utf8(p.error);
    }
}

TEST(ParseRecord, MissingScoreLineFailsAsEmpty)
{
    QStringList l = selfHead() + SixteenOnes;
    // Fifteen scores remain. The sixteenth is then read as empty text, so the error quotes nothing
    // between its marks.
    l.removeLast();
    const RecordParse p = parseRecordText(joinCrLf(l), session::SelfAssessment);
    EXPECT_FALSE(p.record.has_value());
    EXPECT_EQ(utf8(p.error), "'' is not a valid integer value");
    // The empty text: the first score line is missing.
    EXPECT_EQ(utf8(parseRecordText(QString(), session::NoForm).error), "'' is not a valid integer value");
}

TEST(ParseRecord, TwentyTwoLinesWithUnmatchedFormInASelfAssessmentSession)
{
    // Read with the assessor's name in line 4 as the first score.
    QString text = ColleagueRecordText;
    // The capital letter makes the form line unknown, so the self-assessment session's 20-line
    // layout applies. Index 4 then holds a name instead of a score, and the record is refused
    // rather than read two lines out of step.
    text.replace(QStringLiteral("Оценка коллеги"), QStringLiteral("Оценка Коллеги"));
    const RecordParse p = parseRecordText(text, session::SelfAssessment);
    EXPECT_FALSE(p.record.has_value());
    EXPECT_EQ(utf8(p.error), utf8(QStringLiteral("'Сидоров В.В.' is not a valid integer value")));
}

TEST(ParseRecord, LongGarbageLineIsShortenedInTheMessage)
{
    const QString garbage(5000, QChar(u'ж'));
    const RecordParse p = parseRecordText(garbage, session::NoForm);
    EXPECT_FALSE(p.record.has_value());
    EXPECT_LT(p.error.size(), 300);
    EXPECT_TRUE(p.error.endsWith(QStringLiteral("' is not a valid integer value")));
}

TEST(ParseRecord, OnlyCrLfSplitsLines)
{
    // A lone LF inside a text line stays in it.
    QStringList l = selfHead() + SixteenOnes;
    // The LF adds no line, so the job, form and scores after it keep their places and the record
    // still parses.
    l[1] = QStringLiteral("Имя\nс переводом");
    const RecordParse p = parseRecordText(joinCrLf(l), session::NoForm);
    ASSERT_TRUE(p.record.has_value());
    EXPECT_EQ(p.record->subjectName, QStringLiteral("Имя\nс переводом"));
}

// --------------------------------------------------------- applying

TEST(ApplyLoadedRecord, ReplacesOnlyWhatTheRecordHolds)
{
    session::AssessmentSession s = busySession();
    // Passes the session's own kind, ByManager, as the fallback. The form text in the record
    // matches, so the fallback is not used and the kind changes.
    const RecordParse p = parseRecordText(SelfRecordText, s.formKind);
    ASSERT_TRUE(p.record.has_value());
    applyLoadedRecord(s, *p.record);
    EXPECT_EQ(s.formKind, session::SelfAssessment);
    EXPECT_EQ(s.dateText, QStringLiteral("22.12.2026"));
    EXPECT_EQ(s.subjectName, QStringLiteral("Иванов И.И."));
    EXPECT_EQ(s.scores, selfSession().scores);
    // Kept: the assessor of a self-assessment, and the screen-step fields.
    EXPECT_EQ(s.assessorName, busySession().assessorName);
    EXPECT_EQ(s.assessorJob, busySession().assessorJob);
    EXPECT_EQ(s.currentCompetency, 9);
    EXPECT_TRUE(s.isSaved);
    EXPECT_TRUE(s.viewerMode);
}
