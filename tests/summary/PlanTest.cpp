// The plan of a round read from CSV, row by row with the faults it may
// have, and the progress of the records found against it.

#include "summary/Plan.h"
#include "SummaryFixtures.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace korvel;
using namespace korvel::summary;
using namespace korvel::summary::testing;

namespace {

struct ProblemExpected
{
    int line;
    // Only a part of the message is given, so the rest of the wording may change without breaking
    // the table.
    const char *reasonHas; // UTF-8
};

struct PlanCase
{
    const char *name;
    QByteArray bytes;
    std::vector<int> entryLines; // of the rows understood
    std::vector<ProblemExpected> problems;
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case instead
// of the raw bytes of the struct.
void PrintTo(const PlanCase &c, std::ostream *os)
{
    *os << c.name;
}

// A QByteArray and not a plain literal, so that the cases can join it with their rows by +.
const QByteArray Header = "Оцениваемый;Должность;Форма;Оценивающий\n";

class PlanRows : public ::testing::TestWithParam<PlanCase>
{
};

TEST_P(PlanRows, BadRowsAreNamedAndTheOthersKept)
{
    const PlanCase &c = GetParam();
    const Plan plan = parsePlan(c.bytes);
    std::vector<int> lines;
    for (const PlanEntry &e : plan.entries)
        lines.push_back(e.line);
    EXPECT_EQ(lines, c.entryLines);
    // Must hold before the loop, which indexes both lists by the same position.
    ASSERT_EQ(plan.problems.size(), c.problems.size());
    for (std::size_t i = 0; i < c.problems.size(); ++i) {
        EXPECT_EQ(plan.problems[i].line, c.problems[i].line) << i;
        EXPECT_TRUE(plan.problems[i].reason.contains(QString::fromUtf8(c.problems[i].reasonHas)))
            << utf8(plan.problems[i].reason);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PlanRows,
    ::testing::Values(
        PlanCase { "SemicolonsWithByteOrderMark",
            "\xEF\xBB\xBF" + Header + "А;Мастер;Самооценка;\nА;Мастер;Оценка коллеги;Б\n", { 2, 3 }, {} },
        PlanCase { "CommasCrLfColumnsInAnyOrder",
            "Форма,Оценивающий,Оцениваемый\r\nОценка клиента,\"Б, В\",А\r\n\r\nСамооценка,,А\r\n", { 2, 4 },
            {} },
        PlanCase { "UnknownForm", Header + "А;;Самооценка;\nА;;Оценка друга;Б\nА;;Оценка клиента;В\n",
            { 2, 4 }, { { 3, "форма «Оценка друга» не из пяти" } } },
        PlanCase { "MissingAssessorOrSubject", Header + "А;;Оценка коллеги;\n;;Самооценка;\nА;;Самооценка;\n",
            { 4 }, { { 2, "не указан оценивающий" }, { 3, "не указан оцениваемый" } } },
        PlanCase { "SelfAssessmentWithSomebodyElse", Header + "А;;Самооценка;Б\nА;;Самооценка;а\n", { 3 },
            { { 2, "у самооценки" } } },
        PlanCase { "MoreFieldsThanColumns", Header + "А;;Самооценка;;лишнее\nА;;Самооценка;;;\n", { 3 },
            { { 2, "полей больше" } } },
        PlanCase { "UnclosedQuoteCostsOneLine", Header + "А;;\"Самооценка;\nБ;;Самооценка;\n", { 3 },
            { { 2, "кавычка не закрыта" } } },
        PlanCase { "QuotedLineBreakKeepsTheLineNumbers",
            Header + "\"А\nА\";;Самооценка;\nБ;;Оценка другая;В\n", { 2 }, { { 4, "Оценка другая" } } },
        PlanCase { "TextAfterAClosingQuote", Header + "\"А\"x;;Самооценка;\nБ;;Самооценка;\n", { 3 },
            { { 2, "после закрывающей кавычки" } } },
        PlanCase { "NotUtf8", Header + "\xC8\xE2\xE0\xED\xEE\xE2;;Самооценка;\nБ;;Самооценка;\n", { 3 },
            { { 2, "UTF-8" } } },
        PlanCase {
            "HeaderWithoutAColumn", "Оцениваемый;Форма\nА;Самооценка\n", {}, { { 1, "«Оценивающий»" } } },
        PlanCase { "Empty", "", {}, { { 1, "нет строки заголовка" } } },
        PlanCase { "ControlCharactersMadeVisible", Header + "А;;Оценка\x1b[2J;Б\n", {},
            { { 2, "Оценка\\e[2J" } } }));

TEST(Plan, FieldsAreTrimmedAndTheFormFoldsCase)
{
    // Runs of spaces inside a name shrink to one, and the semicolon inside the quotes belongs to
    // the name instead of ending the field.
    const Plan plan = parsePlan(Header + "  Иванов   И.И. ; Мастер ;оценка КОЛЛЕГИ;\"Петров; П.П.\"\n");
    ASSERT_EQ(plan.entries.size(), 1u);
    EXPECT_EQ(plan.entries[0].subjectName, QStringLiteral("Иванов И.И."));
    EXPECT_EQ(plan.entries[0].subjectJob, QStringLiteral("Мастер"));
    EXPECT_EQ(plan.entries[0].formKind, Col);
    EXPECT_EQ(plan.entries[0].assessorName, QStringLiteral("Петров; П.П."));
}

// For a form without an assessor the name passed in is ignored, so callers can give an empty
// string there.
records::LoadedRecord byAssessor(int form, const char *subject, const char *job, const char *assessor)
{
    records::LoadedRecord r = recordOf({ form, subject, job, scores(7) });
    if (session::hasAssessor(form))
        r.assessorName = QString::fromUtf8(assessor);
    return r;
}

TEST(Plan, ProgressNamesTheMissingTheExtraAndTheUnplanned)
{
    // The subordinate planned twice, the second time in lower case, must count once, so three are
    // expected and not four. The rows without a job must match a record with any job.
    const Plan plan = parsePlan(Header
        + "Иванов И.И.;Мастер;Самооценка;\n"
          "Иванов И.И.;Мастер;Оценка руководителя;Орлов О.О.\n"
          "Иванов И.И.;Мастер;Оценка подчиненного;Белов Б.Б.\n"
          "Иванов И.И.;Мастер;Оценка подчиненного;Ёлкин Е.Е.\n"
          "Иванов И.И.;Мастер;Оценка подчиненного;Серов С.С.\n"
          "Иванов И.И.;Мастер;Оценка подчиненного;серов с.с.\n" // the same once more
          "Петров П.П.;;Оценка коллеги;\"Зуев; З.З.\"\n"
          "Петров П.П.;;Оценка коллеги;Ершов Е.Е.\n"
          "Кузнецов К.К.;Повар;Самооценка;\n");
    ASSERT_TRUE(plan.problems.empty());
    AssessorTally tally;
    for (const records::LoadedRecord &r :
        {
            // The subordinates show how names are matched: Ё in the plan meets Е in the record,
            // and the assessor found twice, in different case, counts once. With the one who is
            // not planned that makes 3 received out of 3 expected, although one planned
            // subordinate is still missing.
            byAssessor(S, "иванов и.и.", "мастер", ""), byAssessor(M, "Иванов И.И.", "Мастер", "орлов  о.о."),
            byAssessor(Sub, "Иванов И.И.", "Мастер", "Елкин Е.Е."),
            byAssessor(Sub, "Иванов И.И.", "Мастер", "Белов Б.Б."),
            byAssessor(Sub, "Иванов И.И.", "Мастер", "Чернов Ч.Ч."),
            byAssessor(Sub, "Иванов И.И.", "Мастер", "белов б.б."), // the same assessor twice
            byAssessor(Col, "Петров П.П.", "Технолог", "Зуев; З.З."), // any job: the plan has none
            byAssessor(Cli, "Сидоров С.С.", "Инженер", "Клиент К.К."),
            byAssessor(Cli, "Иванов И.И.", "Сварщик", "Клиент К.К."), // another person: another job
        })
        tally.add(r);

    const std::vector<ProgressRow> rows = planProgress(plan, tally, 3);
    struct Expected
    {
        const char *name;
        RaterGroup group;
        int expected, received;
        QStringList missing, extra;
        bool hidden;
    };
    // Planned rows come first, in plan order, then the unplanned ones, where the order is not that
    // in which the records were added. Groups with one record of the three required will be
    // hidden, while the self-assessment and the manager's will not. A missing self-assessment
    // names the subject as the one it is awaited from.
    const std::vector<Expected> expected {
        { "Иванов И.И.", RaterGroup::Self, 1, 1, {}, {}, false },
        { "Иванов И.И.", RaterGroup::Manager, 1, 1, {}, {}, false },
        { "Иванов И.И.", RaterGroup::Subordinates, 3, 3, { QStringLiteral("Серов С.С.") },
            { QStringLiteral("Чернов Ч.Ч.") }, false },
        { "Петров П.П.", RaterGroup::Colleagues, 2, 1, { QStringLiteral("Ершов Е.Е.") }, {}, true },
        { "Кузнецов К.К.", RaterGroup::Self, 1, 0, { QStringLiteral("Кузнецов К.К.") }, {}, false },
        { "Иванов И.И.", RaterGroup::Clients, 0, 1, {}, { QStringLiteral("Клиент К.К.") }, true },
        { "Сидоров С.С.", RaterGroup::Clients, 0, 1, {}, { QStringLiteral("Клиент К.К.") }, true },
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].subjectName, QString::fromUtf8(expected[i].name)) << i;
        EXPECT_EQ(rows[i].group, expected[i].group) << i;
        EXPECT_EQ(rows[i].expected, expected[i].expected) << i;
        EXPECT_EQ(rows[i].received, expected[i].received) << i;
        EXPECT_EQ(rows[i].missing, expected[i].missing) << i;
        EXPECT_EQ(rows[i].extra, expected[i].extra) << i;
        EXPECT_EQ(rows[i].willBeHidden, expected[i].hidden) << i;
        EXPECT_EQ(rows[i].planned, i < 5) << i;
    }
    // Same name as in the first rows but another job, so this record must not be credited to the
    // planned person.
    EXPECT_EQ(rows[5].subjectJob, QStringLiteral("Сварщик"));

