// How far the raters agree: spread, r_wg and its level cell by cell, the
// window of self and others, and that hidden ratings enter neither.

#include "SummaryFixtures.h"
#include "summary/Csv.h"
#include "summary/Summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using namespace korvel;
using namespace korvel::summary;
using namespace korvel::summary::testing;

namespace {

constexpr const char *Name = "Иванов И.И.";
constexpr const char *Job = "Менеджер";

struct CellCase
{
    const char *name;
    std::vector<int> ratings; // of competency 1 by as many managers; 0: not rated
    int count;
    double deviation; // checked when count >= 2
    double agreement;
    int hundredths;
    AgreementLevel level;
};

void PrintTo(const CellCase &c, std::ostream *os)
{
    *os << c.name;
}

class Cells : public ::testing::TestWithParam<CellCase>
{
};

// Worked out by hand: s² = (nΣx² − (Σx)²) / (n(n − 1)), r_wg = 1 − s² / 14.
// The two sets of 25 sit exactly on the cut-offs 0,71 and 0,51, where a
// rounded r_wg could fall either way; one rating moved up takes each below.
const CellCase CellCases[] = {
    { "all equal", { 7, 7, 7 }, 3, 0.0, 1.0, 100, AgreementLevel::High },
    { "two apart", { 6, 8 }, 2, 1.4142135623730951, 6.0 / 7, 85, AgreementLevel::High },
    { "the widest spread", { 1, 13 }, 2, 8.48528137423857, 0.0, 0, AgreementLevel::Low },
    { "three apart", { 5, 8 }, 2, 2.1213203435596424, 19.0 / 28, 67, AgreementLevel::Moderate },
    { "four apart", { 4, 8 }, 2, 2.8284271247461903, 3.0 / 7, 42, AgreementLevel::Low },
    { "one rating", { 9 }, 1, 0, 0, 0, AgreementLevel::Low },
    { "unrated ratings among them", { 7, 0, 9, 0 }, 2, 1.4142135623730951, 6.0 / 7, 85,
        AgreementLevel::High },
    { "exactly 0,71", { 4, 4, 4, 4, 5, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10 }, 25,
        2.0149441679609885, 0.71, 71, AgreementLevel::High },
    { "just below 0,71", { 4, 4, 4, 4, 5, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 11 },
        25, 2.079262689833426, 2903.0 / 4200, 69, AgreementLevel::Moderate },
    { "exactly 0,51", { 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 7, 8, 8, 9, 9, 9, 10, 10, 10, 10, 10, 10, 10, 10 },
        25, 2.619160170741759, 0.51, 51, AgreementLevel::Moderate },
    { "just below 0,51",
        { 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 7, 8, 8, 9, 9, 9, 10, 10, 10, 10, 10, 10, 10, 11 }, 25,
        2.6720778431774774, 0.49, 49, AgreementLevel::Low },
};

TEST_P(Cells, SpreadAgreementAndDistribution)
{
    const CellCase &c = GetParam();
    SummaryBuilder builder;
    std::array<quint32, 13> distribution {};
    for (const int r : c.ratings) {
        builder.add(recordOf({ session::ByManager, Name, Job, scores(5, { { 0, r } }) }));
        if (r != 0)
            ++distribution[std::size_t(r - 1)];
    }
    const std::vector<PersonSummary> people = builder.people();
    ASSERT_EQ(people.size(), 1u);
    // The manager's cell, and the same ratings as all the others.
    for (const RaterGroup g : { RaterGroup::Manager, RaterGroup::AllRaters }) {
        SCOPED_TRACE(utf8(raterGroupName(g)));
        const CompetencyFigures &f = people[0].group(g).competencies[0];
        EXPECT_EQ(f.count, c.count);
        EXPECT_EQ(f.ratings, distribution);
        EXPECT_EQ(f.hasSpread(), c.count >= 2);
        if (!f.hasSpread())
            continue;
        EXPECT_NEAR(f.standardDeviation(), c.deviation, 1e-12);
        EXPECT_NEAR(f.agreement(), c.agreement, 1e-12);
        EXPECT_EQ(f.agreementHundredths(), c.hundredths);
        EXPECT_EQ(f.agreementLevel(), c.level);
    }
    // The other competencies, all rated 5 by every record: no spread at all.
    const CompetencyFigures &same = people[0].group(RaterGroup::Manager).competencies[1];
    EXPECT_EQ(same.ratings[4], quint32(c.ratings.size()));
    if (same.hasSpread()) {
        EXPECT_EQ(same.agreementLevel(), AgreementLevel::High);
    }
}

INSTANTIATE_TEST_SUITE_P(Agreement, Cells, ::testing::ValuesIn(CellCases));

TEST(Agreement, LevelsHaveTheirWords)
{
    EXPECT_EQ(agreementLevelText(AgreementLevel::High), QStringLiteral("высокое"));
    EXPECT_EQ(agreementLevelText(AgreementLevel::Moderate), QStringLiteral("умеренное"));
    EXPECT_EQ(agreementLevelText(AgreementLevel::Low), QStringLiteral("низкое"));
}

TEST(Agreement, SumsAndExtremesFollowFromTheDistribution)
{
    SummaryBuilder builder;
    for (const int r : { 3, 13, 0, 3, 8 })
        builder.add(recordOf({ session::ByManager, Name, Job, scores(r) }));
    const CompetencyFigures f = builder.people()[0].group(RaterGroup::Manager).competencies[7];
    EXPECT_EQ(f.count, 4);
    EXPECT_EQ(f.sum(), 27);
    EXPECT_EQ(f.minimum, 3);
    EXPECT_EQ(f.maximum, 13);
    EXPECT_DOUBLE_EQ(f.mean, 27.0 / 4);
}

// A hidden group or cell enters no figure: the others' distribution and
// agreement, and the summary table, stay the same whatever it holds.
TEST(Agreement, HiddenRatingsEnterNoneOfTheNewFigures)
{
    const auto table = [](int hiddenGroupScore, int hiddenCellScore) {
        SummaryBuilder builder; // minimumRaters 3
        builder.add(recordOf({ session::SelfAssessment, Name, Job, scores(9) }));
        builder.add(recordOf({ session::ByManager, Name, Job, scores(6) }));
        for (int i = 0; i < 2; ++i) // two colleagues: the group is hidden
            builder.add(recordOf({ session::ByColleague, Name, Job, scores(hiddenGroupScore) }));
        // Three subordinates, only one of whom rated competency 4.
        builder.add(recordOf({ session::BySubordinate, Name, Job, scores(7, { { 3, hiddenCellScore } }) }));
        builder.add(recordOf({ session::BySubordinate, Name, Job, scores(8, { { 3, 0 } }) }));
        builder.add(recordOf({ session::BySubordinate, Name, Job, scores(8, { { 3, 0 } }) }));
        return builder.people();
    };
    const std::vector<PersonSummary> base = table(13, 1);
    const CompetencyFigures &all = base[0].group(RaterGroup::AllRaters).competencies[0];
    EXPECT_EQ(all.count, 4); // the manager and the subordinates
    EXPECT_EQ(all.ratings[5], 1u);
    EXPECT_EQ(all.ratings[6], 1u);
    EXPECT_EQ(all.ratings[7], 2u);
    const CompetencyFigures &lone = base[0].group(RaterGroup::AllRaters).competencies[3];
    EXPECT_EQ(lone.count, 1); // the manager alone
    EXPECT_EQ(lone.ratings[5], 1u);
    EXPECT_FALSE(lone.hasSpread());
    EXPECT_EQ(base[0].group(RaterGroup::Subordinates).competencies[3].ratings, (std::array<quint32, 13> {}));

    const QByteArray csv = summaryCsv(base);
    for (const auto &[group, cell] : { std::pair { 1, 1 }, { 7, 13 }, { 2, 6 } })
        EXPECT_EQ(summaryCsv(table(group, cell)), csv) << group << ' ' << cell;
}

struct WindowCase
{
    const char *name;
    Scores self; // 0: not rated
    std::array<Scores, 3> subordinates;
    std::array<std::vector<int>, WindowFieldCount> fields;
};

void PrintTo(const WindowCase &c, std::ostream *os)
{
    *os << c.name;
}

class Window : public ::testing::TestWithParam<WindowCase>
{
};

// Self: mean 8, so the 8s tie and count as at or above. Others: sums of
// three of 26, 22 and 18 whose mean of means is 22/3, so a sum of 22 ties.
const WindowCase WindowCases[] = {
    { "ties at both means", { 10, 10, 10, 8, 6, 6, 6, 8, 10, 10, 10, 8, 6, 6, 6, 8 },
        { { { 9, 9, 9, 7, 9, 9, 9, 7, 6, 6, 6, 6, 6, 6, 6, 9 },
            { 9, 9, 9, 7, 9, 9, 9, 7, 6, 6, 6, 6, 6, 6, 6, 9 },
            { 8, 8, 8, 8, 8, 8, 8, 8, 6, 6, 6, 6, 6, 6, 6, 8 } } },
        { { { 0, 1, 2, 3, 7, 15 }, { 8, 9, 10, 11 }, { 4, 5, 6 }, { 12, 13, 14 } } } },
    // Competency 16 unrated in the self-assessment: out of the window, and
    // the self mean is that of the other 15, 120 / 15 = 8 again.
    { "a competency the self-assessment left out", { 10, 10, 10, 8, 6, 6, 6, 8, 10, 10, 10, 8, 6, 6, 6, 0 },
        { { { 9, 9, 9, 7, 9, 9, 9, 7, 6, 6, 6, 6, 6, 6, 6, 9 },
            { 9, 9, 9, 7, 9, 9, 9, 7, 6, 6, 6, 6, 6, 6, 6, 9 },
            { 8, 8, 8, 8, 8, 8, 8, 8, 6, 6, 6, 6, 6, 6, 6, 8 } } },
        { { { 0, 1, 2, 3, 7 }, { 8, 9, 10, 11 }, { 4, 5, 6 }, { 12, 13, 14 } } } },
};

TEST_P(Window, PlacesEachCompetencyRatedByBoth)
{
    const WindowCase &c = GetParam();
    SummaryBuilder builder;
    builder.add(recordOf({ session::SelfAssessment, Name, Job, c.self }));
    for (const Scores &s : c.subordinates)
        builder.add(recordOf({ session::BySubordinate, Name, Job, s }));
    const SelfOthersWindow window = selfOthersWindow(builder.people()[0]);
    EXPECT_TRUE(window.available);
    for (int f = 0; f < WindowFieldCount; ++f)
        EXPECT_EQ(window.fields[std::size_t(f)], c.fields[std::size_t(f)])
            << utf8(windowFieldName(WindowField(f)));
}

INSTANTIATE_TEST_SUITE_P(Agreement, Window, ::testing::ValuesIn(WindowCases));

TEST(Agreement, WindowFieldsHaveTheirNames)
{
    EXPECT_EQ(windowFieldName(WindowField::KnownStrength), QStringLiteral("Признанные сильные стороны"));
    EXPECT_EQ(windowFieldName(WindowField::Overrated), QStringLiteral("Переоценённые"));
    EXPECT_EQ(windowFieldName(WindowField::Underrated), QStringLiteral("Недооценённые"));
    EXPECT_EQ(windowFieldName(WindowField::KnownWeakness), QStringLiteral("Признанные зоны развития"));
}

TEST(Agreement, NoWindowWithoutSelfOrShownOthers)
{
    const auto windowOf = [](std::initializer_list<PlannedRecord> records) {
        SummaryBuilder builder;
        for (const PlannedRecord &r : records)
            builder.add(recordOf(r));
        return selfOthersWindow(builder.people()[0]);
    };
    EXPECT_FALSE(windowOf({ { session::ByManager, Name, Job, scores(6) } }).available);
    EXPECT_FALSE(windowOf({ { session::SelfAssessment, Name, Job, scores(6) } }).available);
    // The two colleagues are hidden: nothing of the others is shown.
    const SelfOthersWindow hidden = windowOf({ { session::SelfAssessment, Name, Job, scores(6) },
        { session::ByColleague, Name, Job, scores(6) }, { session::ByColleague, Name, Job, scores(9) } });
    EXPECT_FALSE(hidden.available);
    for (const std::vector<int> &field : hidden.fields)
        EXPECT_TRUE(field.empty());
}

// Seven subordinates, each competency rated by some of them: competency 5's
// single 6 equals the mean of the sixteen means exactly, though summing the
// means as doubles puts that mean a hair above 6.
TEST(Agreement, WindowPutsAMeanEqualToTheMeanOfMeansAtOrAbove)
{
    const std::array<int, 16> raters { 7, 2, 2, 6, 1, 4, 7, 7, 7, 2, 1, 2, 4, 7, 7, 2 };
    const std::array<int, 16> sums { 52, 8, 4, 60, 6, 16, 69, 11, 46, 14, 8, 12, 16, 37, 65, 10 };
    SummaryOptions options;
    options.minimumRaters = 1;
    SummaryBuilder builder(options);
    builder.add(recordOf({ session::SelfAssessment, Name, Job, scores(7) }));
    for (int r = 0; r < 7; ++r) {
        Scores s {};
        for (std::size_t c = 0; c < 16; ++c) {
            // The sum spread as evenly as whole ratings allow.
            if (r < raters[c])
                s[c] = sums[c] / raters[c] + (r < sums[c] % raters[c] ? 1 : 0);
        }
        builder.add(recordOf({ session::BySubordinate, Name, Job, s }));
    }
    const PersonSummary person = builder.people()[0];
    ASSERT_EQ(person.group(RaterGroup::AllRaters).competencies[4].mean, 6.0);
    const SelfOthersWindow window = selfOthersWindow(person);
    // The self-assessment rates all alike: everything at or above its mean.
    const std::vector<int> &strengths = window.field(WindowField::KnownStrength);
    EXPECT_NE(std::find(strengths.begin(), strengths.end(), 4), strengths.end());
    const std::vector<int> &overrated = window.field(WindowField::Overrated);
    EXPECT_EQ(std::find(overrated.begin(), overrated.end(), 4), overrated.end());
    EXPECT_EQ(strengths.size() + overrated.size(), 16u);
}

// Counts far beyond any real folder, sixteen of them different: the mean of
// means has a denominator of hundreds of bits. Means 7 + 1/p and 7 − 1/p
// around fourteen sevens average exactly 7, which a double misses.
TEST(Agreement, WindowDecidesATieOfMeansOfHugeCountsExactly)
{
    PersonSummary p;
    GroupFigures &self = p.groups[std::size_t(RaterGroup::Self)];
    GroupFigures &all = p.groups[std::size_t(RaterGroup::AllRaters)];
    self.recordCount = 1;
    all.recordCount = 1;
    for (std::size_t c = 0; c < 16; ++c) {
        self.competencies[c].count = 1;
        self.competencies[c].ratings.add(6);
        const int n = 2147483647 - int(c) * 1000003;
        CompetencyFigures &f = all.competencies[c];
        f.count = n;
        f.ratings.add(6, quint32(n));
    }
    const auto p0 = quint32(all.competencies[0].count);
    all.competencies[0].ratings = RatingCounts::Array { 0, 0, 0, 0, 0, 0, p0 - 1, 1 }; // 7 + 1 / p0
    all.competencies[1].count = int(p0);
    all.competencies[1].ratings = RatingCounts::Array { 0, 0, 0, 0, 0, 1, p0 - 1 }; // 7 − 1 / p0
    const SelfOthersWindow window = selfOthersWindow(p);
    ASSERT_TRUE(window.available);
    EXPECT_EQ(window.field(WindowField::Overrated), std::vector<int> { 1 });
    EXPECT_EQ(window.field(WindowField::KnownStrength).size(), 15u);
    EXPECT_TRUE(window.field(WindowField::Underrated).empty());
    EXPECT_TRUE(window.field(WindowField::KnownWeakness).empty());
}

} // namespace
