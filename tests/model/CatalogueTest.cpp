/*
 * Pins the competency catalogue to its exact wording, layout and character set. The expected texts
 * are repeated here in full or as bytes, so an edit to the catalogue, even of a single blank, has
 * to be made in both places. Names and headlines are indexed from zero, while the numbers inside
 * the texts and the levels passed to statement() start at one. Comparisons that must be exact go
 * through cp1251(), which also reports a text the code page cannot hold.
 */
#include "model/UnitResorce.h"
#include "model/Windows1251.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>

using namespace korvel::model;

namespace {

// Expected entries written as Windows-1251 bytes, so that a change of a blank
// or a full stop in the source text cannot slip through as "the same string".
QByteArray cp1251(QStringView text)
{
    auto bytes = encodeWindows1251(text);
    // A plain expectation, since the fatal kind cannot be used in a function that returns a value.
    // It fails the test by itself, which matters when two unencodable texts are compared: both
    // would come back empty and look equal.
    EXPECT_TRUE(bytes.has_value()) << text.toString().toStdString();
    return bytes.value_or(QByteArray());
}

} // namespace

TEST(Catalogue, QuotedEntriesAreByteExact)
{
    struct Case
    {
        QStringView actual;
        const char *expectedHex;
    };
    // " 1. Широта зрения", "10. Осведомленность в коммерческих вопросах",
    // headline 9 with "труда  в", and the last statement of competency 1.
    const Case cases[] = {
        {competencyNames[0], "20312e20d8e8f0eef2e020e7f0e5ede8ff"},
        {competencyNames[9], "31302e20cef1e2e5e4eeecebe5ededeef1f2fc20e220eaeeecece5f0f7e5f1eae8f520e2ee"
                             "eff0eef1e0f5"},
        {competencyHeadlines[8].mid(competencyHeadlines[8].indexOf(u"труда"), 8), "f2f0f3e4e02020e2"},
        {behaviourStatements[6].right(5), "20ebe5f22e"},
    };
    // toHex() gives lower-case digits, so the table must be written in lower case too.
    for (const Case &c : cases)
        EXPECT_EQ(cp1251(c.actual).toHex().toStdString(), std::string(c.expectedHex)) << c.actual.toString().toStdString();
}

TEST(Catalogue, NamesAndHeadlinesFollowTheirNumbering)
{
    for (int c = 0; c < CompetencyCount; ++c) {
        // Index 0 carries the number 1. Names pad it to two places, giving " 1. " for index 0 and
        // "10. " for index 9, four characters either way; headlines are not padded and start with
        // "1. ".
        const QString number = QString::number(c + 1);
        EXPECT_EQ(competencyNames[c].left(4), number.rightJustified(2, u' ') + QStringLiteral(". ")) << c;
        EXPECT_TRUE(competencyHeadlines[c].startsWith(number + QStringLiteral(". "))) << c;
        EXPECT_TRUE(competencyHeadlines[c].endsWith(u'.')) << c;
    }
    EXPECT_EQ(competencyNames[15], u"16. Управление изменениями");
    EXPECT_EQ(competencyHeadlines[15], u"16. Мы можем все содействовать изменению вещей к лучшему.");
}

TEST(Catalogue, HeadlinesKeepTheirDoubledBlanks)
{
    // Indices 8 and 10 are headlines 9 and 11. The doubled blanks belong to the texts, so tidying
    // them away must fail here.
    EXPECT_TRUE(competencyHeadlines[8].contains(u"труда  в"));
    EXPECT_TRUE(competencyHeadlines[10].contains(u"они  желают"));
    // Counts headlines, not places. Together with the two checks above, a total of 2 rules out a
    // doubled blank in any other headline.
    int doubled = 0;
    for (QStringView h : competencyHeadlines)
        doubled += h.contains(u"  ") ? 1 : 0;
    EXPECT_EQ(doubled, 2) << "only headlines 9 and 11 have two blanks in a row";
}

TEST(Catalogue, FirstCompetencyStatementsAreTheQuotedOnes)
{
    const QStringView expected[] = {
        u"Признавать, что команда имеет цели",
        u"Понимать главные цели команды в деятельности",
        u"Проявлять инициативу, которая содействует достижению локальных/цеховых целей деятельности",
        u"Стимулировать понимание другими их приоритетов в контексте целей предприятия",
        u"Предлагать новые функциональные стратегии, которые содействуют улучшению деятельности",
        u"Оценивать варианты и выполнение стратегий и политик для достижения прочных улучшений "
        u"деятельности по 1-5 летней временной шкале",
        u"Содействовать развитию корпоративного зрения и стратегий дальше 5 лет.",
    };
    // Levels run from 1, so level 1 is compared with expected[0] and level 7 with expected[6]. The
    // table has seven entries, and LevelCount must not grow beyond that without it.
    for (int level = 1; level <= LevelCount; ++level)
        EXPECT_EQ(statement(0, level), expected[level - 1]) << level;
}

