/*
 * Compares two small made-up assessment rounds and checks which figures come out as changed, by
 * how much, and which people and groups are left out. Planned records become a Round in roundOf,
 * compare hands two rounds to compareRounds, and the tests look into the result by person key,
 * rater group and competency. Five of the seven tests share earlierRound and currentRound, so a
 * record altered there shifts expected numbers in several places at once. Competencies are counted
 * from 0 in the code and from 1 in the written table, and a score of 0 stands for an unrated
 * competency.
 */
#include "summary/Changes.h"
#include "SummaryFixtures.h"
#include "model/UnitResorce.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::summary;
using namespace korvel::summary::testing;

namespace {

// Both members have to come from the same records: compareRounds takes the people and the tally of
// each round as a pair, and a tally of other records would spoil the answer on whether the
// assessors changed.
struct Round
{
    std::vector<PersonSummary> people;
    AssessorTally assessors;
};

// Each record goes to the builder and to the tally in one pass, so the two cannot drift apart. The
// people are read after the last add, so that the summaries cover the whole round.
Round roundOf(const std::vector<PlannedRecord> &records)
{
    Round round;
    SummaryBuilder builder;
    for (const PlannedRecord &plan : records) {
        const records::LoadedRecord record = recordOf(plan);
        builder.add(record);
        round.assessors.add(record);
    }
    round.people = builder.people();
    return round;
}

// The earlier round is taken by value because its people are moved on into compareRounds; the
// tally is a separate member and is still whole in the same call. The current round is only read,
// so a caller can go on using its people, as TableReadsBack does.
RoundComparison compare(Round earlier, const Round &current, int threshold = 2)
{
    return compareRounds(
        std::move(earlier.people), earlier.assessors, current.people, current.assessors, threshold);
}

// A null result has two meanings: the group is missing from the comparison, or the group is there
// and this competency was left out of it. The list is searched by number because a left-out
// competency shifts the later entries, so position and number can differ. The pointer leads into
// the comparison, which has to outlive it.
const CompetencyChange *cell(const PersonChange &person, RaterGroup group, int competency)
{
    const GroupChange *g = person.group(group);
    if (!g)
        return nullptr;
    for (const CompetencyChange &c : g->competencies) {
        if (c.competency == competency)
            return &c;
    }
    return nullptr;
}

// Кулик: the same three colleagues both times; competency 0 up by 3, 1 up by
// exactly 2 from thirds, 2 down by exactly 2, 3 up by 5/3; self up by 1.
// Орлова: one colleague of three replaced. Сомов: subordinates shown before,
// two of them now. Беляев only before, Зуева only now.
Round earlierRound()
{
    // The first figure picks the form: 0 self, 1 manager, 2 subordinate, 3 colleague. The pairs
    // override single competencies, so the colleagues' means of Кулик are 5 in general, 10/3 for
    // competency 1 (3, 3, 4), 7 for 2 and 13/3 for 3 (4, 4, 5).
    return roundOf({
        { 0, "Кулик К.К.", "Директор", scores(6) },
        { 3, "Кулик К.К.", "Директор", scores(5, { { 1, 3 }, { 2, 7 }, { 3, 4 } }), "Иванов" },
        { 3, "Кулик К.К.", "Директор", scores(5, { { 1, 3 }, { 2, 7 }, { 3, 4 } }), "Петров" },
        { 3, "Кулик К.К.", "Директор", scores(5, { { 1, 4 }, { 2, 7 }, { 3, 5 } }), "Сидоров" },
        { 3, "Орлова О.О.", "Бухгалтер", scores(6), "Иванов" },
        { 3, "Орлова О.О.", "Бухгалтер", scores(6), "Петров" },
        { 3, "Орлова О.О.", "Бухгалтер", scores(6), "Сидоров" },
        { 2, "Сомов С.С.", "Мастер", scores(9), "А" },
        { 2, "Сомов С.С.", "Мастер", scores(9), "Б" },
        { 2, "Сомов С.С.", "Мастер", scores(9), "В" },
        { 1, "Сомов С.С.", "Мастер", scores(4), "Начальник" },
        { 1, "Беляев Б.Б.", "Кладовщик", scores(7), "Начальник" },
    });
}

Round currentRound()
{
    // The colleagues' means of Кулик are now 8 in general, 16/3 for competency 1 (5, 5, 6), 5 for
    // 2 and 6 for 3.
    return roundOf({
        { 0, "Кулик К.К.", "Директор", scores(7) },
        // Spelt otherwise: the same assessors once folded.
        { 3, "кулик  к. к.", "директор", scores(8, { { 1, 5 }, { 2, 5 }, { 3, 6 } }), "ИВАНОВ" },
        { 3, "Кулик К.К.", "Директор", scores(8, { { 1, 5 }, { 2, 5 }, { 3, 6 } }), "Петров " },
        { 3, "Кулик К.К.", "Директор", scores(8, { { 1, 6 }, { 2, 5 }, { 3, 6 } }), "Сидоров" },
        { 3, "Орлова О.О.", "Бухгалтер", scores(7), "Иванов" },
        { 3, "Орлова О.О.", "Бухгалтер", scores(7), "Петров" },
        { 3, "Орлова О.О.", "Бухгалтер", scores(7), "Смирнов" },
        { 2, "Сомов С.С.", "Мастер", scores(2), "А" },
        { 2, "Сомов С.С.", "Мастер", scores(2), "Б" },
        { 1, "Сомов С.С.", "Мастер", scores(5), "Начальник" },
        { 1, "Зуева З.З.", "Кассир", scores(7), "Начальник" },
    });
}

} // namespace

