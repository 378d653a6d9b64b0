// The counts of a cell stay exact whether they fit the packed word or not,
// and across the step from one to the other.

#include "summary/RatingCounts.h"

#include <gtest/gtest.h>

#include <utility>

using korvel::summary::RatingCounts;

namespace {

struct CountsCase
{
    const char *name;
    RatingCounts::Array counts;
};

// Positions left out of an initialiser are zero, so the third case is twelve zeros and a 16. The
// cases sit on both sides of the step: 15 still fits the packed word, 16 does not. The last value
// also exceeds a signed 32-bit int, though it fits quint32.
const CountsCase CountsCases[] = {
    { "none", {} },
    { "all at the packed limit", { 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15 } },
    { "one just beyond it", { 0, 0, 0, 0, 0, 0, 16 } },
    { "the last position beyond it", { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 4000000000u } },
};

class Counts : public ::testing::TestWithParam<CountsCase>
{
};

TEST_P(Counts, HoldWhatTheyWereGivenThroughCopiesAndMoves)
{
    const RatingCounts::Array &expected = GetParam().counts;
    const RatingCounts counts(expected);
    EXPECT_EQ(counts.toArray(), expected);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(counts[i], expected[i]) << i;
    std::size_t at = 0;
    for (const quint32 n : counts)
        EXPECT_EQ(n, expected[at++]);
    EXPECT_EQ(at, expected.size());

    RatingCounts copy(counts);
    RatingCounts assigned;
    assigned = copy;
    EXPECT_EQ(copy, counts);
    EXPECT_EQ(assigned, counts);
    RatingCounts moved(std::move(copy));
    EXPECT_EQ(moved, counts);
    // Reading the moved-from object is deliberate: the move must leave it equal to a default one,
    // not merely destructible.
    EXPECT_EQ(copy, RatingCounts()); // a moved-from one is empty
    assigned = std::move(moved);
    EXPECT_EQ(assigned, expected);
    // Both sides of the assignment are the same object here, so an operator that released its
    // storage before copying would lose the counts.
    const RatingCounts &self = assigned;
    assigned = self;
    EXPECT_EQ(assigned, expected);
}

TEST_P(Counts, AddedOneByOneEqualTheWhole)
{
    const RatingCounts::Array &expected = GetParam().counts;
    RatingCounts counts;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // A few single steps first, across the packed limit where the count goes that far.
        quint32 left = expected[i];
        // A 16 takes sixteen single steps and leaves nothing over, crossing from 15 to 16 on the
        // last. For 4000000000 twenty steps are made and the remaining 3999999980 go in with one
        // call.
        for (int step = 0; step < 20 && left > 0; ++step, --left)
            counts.add(i);
        if (left > 0)
            counts.add(i, left);
    }
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(counts, RatingCounts(expected));
}

INSTANTIATE_TEST_SUITE_P(RatingCounts, Counts, ::testing::ValuesIn(CountsCases),
    [](const ::testing::TestParamInfo<CountsCase> &info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so the
        // spaces have to go.
        std::string name = info.param.name;
        for (char &c : name) {
            if (c == ' ')
                c = '_';
        }
        return name;
    });

TEST(RatingCounts, AddingBeyondThePackedLimitKeepsTheOtherCounts)
{
    RatingCounts counts(RatingCounts::Array { 3, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9 });
    // Position 2 goes from 15 to 16, which forces the step out of the packed word while 3 and 9
    // sit in other positions and must come along. The later add of 100 then works on counts
    // already beyond it: 9 + 100 = 109.
    counts.add(2);
    EXPECT_EQ(counts, (RatingCounts::Array { 3, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9 }));
    counts.add(12, 100);
    EXPECT_EQ(counts, (RatingCounts::Array { 3, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 109 }));
}

} // namespace
