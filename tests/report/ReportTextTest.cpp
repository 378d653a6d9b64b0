#include "report/ReportText.h"
#include "chart/DetailText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace korvel::report {
namespace {

summary::CompetencyFigures meanOf(int sum, int count)
{
    return { count, count > 0 ? static_cast<double>(sum) / count : 0.0, 1, 13 };
}

struct MeanCase
{
    int sum, count;
    const char16_t *text;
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
    EXPECT_EQ(formatGap(meanOf(11, 1), meanOf(35, 5)), u"+4,0"_s);
    EXPECT_EQ(formatGap(meanOf(5, 1), meanOf(11, 2)), u"−0,5"_s);
    EXPECT_EQ(formatGap(meanOf(6, 1), meanOf(18, 3)), u"0,0"_s);
    // 2 − 29/12 = −0.41666...
    EXPECT_EQ(formatGap(meanOf(2, 1), meanOf(29, 12)), u"−0,4"_s);
    EXPECT_EQ(formatGap(meanOf(0, 0), meanOf(18, 3)), u"—"_s);
}

TEST(MeanStatementTest, StatementsOfTheRoundedMean)
{
    // 6.5 goes to 6: between levels 3 and 4.
    EXPECT_EQ(meanStatementText(0, meanOf(13, 2)), chart::statementTextForScore(0, 6));
    EXPECT_EQ(meanStatementText(15, meanOf(38, 3)), chart::statementTextForScore(15, 13));
    EXPECT_EQ(meanStatementText(2, meanOf(0, 0)), chart::NotRatedText.toString());
}

TEST(RecordCountTextTest, RussianPluralForms)
{
    const std::vector<std::pair<int, QString>> cases = { { 0, u"0 записей"_s }, { 1, u"1 запись"_s },
        { 2, u"2 записи"_s }, { 4, u"4 записи"_s }, { 5, u"5 записей"_s }, { 11, u"11 записей"_s },
        { 14, u"14 записей"_s }, { 21, u"21 запись"_s }, { 22, u"22 записи"_s }, { 111, u"111 записей"_s } };
    for (const auto &[count, text] : cases)
        EXPECT_EQ(recordCountText(count), text) << count;
}

TEST(HiddenCompetenciesTextTest, NamesEachGroupsHiddenCompetenciesAndTheReason)
{
    using summary::RaterGroup;
    summary::PersonSummary p;
    const auto hide = [&p](RaterGroup group, int c) {
        p.groups[static_cast<std::size_t>(group)].recordCount = 3;
        p.groups[static_cast<std::size_t>(group)].competencies[static_cast<std::size_t>(c)].hidden = true;
    };
    EXPECT_EQ(hiddenCompetenciesText(p, 3), QString());
    hide(RaterGroup::Clients, 0);
    EXPECT_EQ(hiddenCompetenciesText(p, 3), u"Скрыто, меньше 3 оценок: Клиенты — компетенция 1."_s);
    hide(RaterGroup::Subordinates, 15);
    hide(RaterGroup::Subordinates, 1);
    EXPECT_EQ(hiddenCompetenciesText(p, 4),
        u"Скрыто, меньше 4 оценок: Подчиненные — компетенции 2, 16; Клиенты — компетенция 1."_s);
}

// Figures of the ratings given, 0 for none.
summary::CompetencyFigures ratingsOf(std::initializer_list<int> ratings)
{
    summary::CompetencyFigures f;
    int sum = 0;
    for (const int r : ratings) {
        ++f.count;
        sum += r;
        ++f.ratings[static_cast<std::size_t>(r - 1)];
    }
    f.mean = f.count > 0 ? static_cast<double>(sum) / f.count : 0.0;
    return f;
}

TEST(AgreementTextTest, HundredthsCutDownAsTheLevelIsDecided)
{
    // 6 and 8: r_wg = 6/7 = 0,857; s = √2.
    EXPECT_EQ(formatAgreement(ratingsOf({ 6, 8 })), u"0,85"_s);
    EXPECT_EQ(formatDeviation(ratingsOf({ 6, 8 })), u"1,41"_s);
    EXPECT_EQ(agreementSentence(ratingsOf({ 6, 8 })), u"r_wg 0,85, высокое согласие; s = 1,41"_s);
    EXPECT_EQ(formatAgreement(ratingsOf({ 7, 7, 7 })), u"1,00"_s);
    EXPECT_EQ(formatAgreement(ratingsOf({ 1, 13 })), u"0,00"_s);
    // 5 and 8: 19/28 = 0,678.
    EXPECT_EQ(agreementSentence(ratingsOf({ 5, 8 })), u"r_wg 0,67, умеренное согласие; s = 2,12"_s);
    EXPECT_EQ(agreementSentence(ratingsOf({ 4, 8 })), u"r_wg 0,42, низкое согласие; s = 2,83"_s);
    EXPECT_EQ(formatAgreement(ratingsOf({ 9 })), QString());
    EXPECT_EQ(formatDeviation(ratingsOf({ 9 })), QString());
    EXPECT_EQ(agreementSentence(ratingsOf({ 9 })), u"одна оценка: согласие не определено"_s);
    EXPECT_EQ(agreementSentence(ratingsOf({})), QString());
}

TEST(WindowTextTest, NumbersAndNamesOfAField)
{
    EXPECT_EQ(windowNumbersText({ 0, 4, 15 }), u"1, 5, 16"_s);
    EXPECT_EQ(windowNumbersText({}), u"—"_s);
    EXPECT_EQ(windowNamesText({ 0, 4 }), u"1. Широта зрения; 5. Развитие людей"_s);
    EXPECT_EQ(windowNamesText({}), u"нет"_s);
}

} // namespace
} // namespace korvel::report
