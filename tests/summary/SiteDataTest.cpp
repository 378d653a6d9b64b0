// The data file of a site's figures: what it reads back, what it refuses,
// and that its lines are plain sums a GROUP BY adds up.

#include "summary/SiteData.h"
#include "SummaryFixtures.h"

#include <gtest/gtest.h>

#include <map>

using namespace korvel;
using namespace korvel::summary;
using namespace korvel::summary::testing;

namespace {

// One spelling of the name and one of the job, both counted as often as there are records. The
// counts by form and the ratings stay at their defaults; a test that needs them sets them
// afterwards.
PersonFigures personOf(const QString &name, const QString &job, int records)
{
    PersonFigures p;
    p.key = personKey(name, job);
    p.names = { { name, records } };
    p.jobs = { { job, records } };
    return p;
}

// Изюмова: two spellings of each text, every form, a few ratings.
SiteFigures sample()
{
    // The figures have to agree with each other or add() and the parser would refuse them. The
    // names count 5 + 2 = 7, the jobs likewise, and the records are 1 + 1 + 3 + 1 + 0 by form plus
    // one without a form, also 7.
    PersonFigures p = personOf(QStringLiteral("'=Изюмова А.А."), QStringLiteral("-Мастер, цех \"2\""), 5);
    // This spelling differs in case and spacing but belongs to the same key, so it is a second
    // spelling of one person and not a second person.
    p.names.emplace_back(QStringLiteral("'=изюмова а. а."), 2);
    p.jobs.emplace_back(QStringLiteral("-мастер, цех \"2\""), 2);
    p.records = { 1, 1, 3, 1, 0 };
    p.noFormRecords = 1;
    // The indexes are form, competency and score, the last two counted from zero, so [12] is one
    // rating of 13. Form 2 has three records and its cell below holds three ratings, no more than
    // the records allow.
    p.ratings[0][0][12] = 1;
    p.ratings[2][5] = { 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1 };
    p.ratings[3][15][6] = 1;
    SiteFigures f;
    QString error;
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns something.
    EXPECT_TRUE(f.add(p, &error)) << utf8(error);
    EXPECT_TRUE(f.add(personOf(QStringLiteral("Петров П.П."), QString(), 1), &error)) << utf8(error);
    return f;
}

TEST(SiteData, EveryTextAndFigureReadsBackAsItWas)
{
    const QByteArray bytes = siteDataBytes(sample());
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"
                                 "KORVEL.360 summary data,1\r\n"));
    // The formula guard's quote and the text's own stay apart.
    EXPECT_TRUE(bytes.contains("''=Изюмова А.А.")) << bytes.toStdString();
    // The job starts with a minus, so the guard puts a quote mark before it. Its comma then needs
    // the field quoted as CSV, and the inner quote marks are doubled.
    EXPECT_TRUE(bytes.contains("\"'-Мастер, цех \"\"2\"\"\"")) << bytes.toStdString();
    // This is the cell ratings[2][5]: the form is written as it is, the competency from one, hence
    // 6. Ratings of 1, 7 and 13 give n = 3, a total of 21 and squares of 1 + 49 + 169 = 219.
    EXPECT_TRUE(bytes.contains("ratings,''=изюмова а.а.,\"'-мастер, цех \"\"2\"\"\",2,6,,3,21,219,"
                               "1,0,0,0,0,0,1,0,0,0,0,0,1\r\n"))
        << bytes.toStdString();

    SiteFigures read;
    QString error;
    ASSERT_TRUE(parseSiteData(bytes, &read, &error)) << utf8(error);
    // Writing what was read must give the same bytes, which covers the order of the lines as well
    // as their contents.
    EXPECT_EQ(siteDataBytes(read), bytes);
    const PersonFigures &p = read.people.at(personKey(u"'=Изюмова А.А.", u"-Мастер, цех \"2\""));
    EXPECT_EQ(p.ratings[2][5][12], 1);
    EXPECT_EQ(p.noFormRecords, 1);

    // Read twice, every figure doubles.
    ASSERT_TRUE(parseSiteData(bytes, &read, &error)) << utf8(error);
    const PersonFigures &twice = read.people.at(p.key);
    // The parser adds to the figures it is handed and does not replace them, so 3 records become 6
    // here and the first spelling's 5 becomes 10.
    EXPECT_EQ(twice.records[2], 6);
    EXPECT_EQ(twice.names.front().second, 10);
}

