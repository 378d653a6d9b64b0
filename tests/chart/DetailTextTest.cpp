/*
 * Checks the text given for a scored competency: the statements that a score selects, each
 * numbered by its level, and the detail text that sets the bracketed name above them. The sweep
 * over all competencies takes its expected statements from the model's catalogue, while the cases
 * for competency 0 spell out the Russian text in full, so a change of wording in the catalogue
 * shows up in those. Scores run from 1 to 13 over seven levels. Outside that range the statement
 * text is empty, but the detail text still gives the name and says that the competency is not
 * rated.
 */
#include "chart/DetailText.h"

#include "model/UnitResorce.h"
#include "model/Windows1251.h"

#include <gtest/gtest.h>

namespace korvel::chart {
namespace {

// The wording comes from the model itself, so a comparison with this line tests the choice of
// level and the numbering, not the statement's own text.
QString numbered(int c, int level)
{
    return QString::number(level) + QStringLiteral(". ") + model::statement(c, level).toString();
}

// The levels each Score stands for: one for an odd score, two for an even.
struct ScoreLevels
{
    int score;
    // An odd score has (score + 1) / 2 in both fields, so 5 gives 3 and 3; an even one has score /
    // 2 and the level above, so 8 gives 4 and 5.
    int lower;
    int upper;
};

class StatementTextTest : public testing::TestWithParam<ScoreLevels>
{
};

TEST_P(StatementTextTest, NumbersEachStatementByItsLevel)
{
    const auto [score, lower, upper] = GetParam();
    for (int c = 0; c < model::CompetencyCount; ++c) {
        QString expected = numbered(c, lower);
        // Equal levels stand for a single statement; without this check an odd score would expect
        // its line twice. No line break follows the last statement.
        if (upper != lower)
            expected += QStringLiteral("\r\n") + numbered(c, upper);
        EXPECT_EQ(statementTextForScore(c, score), expected) << "competency " << c << " score " << score;
    }
}

INSTANTIATE_TEST_SUITE_P(Scores, StatementTextTest,
    testing::Values(ScoreLevels { 1, 1, 1 }, ScoreLevels { 2, 1, 2 }, ScoreLevels { 3, 2, 2 },
        ScoreLevels { 4, 2, 3 }, ScoreLevels { 5, 3, 3 }, ScoreLevels { 6, 3, 4 }, ScoreLevels { 7, 4, 4 },
        ScoreLevels { 8, 4, 5 }, ScoreLevels { 9, 5, 5 }, ScoreLevels { 10, 5, 6 }, ScoreLevels { 11, 6, 6 },
        ScoreLevels { 12, 6, 7 }, ScoreLevels { 13, 7, 7 }));

TEST(StatementTextTest, NoTextOutsideTheScaleOrTheCatalogue)
{
    // 0 and 14 are the nearest values outside the scale, and 16 is the first index past the
    // catalogue, whose indices run from 0 to 15.
    EXPECT_TRUE(statementTextForScore(0, 0).isEmpty());
    EXPECT_TRUE(statementTextForScore(0, 14).isEmpty());
    EXPECT_TRUE(statementTextForScore(0, -1).isEmpty());
    EXPECT_TRUE(statementTextForScore(16, 5).isEmpty());
    EXPECT_TRUE(statementTextForScore(-1, 5).isEmpty());
}

session::AssessmentSession withScore(int c, int score)
{
    session::AssessmentSession s;
    // The cast lets a case carry values outside the scale, such as 14 and 255, which a damaged
    // record may hold.
    s.scores[static_cast<std::size_t>(c)] = static_cast<session::Score>(score);
    return s;
}

struct DetailCase
{
    int score;
    QString text;
};

class CompetencyOneDetailTest : public testing::TestWithParam<DetailCase>
{
};

TEST_P(CompetencyOneDetailTest, BracketedNameThenTheStatements)
{
    EXPECT_EQ(competencyDetailText(withScore(0, GetParam().score), 0), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Scores, CompetencyOneDetailTest,
    testing::Values(DetailCase { 2,
                        QStringLiteral("[ 1. Широта зрения]\r\n1. Признавать, что команда имеет цели\r\n"
                                       "2. Понимать главные цели команды в деятельности") },
        DetailCase { 13,
            QStringLiteral("[ 1. Широта зрения]\r\n7. Содействовать развитию корпоративного зрения и "
                           "стратегий дальше 5 лет.") },
        DetailCase { 8,
            QStringLiteral(
                "[ 1. Широта зрения]\r\n4. Стимулировать понимание другими их приоритетов в контексте целей "
                "предприятия\r\n5. Предлагать новые функциональные стратегии, которые содействуют улучшению "
                "деятельности") },
        // Unrated, and what only a damaged record holds.
        DetailCase { 0, QStringLiteral("[ 1. Широта зрения]\r\nКомпетенция не оценена") },
        DetailCase { 14, QStringLiteral("[ 1. Широта зрения]\r\nКомпетенция не оценена") },
        DetailCase { 255, QStringLiteral("[ 1. Широта зрения]\r\nКомпетенция не оценена") }));

TEST(CompetencyDetailTest, NamesOfTenToSixteenFollowTheBracketDirectly)
{
    // Index 9 is the competency numbered 10. Numbers of one digit have a space after the bracket,
    // so that they take the same width as those of two digits.
    const session::AssessmentSession s = withScore(9, 1);
    EXPECT_TRUE(competencyDetailText(s, 9).startsWith(
        QStringLiteral("[10. Осведомленность в коммерческих вопросах]\r\n1. ")));
    EXPECT_TRUE(competencyDetailText(s, 8).startsWith(QStringLiteral("[ 9. Управление безопасностью]\r\n")));
}

TEST(CompetencyDetailTest, UnratedCompetenciesOneAfterAnotherDoNotPileUp)
{
    session::AssessmentSession s;
    s.scores[3] = 5;
    // As picked in the panel: a rated one, then unrated ones, then again.
    const QString rated = competencyDetailText(s, 3);
    // Each text must have exactly one line break: Score 5 is odd and so has one statement, and an
    // unrated competency has its one message. A text appended to the previous one would raise both
    // counts.
    for (int c : { 3, 4, 5, 4, 3 }) {
        const QString text = competencyDetailText(s, c);
        EXPECT_EQ(text.count(u'['), 1) << c;
        EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1) << c;
        EXPECT_TRUE(text.startsWith(QStringLiteral("[")
            + model::competencyNames[static_cast<std::size_t>(c)].toString() + QStringLiteral("]\r\n")));
    }
    EXPECT_EQ(competencyDetailText(s, 3), rated);
}

TEST(CompetencyDetailTest, EveryTextFitsWindows1251)
{
    EXPECT_TRUE(model::isWindows1251Encodable(NotRatedText));
    session::AssessmentSession s;
    // 0 and 14 lie just outside the scale and bring the text for an unrated competency into the
    // sweep beside those of 1 to 13.
    for (int score = 0; score <= 14; ++score) {
        for (int c = 0; c < model::CompetencyCount; ++c) {
            s.scores[static_cast<std::size_t>(c)] = static_cast<session::Score>(score);
            EXPECT_TRUE(model::isWindows1251Encodable(competencyDetailText(s, c))) << c << " " << score;
        }
    }
}

TEST(CompetencyDetailTest, NoTextForACompetencyOutsideTheCatalogue)
{
    session::AssessmentSession s;
    EXPECT_TRUE(competencyDetailText(s, -1).isEmpty());
    EXPECT_TRUE(competencyDetailText(s, 16).isEmpty());
}

} // namespace
} // namespace korvel::chart