TEST(Changes, KeptRatersGiveExactChangesAndMarks)
{
    const RoundComparison comparison = compare(earlierRound(), currentRound());
    const PersonChange *kulik = comparison.find(personKey(u"Кулик К.К.", u"Директор"));
    ASSERT_NE(kulik, nullptr);

    // The cases lie on both sides of the threshold of 2: 6 - 13/3 is about 1.67 and gets no mark.
    // The 3.0 for all raters also shows that the self-assessment stays out of that group; with it
    // the means would be 21/4 and 31/4, a change of 2.5.
    const struct
    {
        RaterGroup group;
        int competency;
        double change;
        ChangeMark mark;
    } cases[] = {
        { RaterGroup::Colleagues, 0, 3.0, ChangeMark::Rose },
        { RaterGroup::Colleagues, 1, 2.0, ChangeMark::Rose }, // 16/3 - 10/3: exactly the threshold
        { RaterGroup::Colleagues, 2, -2.0, ChangeMark::Fell },
        { RaterGroup::Colleagues, 3, 6.0 - 13.0 / 3.0, ChangeMark::None },
        { RaterGroup::Self, 0, 1.0, ChangeMark::None },
        { RaterGroup::AllRaters, 0, 3.0, ChangeMark::Rose },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.group) << '/' << c.competency);
        const CompetencyChange *found = cell(*kulik, c.group, c.competency);
        ASSERT_NE(found, nullptr);
        ASSERT_TRUE(found->change.has_value());
        EXPECT_DOUBLE_EQ(*found->change, c.change);
        // For competency 1 this is stricter than the check of the change above. In doubles 16/3 -
        // 10/3 comes out as 1.9999999999999996, which EXPECT_DOUBLE_EQ accepts as 2, but a mark
        // taken from that plain difference would miss the threshold.
        EXPECT_EQ(found->mark, c.mark);
    }
    // Not checked for null again: the second case of the loop has already ended the test if this
    // cell is missing.
    const CompetencyChange *up = cell(*kulik, RaterGroup::Colleagues, 1);
    EXPECT_EQ(up->earlierCount, 3);
    EXPECT_DOUBLE_EQ(up->earlierMean, 10.0 / 3.0);
    EXPECT_EQ(up->count, 3);
    EXPECT_DOUBLE_EQ(up->mean, 16.0 / 3.0);

    // False although one assessor is now spelt ИВАНОВ and another has a trailing blank: names are
    // compared folded, not byte by byte.
    EXPECT_EQ(kulik->group(RaterGroup::Colleagues)->assessorsChanged, std::optional<bool>(false));
    EXPECT_EQ(kulik->group(RaterGroup::AllRaters)->assessorsChanged, std::optional<bool>(false));
    // An empty optional, not false: the question does not arise for a self-assessment, and the
    // table leaves that column blank.
    EXPECT_FALSE(kulik->group(RaterGroup::Self)->assessorsChanged.has_value());
    EXPECT_EQ(kulik->group(RaterGroup::Manager), nullptr);
    // 3 + 2 - 2 + 5/3 + twelve times 3, over 16.
    ASSERT_TRUE(kulik->meanChange.has_value());
    // The mean runs over the 16 competencies of the raters other than Кулик himself, about 2.54;
    // his own change of 1 does not enter it.
    EXPECT_DOUBLE_EQ(*kulik->meanChange, (3.0 + 2.0 - 2.0 + 5.0 / 3.0 + 12 * 3.0) / 16);
}

