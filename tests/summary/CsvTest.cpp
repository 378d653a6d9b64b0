// The analyst's tables: read back with an independent parser, the formula
// guard, and a write that fails.

#include "summary/Csv.h"
#include "SummaryFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>
#include <QTemporaryDir>

#include <algorithm>
#include <ostream>

using namespace korvel;
using namespace korvel::summary;
using namespace korvel::summary::testing;

namespace {

// The UTF-8 byte order mark. The tests check that a table starts with it and cut it off before
// parsing, so that it does not stick to the first header cell.
const QByteArray Bom("\xEF\xBB\xBF");

struct FieldCase
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // ASCII letters and digits.
    const char *name;
    const char *text; // UTF-8
    const char *field; // as written
};

// Found by googletest through the namespace of FieldCase; a failure then shows the case's name
// instead of the raw bytes of the struct.
void PrintTo(const FieldCase &c, std::ostream *os)
{
    *os << c.name;
}

class CsvFieldTest : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P(CsvFieldTest, IsQuotedAndGuarded)
{
    // Compared as bytes, so the UTF-8 encoding of the field is checked along with its quotes.
    EXPECT_EQ(csvField(QString::fromUtf8(GetParam().text)), QByteArray(GetParam().field));
}

// The guard looks at the first character and goes on before the quoting: in FormulaWithComma the
// apostrophe ends up inside the quotes. A comma, a quote or a line break brings quotes, and inner
// quotes are doubled; a leading tab is guarded but needs no quotes.
INSTANTIATE_TEST_SUITE_P(Table, CsvFieldTest,
    ::testing::Values(FieldCase { "Plain", "Иванов И.И.", "Иванов И.И." }, FieldCase { "Empty", "", "" },
        FieldCase { "Comma", "Отдел, цех", "\"Отдел, цех\"" },
        FieldCase { "Quote", "ООО \"Ромашка\"", "\"ООО \"\"Ромашка\"\"\"" },
        FieldCase { "LineBreaks", "a\r\nb\nc", "\"a\r\nb\nc\"" }, FieldCase { "Equals", "=1+2", "'=1+2" },
        FieldCase { "Plus", "+79001234567", "'+79001234567" }, FieldCase { "Minus", "-x.cry", "'-x.cry" },
        FieldCase { "At", "@SUM(A1)", "'@SUM(A1)" }, FieldCase { "Tab", "\t=1", "'\t=1" },
        FieldCase { "FormulaWithComma", "=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"" },
        FieldCase { "InnerSignsStay", "Иванов-Петров = +1", "Иванов-Петров = +1" },
        FieldCase { "BlankThenEquals", " =1", " =1" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SummaryCsv, ReadsBackWithEveryShownFigure)
{
    SummaryBuilder builder;
    // Needs the guard, the quotes and the doubling at once. After parsing the quoting is gone, but
    // the apostrophe remains, as it is part of the value.
    const char *name = "=Иванов, \"Ваня\"";
    builder.add(recordOf({ session::SelfAssessment, name, "Мастер", scores(7, { { 2, 0 } }) }));
    builder.add(recordOf({ session::ByManager, name, "Мастер", scores(6) }));
    // With the 6 above, the managers give competency 1 the ratings 6 and 5: mean 5.5, variance
    // (0.25 + 0.25) / (2 - 1) = 0.5. The 14 in the agreement figure is the variance of ratings
    // spread evenly over 13 steps, (13 * 13 - 1) / 12. Competency 2 is left with the single 6.
    builder.add(recordOf({ session::ByManager, name, "Мастер", scores(5, { { 2, 0 } }) }));
    builder.add(recordOf({ session::ByColleague, name, "Мастер", scores(13) })); // hidden
    const std::vector<PersonSummary> people = builder.people();

    const QByteArray bytes = summaryCsv(people);
    ASSERT_TRUE(bytes.startsWith(Bom));
    QString error;
    const std::vector<QStringList> rows = parseCsv(bytes.mid(Bom.size()), &error);
    ASSERT_TRUE(error.isEmpty()) << utf8(error);
    // Header, then 16 rows for each of Самооценка, Руководитель, Все оценивающие.
    ASSERT_EQ(rows.size(), 1u + 3 * 16);
    // Row positions below follow from the layout: the header is row 0, Самооценка takes rows 1 to
    // 16, Руководитель 17 to 32, Все оценивающие 33 to 48. Competency number n of a group is thus
    // at the group's offset plus n.
    EXPECT_EQ(rows[0],
        QStringList({ QStringLiteral("Оцениваемый"), QStringLiteral("Должность"), QStringLiteral("Группа"),
            QStringLiteral("Номер компетенции"), QStringLiteral("Компетенция"),
            QStringLiteral("Число оценок"), QStringLiteral("Среднее"), QStringLiteral("Минимум"),
            QStringLiteral("Максимум"), QStringLiteral("Стандартное отклонение"),
            QStringLiteral("Согласие rwg"), QStringLiteral("Оценок 1"), QStringLiteral("Оценок 2"),
            QStringLiteral("Оценок 3"), QStringLiteral("Оценок 4"), QStringLiteral("Оценок 5"),
            QStringLiteral("Оценок 6"), QStringLiteral("Оценок 7"), QStringLiteral("Оценок 8"),
            QStringLiteral("Оценок 9"), QStringLiteral("Оценок 10"), QStringLiteral("Оценок 11"),
            QStringLiteral("Оценок 12"), QStringLiteral("Оценок 13") }));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // Eleven columns of names and figures and thirteen of counts. The size is asserted first
        // because the lines below index into the row.
        ASSERT_EQ(rows[i].size(), 24) << i;
        EXPECT_EQ(rows[i][0], QStringLiteral("'=Иванов, \"Ваня\""));
        EXPECT_NE(rows[i][2], QStringLiteral("Коллеги"));
    }
    // Руководитель, competency 2: 6 and 5, s = √0,5, r_wg = 1 − 0,5 / 14.
    EXPECT_EQ(rows[16 + 2],
        QStringList({ QStringLiteral("'=Иванов, \"Ваня\""), QStringLiteral("Мастер"),
            QStringLiteral("Руководитель"), QStringLiteral("2"), QStringLiteral("2. Рассудительность"),
            QStringLiteral("2"), QStringLiteral("5.5"), QStringLiteral("5"), QStringLiteral("6"),
            QStringLiteral("0.7071067811865476"), QStringLiteral("0.9642857142857143"), QStringLiteral("0"),
            QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"),
            QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
            QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0") }));
    const QStringList thirteenZeros(13, QStringLiteral("0"));
    // Руководитель, competency 3: one rating, the other record left it
    // unrated; one rating has no spread.
    EXPECT_EQ(rows[16 + 3].mid(5, 4),
        QStringList({ QStringLiteral("1"), QStringLiteral("6"), QStringLiteral("6"), QStringLiteral("6") }));
    QStringList oneAtSix = thirteenZeros;
    // The counts start at rating 1, so rating 6 is at index 5.
    oneAtSix[5] = QStringLiteral("1");
    EXPECT_EQ(rows[16 + 3].mid(9), QStringList({ QString(), QString() }) + oneAtSix);
    // Самооценка, competency 3: nobody rated it; the counts are still written.
    EXPECT_EQ(rows[3][2], QStringLiteral("Самооценка"));
    // A count of 0, then blanks for mean, minimum, maximum, deviation and agreement: a written 0
    // would read as a real figure.
    EXPECT_EQ(rows[3].mid(5),
        QStringList({ QStringLiteral("0"), QString(), QString(), QString(), QString(), QString() })
            + thirteenZeros);
    EXPECT_EQ(rows[32 + 1][2], QStringLiteral("Все оценивающие"));
    EXPECT_EQ(rows[32 + 10][4], QStringLiteral("10. Осведомленность в коммерческих вопросах"));
}

TEST(SummaryCsv, CompetencyRatedByTooFewIsAbsentAndItsRatingsChangeNothing)
{
    // Three colleagues, two of whom left competency 1 unrated.
    const auto table = [](int lone) {
        // Only the first colleague rates competency 0, with the value handed in. Everything else
        // is fixed, so two tables can differ through that one rating alone.
        SummaryBuilder builder;
        builder.add(
            recordOf({ session::ByColleague, "Орлова Е.В.", "Бухгалтер", scores(6, { { 0, lone } }) }));
        builder.add(recordOf({ session::ByColleague, "Орлова Е.В.", "Бухгалтер", scores(7, { { 0, 0 } }) }));
        builder.add(recordOf({ session::ByColleague, "Орлова Е.В.", "Бухгалтер", scores(8, { { 0, 0 } }) }));
        return summaryCsv(builder.people());
    };
    const QByteArray bytes = table(10);
    QString error;
    const std::vector<QStringList> rows = parseCsv(bytes.mid(Bom.size()), &error);
    ASSERT_TRUE(error.isEmpty()) << utf8(error);
    // Header, 15 rows of Коллеги, 16 of Все оценивающие.
    ASSERT_EQ(rows.size(), 1u + 15 + 16);
    EXPECT_EQ(rows[1][2], QStringLiteral("Коллеги"));
    // The first row of Коллеги is already competency number 2, as number 1 has one rating out of
    // the three needed. The ratings 6, 7 and 8 then give count 3, mean 7, minimum 6 and maximum 8.
    EXPECT_EQ(rows[1][3], QStringLiteral("2"));
    EXPECT_EQ(rows[1].mid(5, 4),
        QStringList({ QStringLiteral("3"), QStringLiteral("7"), QStringLiteral("6"), QStringLiteral("8") }));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (rows[i][3] == QStringLiteral("1")) {
            // The group of all raters keeps a row for the competency but counts nothing in it. Had
            // the lone rating been counted there, the hidden figure could be read straight from
            // this row.
            EXPECT_EQ(rows[i][2], QStringLiteral("Все оценивающие"));
            EXPECT_EQ(rows[i].mid(5, 6),
                QStringList({ QStringLiteral("0"), QString(), QString(), QString(), QString(), QString() }));
            EXPECT_EQ(rows[i].mid(11), QStringList(13, QStringLiteral("0")));
        }
    }
    // Whatever the lone colleague gave, both ends of the scale included, the table is the same
    // byte for byte, so nothing in it depends on the hidden rating.
    for (const int lone : { 1, 2, 13 })
        EXPECT_EQ(table(lone), bytes) << lone;
}

TEST(SummaryCsv, MeansAreWrittenInFullWithAPoint)
{
    SummaryBuilder builder;
    for (int v : { 5, 5, 6 })
        builder.add(recordOf({ session::ByManager, "Петров", "Мастер", scores(v) }));
    QString error;
    const std::vector<QStringList> rows = parseCsv(summaryCsv(builder.people()).mid(Bom.size()), &error);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[1][6].toDouble(), 16.0 / 3);
    EXPECT_TRUE(rows[1][6].startsWith(QStringLiteral("5.333"))) << utf8(rows[1][6]);
}

TEST(RecordsCsv, ReadsBackRowByRow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<RecordRow> rows;
    rows.push_back({ QStringLiteral("a/Иванов.cry"),
        recordOf({ session::SelfAssessment, "Иванов", "+Мастер", scores(7, { { 0, 0 } }) }) });
    rows.push_back({ QStringLiteral("-b/x,y.cry"),
        recordOf({ session::ByClient, "Петров \"П\"", "Мастер", scores(13), "Оценивающий" }) });
    records::LoadedRecord noForm = recordOf({ session::SelfAssessment, "Сидоров", "Мастер", scores(1) });
    // Set after recordOf, so that the record is complete in all else and only the form column is
    // expected to be blank.
    noForm.formKind = session::NoForm;
    // The last two values are the record's index and the mark of a repeat, here set before the row
    // is written rather than at a commit.
    rows.push_back({ QStringLiteral("c.cry"), noForm, 2, true });

    const QString path = dir.filePath(QStringLiteral("records.csv"));
    QString error;
    ASSERT_TRUE(writeRecordsCsv(path, rows, &error)) << utf8(error);
    const QByteArray bytes = readAll(path);
    ASSERT_TRUE(bytes.startsWith(Bom));
    const std::vector<QStringList> table = parseCsv(bytes.mid(Bom.size()), &error);
    ASSERT_TRUE(error.isEmpty()) << utf8(error);
    ASSERT_EQ(table.size(), 4u);
    // Seven columns about the file, the people and the form, sixteen competencies, and the repeat
    // mark. Competency k, from 0, is in column 7 + k.
    ASSERT_EQ(table[0].size(), 7 + 16 + 1);
    EXPECT_EQ(table[0][0], QStringLiteral("Файл"));
    EXPECT_EQ(table[0][7], QStringLiteral("1. Широта зрения"));
    EXPECT_EQ(table[0][22], QStringLiteral("16. Управление изменениями"));
    EXPECT_EQ(table[0][23], QStringLiteral("Повтор"));

    // An unrated competency is empty: a spreadsheet's average leaves it out.
    EXPECT_EQ(table[1].mid(0, 8),
        QStringList({ QStringLiteral("a/Иванов.cry"), QStringLiteral("22.12.2026"), QStringLiteral("Иванов"),
            QStringLiteral("'+Мастер"), QStringLiteral("Самооценка"), QString(), QString(), QString() }));
    // Competency 1, the first one rated in this record; the blank before it did not shift the
    // columns.
    EXPECT_EQ(table[1][8], QStringLiteral("7"));
    EXPECT_EQ(table[2].mid(0, 7),
        QStringList({ QStringLiteral("'-b/x,y.cry"), QStringLiteral("22.12.2026"),
            QStringLiteral("Петров \"П\""), QStringLiteral("Мастер"), QStringLiteral("Оценка клиента"),
            QStringLiteral("Оценивающий"), QStringLiteral("Инженер") }));
    // The last competency, 7 + 15, right before the repeat mark in column 23.
    EXPECT_EQ(table[2][22], QStringLiteral("13"));
    EXPECT_EQ(table[3][4], QString()); // no form
    EXPECT_EQ(table[1][23], QString());
    EXPECT_EQ(table[2][23], QString());
    EXPECT_EQ(table[3][23], QStringLiteral("да"));
    for (const QStringList &row : table)
        EXPECT_EQ(row.size(), 24);
}

// The rows are written as they come; the repeats named at the commit are
// marked in the rows of their index, wherever those rows were.
TEST(RecordsCsv, RepeatsNamedAtTheCommitAreMarked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("records.csv"));
    constexpr int Count = 10000; // more than a megabyte: the waiting rows are read back in parts
    {
        // The inner block ends the writer's life before the folder is listed, so that its working
        // files have to be gone by then.
        RecordsCsvWriter writer(path);
        ASSERT_TRUE(writer.open());
        for (int i = 0; i < Count; ++i) {
            // Held in a variable because the planned record takes a bare pointer into it, which
            // has to stay valid until recordOf has run.
            const QByteArray name = QStringLiteral("Человек %1").arg(i).toUtf8();
            // Every other record left out, as a filter of the subject would.
            RecordRow row { QStringLiteral("r%1.cry").arg(2 * i),
                recordOf(
                    { session::ByColleague, name.constData(), "Мастер", scores(1 + i % 13, { { 3, 0 } }) }),
                2 * i };
            ASSERT_TRUE(writer.add(row));
        }
        std::vector<RepeatedRecord> repeats;
        // Deliberately out of order. The rows carry the even indexes from 0 to 19998, so 1 and
        // 19999 belong to left-out records and have no row to mark.
        for (int index : { 19999, 1, 2, 4, 2000, 19998 })
            repeats.push_back({ index, QStringLiteral("/x/%1").arg(index), QStringLiteral("/x/0") });
        ASSERT_TRUE(writer.commit(repeats)) << utf8(writer.errorString());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "the waiting rows stay behind";
    QString error;
    const std::vector<QStringList> table = parseCsv(readAll(path).mid(Bom.size()), &error);
    ASSERT_TRUE(error.isEmpty()) << utf8(error);
    ASSERT_EQ(table.size(), std::size_t(1 + Count));
    QStringList marked;
    for (std::size_t i = 1; i < table.size(); ++i) {
        ASSERT_EQ(table[i].size(), 24) << i;
        // Row i was added as number i - 1 and carries twice that in its file name; a row lost,
        // doubled or swapped while being read back would show here.
        EXPECT_EQ(table[i][0], QStringLiteral("r%1.cry").arg(2 * (i - 1)));
        EXPECT_EQ(table[i][2], QStringLiteral("Человек %1").arg(i - 1));
        // Competency 3, column 7 + 3, is unrated in every record.
        EXPECT_EQ(table[i][10], QString());
        EXPECT_EQ(table[i][11], QString::number(1 + (i - 1) % 13));
        if (!table[i][23].isEmpty())
            marked << table[i][0] + u'=' + table[i][23];
    }
    // Collected from top to bottom, so the order is that of the rows and not of the repeats handed
    // to commit. The two indexes without a row leave no trace and do not make the commit fail.
    EXPECT_EQ(marked,
        QStringList({ QStringLiteral("r2.cry=да"), QStringLiteral("r4.cry=да"),
            QStringLiteral("r2000.cry=да"), QStringLiteral("r19998.cry=да") }));
}

TEST(CsvFiles, FailedWriteNamesTheFileAndLeavesTheOldOneWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/summary.csv"));
    QString error;
    EXPECT_FALSE(writeSummaryCsv(missing, {}, &error));
    // The message names the file with the platform's own separators, so the expected path is
    // converted before the search.
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(missing))) << utf8(error);
    EXPECT_FALSE(QFile::exists(missing));

    // The records writer streams: an old file stays until the new one is committed.
    const QString path = dir.filePath(QStringLiteral("records.csv"));
    ASSERT_TRUE(writeBytes(path, "old"));
    {
        // The block makes the writer go out of scope without a commit, which has to throw the new
        // rows away.
        RecordsCsvWriter writer(path);
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.add(
            { QStringLiteral("x.cry"), recordOf({ session::SelfAssessment, "И", "М", scores(1) }) }));
        // Read while the writer is still open: the added row has not reached the target file.
        EXPECT_EQ(readAll(path), QByteArray("old"));
    } // never committed
    EXPECT_EQ(readAll(path), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// A cancel commits nothing and says nothing: the old table stays whole.
TEST(CsvFiles, CancelledSummaryLeavesTheOldOneWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("summary.csv"));
    ASSERT_TRUE(writeBytes(path, "old"));
    SummaryBuilder builder;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray name = QStringLiteral("Человек %1").arg(i).toUtf8();
        builder.add(recordOf({ session::ByManager, name.constData(), "Мастер", scores(1 + i % 13) }));
    }
    const std::vector<PersonSummary> people = builder.people();
    // Set before the call, so the outcome does not depend on how far another thread gets.
    const std::atomic<bool> cancel { true };
    QString error;
    // A cancel returns false as a failure does; the empty error is what lets the caller tell them
    // apart.
    EXPECT_FALSE(writeSummaryCsv(path, people, &error, &cancel));
    EXPECT_TRUE(error.isEmpty()) << utf8(error);
    EXPECT_EQ(readAll(path), QByteArray("old"));
    // Hidden files are listed too, so a leftover working file would be noticed whatever its name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("summary.csv") });

    // A flag that is handed in but stays false must not alter the result: the old file is replaced
    // by the full table.
    const std::atomic<bool> going { false };
    EXPECT_TRUE(writeSummaryCsv(path, people, &error, &going)) << utf8(error);
    EXPECT_EQ(readAll(path), summaryCsv(people));
}

