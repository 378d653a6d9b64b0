#pragma once

#include <optional>

namespace korvel::model {

inline constexpr int ScalePositionCount = 13;

// The statements a scale position stands for: one level (lower == upper) for
// an odd position, the two levels it lies between for an even one.
struct ScaleLevels
{
    int lower = 0;
    int upper = 0;
    constexpr bool isBetween() const { return lower != upper; }
    friend constexpr bool operator==(const ScaleLevels &, const ScaleLevels &) = default;
};

constexpr bool isScalePosition(int score) { return score >= 1 && score <= ScalePositionCount; }

// A Score of 0 (not rated) or anything outside 1..13 names no level.
constexpr std::optional<ScaleLevels> levelsForScore(int score)
{
    if (!isScalePosition(score))
        return std::nullopt;
    if (score % 2 == 1)
        return ScaleLevels{(score + 1) / 2, (score + 1) / 2};
    return ScaleLevels{score / 2, score / 2 + 1};
}

} // namespace korvel::model