TEST(Changes, ReplacedRaterAndHiddenGroup)
{
    const RoundComparison comparison = compare(earlierRound(), currentRound());
    const PersonChange *orlova = comparison.find(personKey(u"Орлова О.О.", u"Бухгалтер"));
    ASSERT_NE(orlova, nullptr);
    // Three colleagues in both rounds, so the counts look alike; only the names, Сидоров then and
    // Смирнов now, give the replacement away.
    EXPECT_EQ(orlova->group(RaterGroup::Colleagues)->assessorsChanged, std::optional<bool>(true));
    EXPECT_EQ(orlova->group(RaterGroup::AllRaters)->assessorsChanged, std::optional<bool>(true));
    EXPECT_DOUBLE_EQ(*cell(*orlova, RaterGroup::Colleagues, 5)->change, 1.0);

    // Two subordinates now: hidden, so nothing of theirs is compared, and
    // all raters have lost them.
    const PersonChange *somov = comparison.find(personKey(u"Сомов С.С.", u"Мастер"));
    ASSERT_NE(somov, nullptr);
    // Three subordinates were enough to be shown before, two are not now. One hidden side is
    // enough to drop the whole group from the comparison.
    EXPECT_EQ(somov->group(RaterGroup::Subordinates), nullptr);
    ASSERT_NE(somov->group(RaterGroup::Manager), nullptr);
    EXPECT_EQ(somov->group(RaterGroup::Manager)->assessorsChanged, std::optional<bool>(false));
    EXPECT_EQ(somov->group(RaterGroup::AllRaters)->assessorsChanged, std::optional<bool>(true));
    // Before: (3 * 9 + 4) / 4; now the manager's 5 alone.
    EXPECT_DOUBLE_EQ(*cell(*somov, RaterGroup::AllRaters, 0)->change, 5.0 - 31.0 / 4.0);
    // The change is -2.75, past the threshold, though the manager's own rating rose from 4 to 5.
    // The fall comes wholly from the three lost nines, which is why the changed assessors have to
    // be reported beside it.
    EXPECT_EQ(cell(*somov, RaterGroup::AllRaters, 0)->mark, ChangeMark::Fell);
}

TEST(Changes, PeopleOfOneRoundAreNamed)
{
    const RoundComparison comparison = compare(earlierRound(), currentRound());
    ASSERT_EQ(comparison.onlyEarlier.size(), 1u);
    EXPECT_EQ(comparison.onlyEarlier[0].name, QStringLiteral("Беляев Б.Б."));
    ASSERT_EQ(comparison.onlyCurrent.size(), 1u);
    EXPECT_EQ(comparison.onlyCurrent[0].name, QStringLiteral("Зуева З.З."));
    EXPECT_EQ(comparison.people.size(), 3u);
    // The lookup covers people present in both rounds; someone of one round is found in
    // onlyEarlier or onlyCurrent instead.
    EXPECT_EQ(comparison.find(personKey(u"Зуева З.З.", u"Кассир")), nullptr);
    ASSERT_NE(comparison.earlierOf(personKey(u"Кулик К.К.", u"Директор")), nullptr);
    // The earlier summary is still at hand after the comparison, although compare has moved the
    // earlier people away from the caller.
    EXPECT_EQ(
        comparison.earlierOf(personKey(u"Кулик К.К.", u"Директор"))->group(RaterGroup::Self).recordCount, 1);
}

