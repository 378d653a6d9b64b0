/*
 * Checks the mapping from the 13 positions of the rating scale to the one or two levels each of
 * them names.
 */
#include "model/Scale.h"

#include <gtest/gtest.h>

using namespace korvel::model;

TEST(Scale, PositionsNameTheirLevels)
{
    struct Case
    {
        int score;
        int lower;
        int upper;
    };
    // The position-to-level table of the rating scale.
    const Case cases[] = {{1, 1, 1},  {2, 1, 2},  {3, 2, 2},  {4, 2, 3},  {5, 3, 3},
                          {6, 3, 4},  {7, 4, 4},  {8, 4, 5},  {9, 5, 5},  {10, 5, 6},
                          {11, 6, 6}, {12, 6, 7}, {13, 7, 7}};
    for (const Case &c : cases) {
        const auto levels = levelsForScore(c.score);
        ASSERT_TRUE(levels.has_value()) << c.score;
        EXPECT_EQ(*levels, (ScaleLevels{c.lower, c.upper})) << c.score;
        // Odd positions sit on a level and even ones between two: 5 gives 3 and 3, while 6 gives 3
        // and 4.
        EXPECT_EQ(levels->isBetween(), c.score % 2 == 0) << c.score;
    }
}

TEST(Scale, ValuesOutsideTheScaleNameNothing)
{
    for (int score : {0, -1, 14, 255})
        EXPECT_FALSE(levelsForScore(score).has_value()) << score;
}