TEST(Catalogue, StatementsAreFitForTheRatingScreen)
{
    // Collects each statement once; a duplicate would leave the set smaller than the number of
    // statements.
    QSet<QString> seen;
    for (int i = 0; i < BehaviourStatementCount; ++i) {
        const QStringView s = behaviourStatements[i];
        SCOPED_TRACE(i);
        // The bounds count UTF-16 units, one for each Cyrillic letter. A new statement outside 23
        // to 170 needs a look at the limits as well as at the text.
        EXPECT_GE(s.size(), 23);
        EXPECT_LE(s.size(), 170);
        EXPECT_TRUE(s.front().isUpper());
        // A statement is a single line: a line break inside it is refused, and so are blanks at
        // either end.
        EXPECT_FALSE(s.contains(u'\r') || s.contains(u'\n'));
        EXPECT_FALSE(s.startsWith(u' ') || s.endsWith(u' '));
        seen.insert(s.toString());
    }
    EXPECT_EQ(seen.size(), BehaviourStatementCount) << "no two statements alike";
    // Ties the two ways of access together at the far end: with seven levels for each competency,
    // the last one sits at 15 * 7 + 6 = 111, the final entry.
    EXPECT_EQ(statement(15, 7), behaviourStatements.back());
}

TEST(Catalogue, EveryTextFitsWindows1251)
{
    // All three groups are checked, because one character outside the code page is enough to make
    // encodeWindows1251() refuse the whole text.
    for (QStringView s : competencyNames)
        EXPECT_TRUE(isWindows1251Encodable(s)) << s.toString().toStdString();
    for (QStringView s : competencyHeadlines)
        EXPECT_TRUE(isWindows1251Encodable(s)) << s.toString().toStdString();
    for (QStringView s : behaviourStatements)
        EXPECT_TRUE(isWindows1251Encodable(s)) << s.toString().toStdString();
}

// Every name and headline of the catalogue, compared as Windows-1251 bytes.
TEST(Catalogue, EveryNameAndHeadlineIsTheQuotedOne)
{
    static_assert(std::tuple_size_v<decltype(competencyNames)> == 16);
    static_assert(std::tuple_size_v<decltype(competencyHeadlines)> == 16);
    // 16 competencies with 7 levels each make 112 statements. Checked while compiling, so a
    // changed size stops the build before the loops below index the local tables.
    static_assert(std::tuple_size_v<decltype(behaviourStatements)> == 112, "entries 0..111; entry 112 does not exist");
    // The order matters as much as the wording: entry c is compared with catalogue entry c, and
    // the numbers inside the texts follow it.
    const QStringView names[] = {
        u" 1. Широта зрения",
        u" 2. Рассудительность",
        u" 3. Воздействие",
        u" 4. Открытая коммуникация",
        u" 5. Развитие людей",
        u" 6. Построение команды",
        u" 7. Делегирование полномочий",
        u" 8. Управление эффективностью работ",
        u" 9. Управление безопасностью",
        u"10. Осведомленность в коммерческих вопросах",
        u"11. Фокус на потребителе",
        u"12. Фокус на финансовых вопросах",
        u"13. Установление деловых контактов",
        u"14. Достижение результатов",
        u"15. Управление проектами",
        u"16. Управление изменениями",
    };
    // Headlines 9 and 11 keep their two blanks in a row here too; an editor that collapses blanks
    // would break the comparison.
    const QStringView headlines[] = {
        u"1. Для нас необходимо понимание, как каждый из нас может содействовать делу.",
        u"2. Для нас необходимо принятие решений на самом низшем соответствующем уровне в нашей организации.",
        u"3. Мы должны быть способны довести нашу точку зрения ясно и эффективно.",
        u"4. Нам необходимо максимально открытое общение на всех уровнях организации.",
        u"5. Нам необходимо постоянно развивать каждого в компании.",
        u"6. Нам необходимо поощрять командный дух и командную работу (для достижения общих целей деятельности).",
        u"7. Нам необходимо поощрять чувство сопричастности и ответственности за работу на всех уровнях.",
        u"8. Нам необходимо фокусировать внимание на приоритетных работах и обеспечивать их эффективное выполнение (согласно нормам и целям).",
        u"9. Нам необходимо быть уверенными в безопасности условий труда  в любое время.",
        u"10. Нам необходимо играть свою роль в снижение затрат и издержек и в достижении коммерческого успеха.",
        u"11. Нам необходимо гарантировать, что мы предоставим нашим потребителям то, что они  желают и когда они это желают.",
        u"12. Нам необходимо действовать, согласуясь с финансовыми целями.",
        u"13. Нам необходимо лучше понимать компанию, чтобы содействовать выполнению своей работы лучшим образом.",
        u"14. Мы можем все содействовать достижению результатов.",
        u"15. Нам необходимо доводить до конца проекты или задачи согласно планам.",
        u"16. Мы можем все содействовать изменению вещей к лучшему.",
    };
    for (int c = 0; c < CompetencyCount; ++c) {
        // Comparing bytes shows a difference that is hard to see in print, such as a Latin letter
        // in place of a Cyrillic one of the same shape.
        EXPECT_EQ(cp1251(competencyNames[c]), cp1251(names[c])) << c;
        EXPECT_EQ(cp1251(competencyHeadlines[c]), cp1251(headlines[c])) << c;
    }
}