TEST(Changes, ThresholdComesFromTheOptions)
{
    const RoundComparison comparison = compare(earlierRound(), currentRound(), 4);
    const PersonChange *kulik = comparison.find(personKey(u"Кулик К.К.", u"Директор"));
    ASSERT_NE(kulik, nullptr);
    // The same rise from 5 to 8 that is marked under the default threshold: 3 is short of 4.
    EXPECT_EQ(cell(*kulik, RaterGroup::Colleagues, 0)->mark, ChangeMark::None);
    EXPECT_EQ(changeMarkText(ChangeMark::Rose), QStringLiteral("выросло"));
    EXPECT_EQ(changeMarkText(ChangeMark::Fell), QStringLiteral("снизилось"));
    EXPECT_EQ(changeMarkText(ChangeMark::None), QString());
}

TEST(Changes, CompetencyHiddenInOneRoundIsLeftOut)
{
    Round before = roundOf({
        { 3, "Кулик К.К.", "Директор", scores(5), "Иванов" },
        { 3, "Кулик К.К.", "Директор", scores(5), "Петров" },
        { 3, "Кулик К.К.", "Директор", scores(5), "Сидоров" },
    });
    // Only two of three rate competency 4 now: hidden.
    const Round now = roundOf({
        { 3, "Кулик К.К.", "Директор", scores(6), "Иванов" },
        { 3, "Кулик К.К.", "Директор", scores(6), "Петров" },
        { 3, "Кулик К.К.", "Директор", scores(6, { { 4, 0 } }), "Сидоров" },
    });
    const RoundComparison comparison = compare(std::move(before), now);
    ASSERT_EQ(comparison.people.size(), 1u);
    EXPECT_EQ(cell(comparison.people[0], RaterGroup::Colleagues, 4), nullptr);
    EXPECT_NE(cell(comparison.people[0], RaterGroup::Colleagues, 3), nullptr);
    // One competency is dropped and the other 15 stay, so a hidden competency does not take its
    // group along.
    EXPECT_EQ(comparison.people[0].group(RaterGroup::Colleagues)->competencies.size(),
        std::size_t(model::CompetencyCount - 1));
}