    QString error;
    const QByteArray csv = progressCsv(rows);
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    // The byte order mark, three bytes long, is cut off before parsing, or it would become part of
    // the first column name.
    const std::vector<QStringList> table = parseCsv(csv.mid(3), &error);
    ASSERT_TRUE(error.isEmpty()) << utf8(error);
    ASSERT_EQ(table.size(), 1 + rows.size());
    EXPECT_EQ(table[0],
        QStringList({ QStringLiteral("Оцениваемый"), QStringLiteral("Группа"), QStringLiteral("Ожидается"),
            QStringLiteral("Получено"), QStringLiteral("Не получено от"), QStringLiteral("Лишние"),
            QStringLiteral("Будет скрыта") }));
    // Row 0 of the table is the header, so table[3] is rows[2]. The last column is empty when the
    // group will not be hidden and holds a word when it will.
    EXPECT_EQ(table[3],
        QStringList({ QStringLiteral("Иванов И.И."), QStringLiteral("Подчиненные"), QStringLiteral("3"),
            QStringLiteral("3"), QStringLiteral("Серов С.С."), QStringLiteral("Чернов Ч.Ч."), QString() }));
    EXPECT_EQ(table[4][5], QString());
    EXPECT_EQ(table[4][6], QStringLiteral("да"));
}

TEST(Plan, MissingNamesAreJoinedWithSemicolons)
{
    const Plan plan
        = parsePlan(Header + "А;;Оценка клиента;Б\nА;;Оценка клиента;\"В, Г\"\nА;;Оценка клиента;Д\n");
    // With an empty tally all three planned clients are missing. One of them has a comma in the
    // name, which the semicolon as separator leaves readable as one name.
    const std::vector<ProgressRow> rows = planProgress(plan, AssessorTally(), 3);
    QString error;
    const std::vector<QStringList> table = parseCsv(progressCsv(rows).mid(3), &error);
    ASSERT_EQ(table.size(), 2u) << utf8(error);
    EXPECT_EQ(table[1][4], QStringLiteral("Б; В, Г; Д"));
}

} // namespace
