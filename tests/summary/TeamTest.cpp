// The team table: each person's shown mean of all raters and the team's
// mean of those means, worked out by hand for a small team with shown and
// hidden groups, and the CSV read back.

#include "summary/Team.h"
#include "SummaryFixtures.h"
#include "summary/Csv.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::summary;
using namespace korvel::summary::testing;

namespace {

// Competencies by index from 0. Иванов: manager 6 but not 2; three
// subordinates 9, none rating 1 and 2, only two rating 3 (hidden there). Петров: manager 10; two colleagues
// (hidden) 2. Сидоров: himself 4 and two clients (hidden) 13: no mean of all raters shown.
std::vector<PersonSummary> team()
{
    const std::vector<PlannedRecord> records {
        { M, "Иванов И.И.", "Мастер", scores(6, { { 2, 0 } }) },
        { Sub, "Иванов И.И.", "Мастер", scores(9, { { 1, 0 }, { 2, 0 } }) },
        { Sub, "Иванов И.И.", "Мастер", scores(9, { { 1, 0 }, { 2, 0 } }) },
        { Sub, "Иванов И.И.", "Мастер", scores(9, { { 1, 0 }, { 2, 0 }, { 3, 0 } }) },
        { M, "Петров П.П.", "Технолог", scores(10) },
        { Col, "Петров П.П.", "Технолог", scores(2) },
        { Col, "Петров П.П.", "Технолог", scores(2) },
        { S, "Сидоров С.С.", "Инженер", scores(4) },
        { Cli, "Сидоров С.С.", "Инженер", scores(13) },
        { Cli, "Сидоров С.С.", "Инженер", scores(13) },
    };
    SummaryOptions options;
    options.minimumRaters = 3;
    SummaryBuilder builder(options);
    for (const PlannedRecord &r : records)
        builder.add(recordOf(r));
    return builder.people();
}

TEST(Team, CellsAreTheShownMeansAndTheTeamRowTheMeanOfThem)
{
    const TeamSummary t = teamSummary(team());
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0].subjectName, QStringLiteral("Иванов И.И."));
    EXPECT_EQ(t.rows[0].recordCount, 4);
    EXPECT_EQ(t.rows[1].recordCount, 3);
    EXPECT_EQ(t.rows[2].recordCount, 3);
    EXPECT_EQ(t.recordCount, 10);

    // Иванов: (6 + 3 * 9) / 4; competency 2 the manager alone; 3 nobody; 4
    // the manager alone, the subordinates' two ratings hidden.
    EXPECT_DOUBLE_EQ(*t.rows[0].means[0], 8.25);
    EXPECT_DOUBLE_EQ(*t.rows[0].means[1], 6);
    EXPECT_FALSE(t.rows[0].means[2].has_value());
    EXPECT_DOUBLE_EQ(*t.rows[0].means[3], 6);
    // Петров: the manager alone, the colleagues hidden.
    for (int c = 0; c < model::CompetencyCount; ++c)
        EXPECT_DOUBLE_EQ(*t.rows[1].means[std::size_t(c)], 10) << c;
    // Сидоров: only his own ratings and a hidden group.
    for (int c = 0; c < model::CompetencyCount; ++c)
        EXPECT_FALSE(t.rows[2].means[std::size_t(c)].has_value()) << c;

    EXPECT_DOUBLE_EQ(*t.teamMeans[0], (8.25 + 10) / 2);
    EXPECT_EQ(t.peopleCounted[0], 2);
    EXPECT_DOUBLE_EQ(*t.teamMeans[1], 8);
    EXPECT_DOUBLE_EQ(*t.teamMeans[2], 10);
    EXPECT_EQ(t.peopleCounted[2], 1);
    EXPECT_DOUBLE_EQ(*t.teamMeans[3], 8);

    // Highest first; the equal ones in catalogue order.
    std::vector<int> expected { 2, 0 };
    for (int c = 4; c < model::CompetencyCount; ++c)
        expected.push_back(c);
    expected.push_back(1);
    expected.push_back(3);
    EXPECT_EQ(teamProfile(t), expected);
}

TEST(Team, NobodyShownLeavesTheTeamRowEmpty)
{
    std::vector<PersonSummary> people = team();
    people.erase(people.begin(), people.begin() + 2);
    const TeamSummary t = teamSummary(people);
    for (int c = 0; c < model::CompetencyCount; ++c) {
        EXPECT_FALSE(t.teamMeans[std::size_t(c)].has_value());
        EXPECT_EQ(t.peopleCounted[std::size_t(c)], 0);
    }
    EXPECT_TRUE(teamProfile(t).empty());
}

TEST(Team, CsvReadsBackAsTheTable)
{
    const QByteArray csv = teamCsv(teamSummary(team()));
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    QString error;
    const std::vector<QStringList> rows = parseCsv(csv.mid(3), &error);
    ASSERT_TRUE(error.isEmpty()) << utf8(error);
    ASSERT_EQ(rows.size(), 1u + 3 + 2);
    for (const QStringList &row : rows)
        ASSERT_EQ(row.size(), 3 + model::CompetencyCount);
    EXPECT_EQ(rows[0].mid(0, 4),
        QStringList({ QStringLiteral("Оцениваемый"), QStringLiteral("Должность"), QStringLiteral("Записей"),
            QStringLiteral("1. Широта зрения") }));
    EXPECT_EQ(rows[0][3 + 9], model::competencyTitle(9));
    EXPECT_EQ(rows[1].mid(0, 7),
        QStringList({ QStringLiteral("Иванов И.И."), QStringLiteral("Мастер"), QStringLiteral("4"),
            QStringLiteral("8.25"), QStringLiteral("6"), QString(), QStringLiteral("6") }));
    EXPECT_EQ(rows[3][3], QString());
    EXPECT_EQ(rows[4].mid(0, 7),
        QStringList({ QStringLiteral("Все оцениваемые"), QString(), QStringLiteral("10"),
            QStringLiteral("9.125"), QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("8") }));
    EXPECT_EQ(rows[5].mid(0, 7),
        QStringList({ QStringLiteral("Число оцениваемых"), QString(), QString(), QStringLiteral("2"),
            QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2") }));
}

TEST(Team, NamesThatLookLikeFormulasAreGuarded)
{
    std::vector<PersonSummary> people(1);
    people[0].subjectName = QStringLiteral("=СУММ(A1)");
    people[0].subjectJob = QStringLiteral("Мастер, старший");
    QString error;
    const std::vector<QStringList> rows = parseCsv(teamCsv(teamSummary(people)).mid(3), &error);
    ASSERT_TRUE(error.isEmpty()) << utf8(error);
    EXPECT_EQ(rows[1][0], QStringLiteral("'=СУММ(A1)"));
    EXPECT_EQ(rows[1][1], QStringLiteral("Мастер, старший"));
}

} // namespace