// What a data engine makes of the files: the lines with the same six first
// fields added up, field by field.
std::map<QStringList, std::vector<qint64>> groupedSums(const std::vector<QByteArray> &files)
{
    std::map<QStringList, std::vector<qint64>> sums;
    for (const QByteArray &file : files) {
        QString error;
        // The three bytes skipped are the UTF-8 byte order mark; left in, it would become part of
        // the first field. The rows below start at 2 to pass the version line and the column
        // names.
        const std::vector<QStringList> rows = parseCsv(file.mid(3), &error);
        EXPECT_TRUE(error.isEmpty()) << utf8(error);
        for (std::size_t i = 2; i < rows.size(); ++i) {
            std::vector<qint64> &sum = sums[rows[i].mid(0, 6)];
            // The first line of a group makes a vector of zeros. Later lines have the same width,
            // so the resize leaves the sums already in it alone.
            sum.resize(std::size_t(rows[i].size() - 6));
            for (qsizetype c = 6; c < rows[i].size(); ++c)
                sum[std::size_t(c - 6)] += rows[i][c].toLongLong();
        }
    }
    return sums;
}

TEST(SiteData, TheMergeIsTheGroupBySumOfTheLines)
{
    SiteFigures other;
    QString error;
    // The lower-case name leads to the key that sample() uses, so both files hold figures for one
    // person. In cell [2][5] they meet: r1 becomes 1 + 2 = 3, n 3 + 2 = 5, the total 21 + 2 = 23
    // and the squares 219 + 2 = 221.
    PersonFigures p = personOf(QStringLiteral("'=изюмова а.а."), QStringLiteral("-Мастер, цех \"2\""), 4);
    p.records = { 0, 0, 2, 2, 0 };
    p.ratings[2][5][0] = 2;
    p.ratings[3][15] = { 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
    ASSERT_TRUE(other.add(p, &error));
    ASSERT_TRUE(other.add(personOf(QStringLiteral("Сидоров С.С."), QStringLiteral("Технолог"), 2), &error));

    const std::vector<QByteArray> files { siteDataBytes(sample()), siteDataBytes(other) };
    SiteFigures merged;
    for (const QByteArray &file : files)
        ASSERT_TRUE(parseSiteData(file, &merged, &error)) << utf8(error);
    // Both sides go through the independent CSV reader, so the merge is compared with plain
    // addition and not with itself.
    EXPECT_EQ(groupedSums({ siteDataBytes(merged) }), groupedSums(files));
}

TEST(SiteData, DamagedOrForeignFilesAreRefusedAndAddNothing)
{
    const QByteArray good = siteDataBytes(sample());
    const QByteArray header = "\xEF\xBB\xBF"
                              "KORVEL.360 summary data,1\r\n"
                              "kind,name_key,job_key,form,competency,spelling,n,total,squares,"
                              "r1,r2,r3,r4,r5,r6,r7,r8,r9,r10,r11,r12,r13\r\n";
    const QByteArray petrov = "name,петров п.п.,,,,Петров П.П.,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
                              "job,петров п.п.,,,,,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n";
    // Each case breaks one rule and keeps the others. With two ratings of 4, for example, the
    // total 8 and squares 32 are right, so just the single record of form 1 can be the reason; one
    // rating of 4 with squares 15 instead of 16 fails on the sums alone.
    const struct
    {
        const char *name;
        QByteArray bytes;
        // A fragment that the error text must contain, not the whole message.
        const char *reason; // UTF-8
    } cases[] = {
        { "Empty", {}, "это не файл данных сводки" },
        { "AnotherTable", "\xEF\xBB\xBFОцениваемый,Должность\r\n", "это не файл данных сводки" },
        { "AnotherVersion", QByteArray(good).replace("data,1", "data,2"), "версия формата «2»" },
        { "OtherColumns", QByteArray(good).replace(",squares,", ",square,"), "строка 2" },
        { "UnclosedQuote", header + "name,\"петров", "строка 3: кавычки" },
        { "UnknownKind", header + QByteArray(petrov).replace("job,", "jobs,"), "строка 4: неизвестный вид" },
        { "MissingField", header + QByteArray(petrov).replace(",0\r\n", "\r\n"), "строка 3: 21 полей" },
        { "SignedNumber", header + QByteArray(petrov).replace(",1,0,", ",+1,0,"), "строка 3:" },
        { "Fraction", header + QByteArray(petrov).replace(",1,0,", ",1.0,0,"), "строка 3:" },
        { "TooLarge", header + QByteArray(petrov).replace(",1,0,", ",1000001,0,"), "строка 3:" },
        { "SpellingOfAnotherPerson", header + QByteArray(petrov).replace("Петров П.П.", "Сидоров"),
            "не подходит к ключу" },
        { "NoJob", header + petrov.left(petrov.indexOf('\n') + 1), "нет написания" },
        { "FewerNamesThanRecords",
            header + petrov + "records,петров п.п.,,1,,,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n", "не поровну" },
        { "MoreRatingsThanRecords",
            header + petrov + "records,петров п.п.,,1,,,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
                + "ratings,петров п.п.,,1,4,,2,8,32,0,0,0,2,0,0,0,0,0,0,0,0,0\r\n",
            "оценок больше, чем записей формы 1" },
        { "SumsThatDoNotAgree",
            header + petrov + "records,петров п.п.,,1,,,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
                + "ratings,петров п.п.,,1,4,,1,4,15,0,0,0,1,0,0,0,0,0,0,0,0,0\r\n",
            "не сходятся" },
        { "CompetencyOutOfRange",
            header + petrov + "ratings,петров п.п.,,1,17,,1,4,16,0,0,0,1,0,0,0,0,0,0,0,0,0\r\n",
            "неверная форма или компетенция" },
        { "FigureOfAKindThatHasNone", header + QByteArray(petrov).replace(",1,0,0,", ",1,0,3,"), "лишними" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The target already holds figures, so a parser that added the good lines before meeting
        // the bad one would show up in the byte comparison below.
        SiteFigures into = sample();
        QString error;
        EXPECT_FALSE(parseSiteData(c.bytes, &into, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << utf8(error);
        EXPECT_EQ(siteDataBytes(into), good);
    }

    // Each file on its own within the limit, their sum beyond it.
    PersonFigures many = personOf(QStringLiteral("Петров П.П."), QString(), int(SiteDataLargestFigure));
    // The limit is already reached by the name and job counts added here, so the single count in
    // the petrov lines is enough to pass it.
    SiteFigures into;
    QString error;
    ASSERT_TRUE(into.add(many, &error));
    EXPECT_FALSE(parseSiteData(header + petrov, &into, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("сумма больше"))) << utf8(error);
}

TEST(SiteData, PeopleOfTheFiguresShowTheSpellingThatSortsFirstOfEquallyFrequentOnes)
{
    // Both orders are tried, so the spelling shown cannot depend on which one was added first. The
    // counts are level at one each, and upper-case Cyrillic letters come before lower-case ones in
    // Unicode: "ИВ" sorts before "Ив", and "М" before "м".
    for (const bool upperFirst : { true, false }) {
        PersonFigures p = personOf(QStringLiteral("Иванов И.И."), QStringLiteral("мастер"), 2);
        p.names = { { QStringLiteral("ИВАНОВ И.И."), 1 }, { QStringLiteral("Иванов И.И."), 1 } };
        p.jobs = { { QStringLiteral("мастер"), 1 }, { QStringLiteral("Мастер"), 1 } };
        if (!upperFirst) {
            std::swap(p.names[0], p.names[1]);
            std::swap(p.jobs[0], p.jobs[1]);
        }
        p.records = { 1, 1, 0, 0, 0 };
        // Form 1 is the manager's, and index 4 is a score of 5, which gives the single rating and
        // the mean of 5.0 expected below.
        p.ratings[1][0][4] = 1;
        SiteFigures f;
        QString error;
        ASSERT_TRUE(f.add(p, &error));
        const std::vector<PersonSummary> people = siteDataPeople(f, {});
        ASSERT_EQ(people.size(), 1u);
        EXPECT_EQ(people[0].subjectName, QStringLiteral("ИВАНОВ И.И."));
        EXPECT_EQ(people[0].subjectJob, QStringLiteral("Мастер"));
        EXPECT_EQ(people[0].group(RaterGroup::Manager).competencies[0].count, 1);
        EXPECT_EQ(people[0].group(RaterGroup::Manager).competencies[0].mean, 5.0);
        EXPECT_EQ(people[0].group(RaterGroup::Self).recordCount, 1);
    }
}

} // namespace
