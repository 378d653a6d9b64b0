/*
 * Builds rating summaries in memory for report tests, so that no survey files are needed. Lists of
 * single ratings are reduced to count, mean, extremes and distribution, and one ready person is
 * put together from such groups. Her gaps are then worked out from the finished group figures, so
 * the groups have to be filled first. Each call returns a fresh value that a test may change
 * freely.
 */
#pragma once

#include "summary/Summary.h"

#include <QString>

#include <array>
#include <initializer_list>

namespace korvel::report::test {

// Figures of one group as a summary would give them: ratings per
// competency, 0 meaning none; mean, count, minimum, maximum and the
// distribution follow.
inline summary::GroupFigures groupOf(
    int recordCount, const std::array<std::initializer_list<int>, 16> &ratings)
{
    summary::GroupFigures g;
    g.recordCount = recordCount;
    for (std::size_t c = 0; c < ratings.size(); ++c) {
        summary::CompetencyFigures &f = g.competencies[c];
        int sum = 0;
        for (const int r : ratings[c]) {
            // A 0 touches neither count nor sum: { 5, 6, 0, 5 } gives count 3, sum 16, mean about
            // 5.33, minimum 5, maximum 6.
            if (r == 0)
                continue;
            // The test for count 0 lets the first rating become the minimum whatever the field
            // held before.
            if (f.count == 0 || r < f.minimum)
                f.minimum = r;
            if (r > f.maximum)
                f.maximum = r;
            sum += r;
            ++f.count;
            // Rating r is counted at index r - 1, so ratings start at 1.
            f.ratings.add(static_cast<std::size_t>(r - 1));
        }
        f.mean = f.count > 0 ? static_cast<double>(sum) / f.count : 0.0;
    }
    return g;
}

// Every competency rated the same by every record of the group.
inline summary::GroupFigures uniformGroup(int recordCount, int rating)
{
    summary::GroupFigures g;
    g.recordCount = recordCount;
    for (auto &f : g.competencies) {
        f.count = recordCount;
        f.mean = rating;
        f.minimum = rating;
        f.maximum = rating;
        // The rating must be at least 1 here: 0 would wrap to a huge index in the cast.
        f.ratings.add(static_cast<std::size_t>(rating - 1), static_cast<quint32>(recordCount));
    }
    return g;
}

inline summary::GroupFigures &at(summary::PersonSummary &p, summary::RaterGroup g)
{
    return p.groups[static_cast<std::size_t>(g)];
}

// A manager with self, manager, four subordinates, two hidden colleagues.
inline summary::PersonSummary samplePerson()
{
    using summary::RaterGroup;
    summary::PersonSummary p;
    p.subjectName = QStringLiteral("Иванова Мария Петровна");
    p.subjectJob = QStringLiteral("Начальник отдела продаж");
    at(p, RaterGroup::Self) = groupOf(1,
        { { { 11 }, { 9 }, { 7 }, { 13 }, { 5 }, { 8 }, { 10 }, { 6 }, { 12 }, { 7 }, { 9 }, { 4 }, { 11 },
            { 8 }, { 0 }, { 10 } } });
    at(p, RaterGroup::Manager) = groupOf(1,
        { { { 7 }, { 8 }, { 6 }, { 9 }, { 5 }, { 7 }, { 9 }, { 6 }, { 8 }, { 7 }, { 8 }, { 6 }, { 7 }, { 9 },
            { 6 }, { 8 } } });
    at(p, RaterGroup::Subordinates) = groupOf(4,
        { { { 6, 7, 8, 7 }, { 9, 9, 10, 8 }, { 5, 6, 7, 6 }, { 8, 9, 9, 8 }, { 4, 5, 6, 5 }, { 8, 7, 8, 9 },
            { 10, 11, 9, 10 }, { 7, 6, 8, 7 }, { 9, 9, 8, 10 }, { 6, 7, 7, 6 }, { 8, 9, 8, 8 },
            { 7, 6, 7, 7 }, { 8, 8, 9, 9 }, { 10, 9, 10, 11 }, { 5, 6, 0, 5 }, { 9, 8, 9, 9 } } });
    // Only the record count and the flag are set; the competency figures stay as constructed.
    at(p, RaterGroup::Colleagues).recordCount = 2;
    at(p, RaterGroup::Colleagues).hidden = true;
    // The manager's rating comes first in each list, then the four subordinates'. The two
    // colleagues are left out, hence 5 records and not 7.
    at(p, RaterGroup::AllRaters) = groupOf(5,
        { { { 7, 6, 7, 8, 7 }, { 8, 9, 9, 10, 8 }, { 6, 5, 6, 7, 6 }, { 9, 8, 9, 9, 8 }, { 5, 4, 5, 6, 5 },
            { 7, 8, 7, 8, 9 }, { 9, 10, 11, 9, 10 }, { 6, 7, 6, 8, 7 }, { 8, 9, 9, 8, 10 }, { 7, 6, 7, 7, 6 },
            { 8, 8, 9, 8, 8 }, { 6, 7, 6, 7, 7 }, { 7, 8, 8, 9, 9 }, { 9, 10, 9, 10, 11 }, { 6, 5, 6, 0, 5 },
            { 8, 9, 8, 9, 9 } } });
    p.hiddenRecordCount = 2;
    const auto &self = p.group(RaterGroup::Self).competencies;
    const auto &all = p.group(RaterGroup::AllRaters).competencies;
    for (int c = 0; c < 16; ++c) {
        const auto i = static_cast<std::size_t>(c);
        // Without a self rating there is no gap: competency 14 is skipped, which leaves 15 gaps.
        if (self[i].count == 0 || all[i].count == 0)
            continue;
        summary::CompetencyGap gap { c, self[i].mean, all[i].mean, self[i].mean - all[i].mean,
            summary::GapMark::None };
        // The bounds are inclusive: competency 0 has 11 - 7.0 = 4 and is marked a blind spot,
        // while competency 8 has 12 - 8.8 = 3.2 and stays unmarked.
        if (gap.gap >= 4)
            gap.mark = summary::GapMark::BlindSpot;
        else if (gap.gap <= -4)
            gap.mark = summary::GapMark::HiddenStrength;
        p.gaps.push_back(gap);
    }
    // Competency indexes set by hand, not derived: a change of the ratings above has to be carried
    // over here.
    p.top = { 6, 13, 1 };
    p.bottom = { 4, 2, 14 };
    return p;
}

} // namespace korvel::report::test