// The table is made a wave of people at a time on all cores and written
// while the next wave is made: over several waves, and a part of one, it is
// byte for byte the table made in one piece.
TEST(SummaryCsv, TableOverSeveralWavesIsTheTableMadeInOnePiece)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Has to follow the size of the writer's own waves; otherwise the number of people below may
    // no longer end in a part of a wave. With 8 cores a wave is 256 people, and the loop makes 768
    // + 128 + 1 = 897.
    const int wave = std::max(1, QThread::idealThreadCount()) * 32;
    SummaryBuilder builder;
    for (int i = 0; i < 3 * wave + wave / 2 + 1; ++i) {
        // Padded to five digits, so that the names sort in the order of their numbers: 00002
        // before 00010.
        const QByteArray name = QStringLiteral("Человек %1").arg(i, 5, 10, QLatin1Char('0')).toUtf8();
        // Every fifth job starts with an equals sign, so guarded fields occur in each wave.
        const QByteArray job = (i % 5 == 0 ? QStringLiteral("=формула") : QStringLiteral("Мастер")).toUtf8();
        builder.add(
            recordOf({ session::SelfAssessment, name.constData(), job.constData(), scores(1 + i % 13) }));
        // A person in three has colleagues enough to be shown, the others too few.
        for (int c = 0; c < (i % 3 == 0 ? 3 : 1); ++c) {
            const QByteArray colleague = QStringLiteral("Коллега %1").arg(c).toUtf8();
            // Colleague c leaves competency c unrated. Where there are three colleagues,
            // competencies 0, 1 and 2 have two ratings each and drop out, so that group has 13
            // rows. People thus take up different numbers of rows, and a piece written out of
            // place would shift what follows.
            builder.add(recordOf({ session::ByColleague, name.constData(), job.constData(),
                scores(1 + (i + c) % 13, { { c, 0 } }), colleague.constData() }));
        }
    }
    const std::vector<PersonSummary> people = builder.people();
    const QString path = dir.filePath(QStringLiteral("summary.csv"));
    QString error;
    ASSERT_TRUE(writeSummaryCsv(path, people, &error)) << utf8(error);
    const QByteArray written = readAll(path);
    // The sizes are compared first because they make a short message when the tables differ.
    EXPECT_EQ(written.size(), summaryCsv(people).size());
    // A plain comparison inside EXPECT_TRUE: EXPECT_EQ would print both whole tables on a failure.
    EXPECT_TRUE(written == summaryCsv(people));
}

} // namespace
