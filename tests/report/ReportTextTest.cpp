/*
 * Checks the Russian texts a report prints: means, gaps, scale statements, record counts, hidden
 * competencies, rater agreement and lists of competencies. The figures don't come from records:
 * meanOf, ratingsOf and a PersonSummary filled by hand build them directly, and the results are
 * compared with fixed strings or the chart's own texts. Competencies count from 0 in the calls and
 * from 1 in the printed texts, and decimals take a comma.
 */
#include "report/ReportText.h"
#include "chart/DetailText.h"

#include <gtest/gtest.h>

namespace korvel::report {
namespace {

// Fills only what a mean needs and leaves the distribution of ratings at its default, so the texts
// tested with it must come from count and mean. A count of 0 gives the mean 0.0 instead of a
// division by zero.
summary::CompetencyFigures meanOf(int sum, int count)
{
    return { .count = count,
        .mean = count > 0 ? static_cast<double>(sum) / count : 0.0,
        .minimum = 1,
        .maximum = 13 };
}

struct MeanCase
{
    int sum, count;
    const char16_t *text;
    // Whole scale position nearest the mean, 1 to 13, or 0 when there are no ratings.
    int score;
};

class MeanTextTest : public testing::TestWithParam<MeanCase>
{
};

TEST_P(MeanTextTest, OneDecimalAndScaleFromTheExactMean)
{
    const MeanCase c = GetParam();
    EXPECT_EQ(formatMean(meanOf(c.sum, c.count)), QString::fromUtf16(c.text));
    EXPECT_EQ(meanScore(meanOf(c.sum, c.count)), c.score);
}

// Halves go to the even neighbour, also where the double lies just below
// the half (7.35 is stored as 7.3499...).
INSTANTIATE_TEST_SUITE_P(Means, MeanTextTest,
    testing::Values(MeanCase { 13, 1, u"13,0", 13 }, MeanCase { 1, 1, u"1,0", 1 },
        MeanCase { 7, 3, u"2,3", 2 }, MeanCase { 29, 4, u"7,2", 7 }, MeanCase { 31, 4, u"7,8", 8 },
        MeanCase { 147, 20, u"7,4", 7 }, MeanCase { 143, 20, u"7,2", 7 }, MeanCase { 13, 2, u"6,5", 6 },
        MeanCase { 15, 2, u"7,5", 8 }, MeanCase { 32, 5, u"6,4", 6 }, MeanCase { 33, 5, u"6,6", 7 },
        MeanCase { 0, 0, u"—", 0 }));

TEST(GapTextTest, SignedDifferenceOfTheExactMeans)
{
    EXPECT_EQ(formatGap(meanOf(11, 1), meanOf(35, 5)), QStringLiteral("+4,0"));
    // 5 − 11/2 = −0.5. The expected sign is the typographic minus, not a hyphen, and the
    // comparison tells them apart.
    EXPECT_EQ(formatGap(meanOf(5, 1), meanOf(11, 2)), QStringLiteral("−0,5"));
    EXPECT_EQ(formatGap(meanOf(6, 1), meanOf(18, 3)), QStringLiteral("0,0"));
    // 2 − 29/12 = −0.41666...
    EXPECT_EQ(formatGap(meanOf(2, 1), meanOf(29, 12)), QStringLiteral("−0,4"));
    // A side without ratings makes the whole gap a dash; its stored mean of 0.0 must not be
    // subtracted as if it were a rating.
    EXPECT_EQ(formatGap(meanOf(0, 0), meanOf(18, 3)), QStringLiteral("—"));
}

TEST(MeanStatementTest, StatementsOfTheRoundedMean)
{
    // 6.5 goes to 6: between levels 3 and 4.
    EXPECT_EQ(meanStatementText(0, meanOf(13, 2)), chart::statementTextForScore(0, 6));
    // 38/3 = 12.67 rounds to 13, the top of the scale; 15 is the index of the last competency.
    EXPECT_EQ(meanStatementText(15, meanOf(38, 3)), chart::statementTextForScore(15, 13));
    EXPECT_EQ(meanStatementText(2, meanOf(0, 0)), chart::NotRatedText.toString());
}

TEST(RecordCountTextTest, RussianPluralForms)
{
    // The last digit picks the form (21 goes like 1, 22 like 2), except that 11, 14 and 111 take
    // the same form as 5.
    const std::vector<std::pair<int, QString>> cases
        = { { 0, QStringLiteral("0 записей") }, { 1, QStringLiteral("1 запись") },
              { 2, QStringLiteral("2 записи") }, { 4, QStringLiteral("4 записи") },
              { 5, QStringLiteral("5 записей") }, { 11, QStringLiteral("11 записей") },
              { 14, QStringLiteral("14 записей") }, { 21, QStringLiteral("21 запись") },
              { 22, QStringLiteral("22 записи") }, { 111, QStringLiteral("111 записей") } };
    for (const auto &[count, text] : cases)
        EXPECT_EQ(recordCountText(count), text) << count;
}

TEST(HiddenCompetenciesTextTest, NamesEachGroupsHiddenCompetenciesAndTheReason)
{
    using summary::RaterGroup;
    summary::PersonSummary p;
    // Marks a single cell as hidden; the record count of 3 keeps its group from looking empty.
    const auto hide = [&p](RaterGroup group, int c) {
        p.groups[static_cast<std::size_t>(group)].recordCount = 3;
        p.groups[static_cast<std::size_t>(group)].competencies[static_cast<std::size_t>(c)].hidden = true;
    };
    EXPECT_EQ(hiddenCompetenciesText(p, 3), QString());
    hide(RaterGroup::Clients, 0);
    EXPECT_EQ(
        hiddenCompetenciesText(p, 3), QStringLiteral("Скрыто, меньше 3 оценок: Клиенты — компетенция 1."));
    hide(RaterGroup::Subordinates, 15);
    hide(RaterGroup::Subordinates, 1);
    // Hidden in the order clients 1, subordinates 16, subordinates 2, yet the text follows the
    // order of groups and of competency numbers. The second argument is only the limit quoted: 4
    // here, 3 above, with the same cells hidden.
    EXPECT_EQ(hiddenCompetenciesText(p, 4),
        QStringLiteral("Скрыто, меньше 4 оценок: Подчиненные — компетенции 2, 16; Клиенты — компетенция 1."));
}

// Figures of the ratings given, 0 for none.
summary::CompetencyFigures ratingsOf(std::initializer_list<int> ratings)
{
    summary::CompetencyFigures f;
    int sum = 0;
    for (const int r : ratings) {
        ++f.count;
        sum += r;
        // Slot 0 counts the ones and slot 12 the thirteens, so a rating must lie in 1 to 13.
        f.ratings.add(static_cast<std::size_t>(r - 1));
    }
    f.mean = f.count > 0 ? static_cast<double>(sum) / f.count : 0.0;
    return f;
}

TEST(AgreementTextTest, HundredthsCutDownAsTheLevelIsDecided)
{
    // 6 and 8: r_wg = 6/7 = 0,857; s = √2.
    EXPECT_EQ(formatAgreement(ratingsOf({ 6, 8 })), QStringLiteral("0,85"));
    EXPECT_EQ(formatDeviation(ratingsOf({ 6, 8 })), QStringLiteral("1,41"));
    EXPECT_EQ(
        agreementSentence(ratingsOf({ 6, 8 })), QStringLiteral("r_wg 0,85, высокое согласие; s = 1,41"));
    EXPECT_EQ(formatAgreement(ratingsOf({ 7, 7, 7 })), QStringLiteral("1,00"));
    // s² = 72, so 1 − 72/14 is far below zero; the text stops at 0,00.
    EXPECT_EQ(formatAgreement(ratingsOf({ 1, 13 })), QStringLiteral("0,00"));
    // 5 and 8: 19/28 = 0,678.
    EXPECT_EQ(
        agreementSentence(ratingsOf({ 5, 8 })), QStringLiteral("r_wg 0,67, умеренное согласие; s = 2,12"));
    // r_wg is cut and s is rounded: 3/7 = 0.4286 gives 0,42, while 2.8284 gives 2,83.
    EXPECT_EQ(agreementSentence(ratingsOf({ 4, 8 })), QStringLiteral("r_wg 0,42, низкое согласие; s = 2,83"));
    // s² divides by n − 1, which is 0 for a single rating, so both numbers are left empty and only
    // the sentence says why.
    EXPECT_EQ(formatAgreement(ratingsOf({ 9 })), QString());
    EXPECT_EQ(formatDeviation(ratingsOf({ 9 })), QString());
    EXPECT_EQ(agreementSentence(ratingsOf({ 9 })), QStringLiteral("одна оценка: согласие не определено"));
    EXPECT_EQ(agreementSentence(ratingsOf({})), QString());
}

TEST(WindowTextTest, NumbersAndNamesOfAField)
{
    EXPECT_EQ(windowNumbersText({ 0, 4, 15 }), QStringLiteral("1, 5, 16"));
    // An empty list still prints something: a dash for numbers, a word for names.
    EXPECT_EQ(windowNumbersText({}), QStringLiteral("—"));
    EXPECT_EQ(windowNamesText({ 0, 4 }), QStringLiteral("1. Широта зрения; 5. Развитие людей"));
    EXPECT_EQ(windowNamesText({}), QStringLiteral("нет"));
}

} // namespace
} // namespace korvel::report