TEST(Changes, TableReadsBack)
{
    // Kept under a name because its people are needed twice, for the comparison and for the order
    // of the table's rows.
    const Round now = currentRound();
    const RoundComparison comparison = compare(earlierRound(), now);
    const QByteArray csv = changesCsv(comparison, now.people);
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    QString error;
    const std::vector<QStringList> table = parseCsv(csv.mid(3), &error);
    ASSERT_TRUE(error.isEmpty()) << utf8(error);
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table[0],
        QStringList({ QStringLiteral("Оцениваемый"), QStringLiteral("Должность"), QStringLiteral("Группа"),
            QStringLiteral("Номер компетенции"), QStringLiteral("Компетенция"),
            QStringLiteral("Число оценок ранее"), QStringLiteral("Среднее ранее"),
            QStringLiteral("Число оценок"), QStringLiteral("Среднее"), QStringLiteral("Изменение"),
            QStringLiteral("Оценивающие сменились") }));
    // Кулик: self, colleagues, all; Орлова: colleagues, all; Сомов: manager, all.
    ASSERT_EQ(table.size(), std::size_t(1 + 7 * model::CompetencyCount));
    // Takes the competency from 0 and adds 1 to match the written number. An empty list means
    // there is no such row, so callers either check the size before indexing or read with value(),
    // which tolerates a missing column.
    const auto row = [&](const char *name, const char *group, int competency) -> QStringList {
        for (const QStringList &r : table) {
            if (r[0] == QString::fromUtf8(name) && r[2] == QString::fromUtf8(group)
                && r[3] == QString::number(competency + 1))
                return r;
        }
        return {};
    };
    // The change is a number and is written as a bare -2, without the apostrophe that csvField
    // puts before text starting with a minus.
    EXPECT_EQ(row("Кулик К.К.", "Коллеги", 2),
        QStringList({ QStringLiteral("Кулик К.К."), QStringLiteral("Директор"), QStringLiteral("Коллеги"),
            QStringLiteral("3"), model::competencyTitle(2), QStringLiteral("3"), QStringLiteral("7"),
            QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("-2"), QStringLiteral("нет") }));
    const QStringList thirds = row("Кулик К.К.", "Коллеги", 3);
    ASSERT_EQ(thirds.size(), 11);
    // Reading 13/3 and 5/3 back to double precision shows that the table does not round its
    // figures.
    EXPECT_DOUBLE_EQ(thirds[6].toDouble(), 13.0 / 3.0);
    EXPECT_DOUBLE_EQ(thirds[9].toDouble(), 5.0 / 3.0);
    EXPECT_EQ(row("Кулик К.К.", "Самооценка", 0).value(10), QString());
    // Proves that the row exists; without it the blank in the check above could just as well come
    // from a missing row.
    EXPECT_EQ(row("Кулик К.К.", "Самооценка", 0).value(9), QStringLiteral("1"));
    EXPECT_EQ(row("Орлова О.О.", "Коллеги", 0).value(10), QStringLiteral("да"));
    EXPECT_TRUE(row("Сомов С.С.", "Подчиненные", 0).isEmpty());
    // Зуева is in now.people, which is passed to changesCsv, yet gets no row: she has nothing to
    // be compared with.
    EXPECT_TRUE(row("Зуева З.З.", "Руководитель", 0).isEmpty());
    // The people in the summary table's order, each group in group order.
    EXPECT_EQ(table[1][0], QStringLiteral("Кулик К.К."));
    EXPECT_EQ(table[1][2], QStringLiteral("Самооценка"));
    EXPECT_EQ(table.back()[0], QStringLiteral("Сомов С.С."));
    EXPECT_EQ(table.back()[2], QStringLiteral("Все оценивающие"));
}

// Unrated differs from hidden. A single manager is shown, so the competency keeps its cell and its
// counts, and only the change is missing, since one side has no mean.
TEST(Changes, UnratedCellHasCountsAndNoChange)
{
    Round before = roundOf({ { 1, "Кулик К.К.", "Директор", scores(5, { { 7, 0 } }), "Начальник" } });
    const Round now = roundOf({ { 1, "Кулик К.К.", "Директор", scores(6), "Начальник" } });
    const RoundComparison comparison = compare(std::move(before), now);
    ASSERT_EQ(comparison.people.size(), 1u);
    const CompetencyChange *c = cell(comparison.people[0], RaterGroup::Manager, 7);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->earlierCount, 0);
    EXPECT_EQ(c->count, 1);
    EXPECT_FALSE(c->change.has_value());
    QString error;
    const std::vector<QStringList> table = parseCsv(changesCsv(comparison, now.people).mid(3), &error);
    // Two groups of 16 rows after the header: the manager and all raters.
    ASSERT_EQ(table.size(), std::size_t(1 + 2 * model::CompetencyCount));
    // The header is row 0 and competency 0 of the first group is row 1, so competency 7 is row 8.
    // The five columns are the earlier count and mean, the current count and mean, and the change.
    EXPECT_EQ(table[8].mid(5, 5),
        QStringList({ QStringLiteral("0"), QString(), QStringLiteral("1"), QStringLiteral("6"), QString() }));
}
