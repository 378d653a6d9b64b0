// korvel360-report at several sites: each sends the figures of its records
// (--summary-data), and the merge of them (--merge) gives the tables and the
// report of all the records read together.

#include "tests/summary/SummaryFixtures.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <random>

using namespace korvel;
using namespace korvel::summary::testing;

namespace {

// What a run of the report tool left behind, as the tests check it: the exit code and standard
// error, where the tool's messages are looked for.
struct ToolRun
{
    // Stays -1 when the tool did not start, crashed or ran out of time, so such a run matches
    // neither the 0 nor the 2 that the tests expect.
    int exitCode = -1;
    QString err;
};

// Each test gets a new fixture object and so a new temporary directory, which is deleted with the
// fixture; records, tables and the tool's settings of one test can't reach another.
class Sites : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
    // directory.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString at(const QString &relative) const { return dir.filePath(relative); }

    // Runs the tool to its end with the fixture's directory as working directory: bare names such
    // as "one.csv" in the arguments and paths made by at() mean files in the same place.
    ToolRun run(const QStringList &arguments) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Settings are looked for inside the temporary directory, so those of the user who runs
        // the tests can't change the result.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), at(QStringLiteral("config")));
        // Without the two display variables the tool has to do its work, the PDF included, with no
        // window system to connect to.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(KORVEL_REPORT_TOOL), arguments);
        ToolRun r;
        // The timeout is in milliseconds, two minutes. A failed start also makes waitForFinished
        // return false, and exitCode() means something only after a normal exit, hence both checks
        // before it is read.
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            return r;
        r.exitCode = process.exitCode();
        r.err = QString::fromUtf8(process.readAllStandardError());
        return r;
    }

    // The record in all/ and in the folder of its site, at the same place.
    void place(const QString &relative, const PlannedRecord &plan, bool siteA)
    {
        ASSERT_TRUE(writeRecord(at(QStringLiteral("all/") + relative), plan));
        ASSERT_TRUE(
            writeRecord(at((siteA ? QStringLiteral("siteA/") : QStringLiteral("siteB/")) + relative), plan));
    }

    // People with random groups and ratings split at random between two
    // sites; a repeat stays with the record it repeats, and the main spelling
    // of each person comes more often than the other, so that no tie of
    // spellings needs the order of the records. Сидорова's colleagues are
    // too few at each site and enough together, as are the subordinates who
    // rated her first competency.
    void makeSites()
    {
        using namespace session;
        // A fixed seed makes each run of the same build produce the same records, so a failure can
        // be repeated. An added or removed draw changes all the records drawn after it.
        std::mt19937 random(20261226);
        // The remainder is 0 to 99, so chance(10) is true for 0 to 9, ten times in a hundred.
        const auto chance = [&random](int percent) { return int(random() % 100) < percent; };
        const auto randomScores = [&] {
            Scores s;
            // About one score in ten is 0, a competency left without a rating; the others are 1 to
            // 13. Gaps make the number of ratings differ between competencies of the same group.
            for (int &v : s)
                v = chance(10) ? 0 : int(1 + random() % 13);
            return s;
        };
        // The strings are kept here because the plans take bare c_str() pointers, which must stay
        // valid until the record is written.
        std::vector<std::string> names, jobs, variants, variantJobs;
        for (int p = 0; p < 9; ++p) {
            names.push_back(QStringLiteral("Работник%1 А.Б.").arg(p).toStdString());
            // Differs from the main spelling in the case of the first letters and in spacing, yet
            // has to count as the same person; the job below differs in case only.
            variants.push_back(QStringLiteral("работник%1  а. б.").arg(p).toStdString());
            // Nine people share four jobs: persons 0, 4 and 8 all get job 0, so a job alone
            // doesn't tell people apart.
            jobs.push_back(QStringLiteral("Мастер участка %1").arg(p % 4).toStdString());
            variantJobs.push_back(QStringLiteral("мастер участка %1").arg(p % 4).toStdString());
        }
        // Runs on over all the people, so no two records get the same file name, even in different
        // folders.
        int file = 0;
        for (std::size_t p = 0; p < names.size(); ++p) {
            const QString folder = QStringLiteral("p%1/").arg(p);
            bool variantUsed = false;
            int mainUses = 0;
            // Builds one record of person p and picks the spelling. It must be called once for
            // each record written, since it counts the uses of the main spelling.
            const auto planned
                = [&](int form, Scores s, const char *assessor = nullptr, const char *date = "22.12.2026") {
                      // The other spelling once, after the main one came twice.
                      const bool variant = !variantUsed && mainUses >= 2 && chance(50);
                      variantUsed = variantUsed || variant;
                      // With the main spelling used at least twice before the other can appear,
                      // and the other at most once, the count is never a tie: 2 to 1 at the
                      // closest.
                      mainUses += variant ? 0 : 1;
                      return PlannedRecord { form, variant ? variants[p].c_str() : names[p].c_str(),
                          variant ? variantJobs[p].c_str() : jobs[p].c_str(), s, assessor, date };
                  };
            const auto put = [&](const PlannedRecord &plan, bool siteA) {
                // The number is padded to three digits, as in p0/r007.cry. It is taken once per
                // record, so the copy in all/ and the copy at the site share the relative path.
                place(folder + QStringLiteral("r%1.cry").arg(file++, 3, 10, QLatin1Char('0')), plan, siteA);
            };
            if (chance(80))
                put(planned(SelfAssessment, randomScores()), chance(50));
            if (chance(90))
                put(planned(ByManager, randomScores()), chance(50));
            for (const auto &[form, most] :
                { std::pair(BySubordinate, 7), std::pair(ByColleague, 6), std::pair(ByClient, 5) }) {
                // The remainder stays below the given number: 0 to 6 subordinates, 0 to 5
                // colleagues, 0 to 4 clients. Groups thus come out empty, too small to show and
                // large enough, and each record picks its site separately.
                const int count = int(random() % unsigned(most));
                for (int i = 0; i < count; ++i)
                    put(planned(form, randomScores()), chance(50));
            }
            // An assessor who gave the form twice: the later counts.
            const bool siteA = chance(50);
            static const char *const repeater = "Повторов Р.Р.";
            // These two records are written without any chance, so each of the nine people appears
            // in the report whatever the other draws gave.
            put(planned(ByColleague, randomScores(), repeater, "20.12.2026"), siteA);
            put(planned(ByColleague, randomScores(), repeater, "23.12.2026"), siteA);
        }
        const char *name = "Сидорова Е.В.";
        const char *job = "Технолог";
        int i = 0;
        const auto sidorova = [&](int form, const Scores &s, bool siteA) {
            place(QStringLiteral("s/%1.cry").arg(i++), { form, name, job, s }, siteA);
        };
        sidorova(SelfAssessment, scores(11), false);
        sidorova(ByManager, scores(6), true);
        // Two colleagues at site A and one at site B: too few at either, three when merged.
        for (const bool siteA : { true, true, false })
            sidorova(ByColleague, scores(8, { { 3, 12 } }), siteA);
        // Three subordinates at each site; only three of the six rated the first competency.
        for (int s = 0; s < 6; ++s)
            sidorova(BySubordinate, scores(5 + s, { { 0, s < 2 || s == 3 ? 9 : 0 } }), s < 3);
    }

    QTemporaryDir dir;
};

// The text of a PDF as pdftotext prints it to standard output, or an empty string when the program
// fails or takes over a minute. The reports are compared by this text and not by their bytes.
QString pdfText(const QString &path)
{
    QProcess text;
    text.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
        { QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-") });
    if (!text.waitForFinished(60000) || text.exitCode() != 0)
        return {};
    return QString::fromUtf8(text.readAllStandardOutput());
}

// True when a row of the table begins with the given bytes. The line break in front keeps a match
// inside a row from counting; it also means that the very first line of the file is never found.
bool hasLine(const QByteArray &table, const QByteArray &start)
{
    return table.contains("\r\n" + start);
}

// Reads all the records in one run for the expected results, then makes the figures of each site,
// merges them and compares the outputs. The sites' own tables are kept as well, to show what each
// site alone had to hide.
TEST_F(Sites, MergedFiguresGiveTheTablesAndTheReportOfAllTheRecords)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        << "pdftotext (poppler-utils) is needed";
    makeSites();
    ToolRun r
        = run({ QStringLiteral("--summary-csv"), QStringLiteral("one.csv"), QStringLiteral("--team-csv"),
            QStringLiteral("one-team.csv"), QStringLiteral("--pdf"), QStringLiteral("one.pdf"),
            QStringLiteral("--summary-data"), QStringLiteral("one-data.csv"), at(QStringLiteral("all")) });
    ASSERT_EQ(r.exitCode, 0) << utf8(r.err);
    for (const char *site : { "A", "B" }) {
        r = run({ QStringLiteral("--summary-data"), QStringLiteral("%1.csv").arg(QLatin1StringView(site)),
            QStringLiteral("--summary-csv"), QStringLiteral("%1-summary.csv").arg(QLatin1StringView(site)),
            at(QStringLiteral("site%1").arg(QLatin1StringView(site))) });
        ASSERT_EQ(r.exitCode, 0) << utf8(r.err);
    }
    r = run({ QStringLiteral("--merge"), QStringLiteral("--summary-csv"), QStringLiteral("merged.csv"),
        QStringLiteral("--team-csv"), QStringLiteral("merged-team.csv"), QStringLiteral("--pdf"),
        QStringLiteral("merged.pdf"), QStringLiteral("--summary-data"), QStringLiteral("merged-data.csv"),
        QStringLiteral("A.csv"), QStringLiteral("B.csv") });
    ASSERT_EQ(r.exitCode, 0) << utf8(r.err);
    // Two files, and ten people: the nine generated ones and Сидорова. A second spelling taken for
    // another person would raise the number.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Файлов данных сводки: 2, оцениваемых: 10."))) << utf8(r.err);

    const QByteArray one = readAll(at(QStringLiteral("one.csv")));
    // Two empty tables would be equal too, so the comparison below proves something only when
    // there is content.
    ASSERT_FALSE(one.isEmpty());
    EXPECT_EQ(readAll(at(QStringLiteral("merged.csv"))), one);
    EXPECT_EQ(readAll(at(QStringLiteral("merged-team.csv"))), readAll(at(QStringLiteral("one-team.csv"))));
    // The merged figures are those of all the records: a further merge can take them.
    EXPECT_EQ(readAll(at(QStringLiteral("merged-data.csv"))), readAll(at(QStringLiteral("one-data.csv"))));
    const QString text = pdfText(at(QStringLiteral("one.pdf")));
    // pdfText gives an empty string on failure; finding a known name first keeps two failed
    // conversions from passing as equal reports.
    EXPECT_TRUE(text.contains(QStringLiteral("Сидорова Е.В.")));
    EXPECT_EQ(pdfText(at(QStringLiteral("merged.pdf"))), text);

    // Hidden at each site, shown by the merge: the colleagues, and the
    // subordinates' first competency.
    const QByteArray colleagues = QStringLiteral("Сидорова Е.В.,Технолог,Коллеги,").toUtf8();
    const QByteArray firstOfSubordinates = QStringLiteral("Сидорова Е.В.,Технолог,Подчиненные,1,").toUtf8();
    const QByteArray secondOfSubordinates = QStringLiteral("Сидорова Е.В.,Технолог,Подчиненные,2,").toUtf8();
    for (const char *site : { "A", "B" }) {
        const QByteArray summary = readAll(at(QStringLiteral("%1-summary.csv").arg(QLatin1StringView(site))));
        EXPECT_FALSE(hasLine(summary, colleagues)) << site;
        EXPECT_FALSE(hasLine(summary, firstOfSubordinates)) << site;
        // Shows that the subordinates are in the site's table, so the missing first competency is
        // hidden by itself and not along with its whole group.
        EXPECT_TRUE(hasLine(summary, secondOfSubordinates)) << site;
    }
    EXPECT_TRUE(hasLine(one, colleagues));
    EXPECT_TRUE(hasLine(one, firstOfSubordinates));

    // The workbook of merged figures has every sheet but the records'.
    r = run({ QStringLiteral("--merge"), QStringLiteral("--xlsx"), QStringLiteral("merged.xlsx"),
        QStringLiteral("A.csv"), QStringLiteral("B.csv") });
    ASSERT_EQ(r.exitCode, 0) << utf8(r.err);
    QProcess unzip;
    // With -p unzip prints the named part to standard output. The workbook part lists the sheet
    // names, and the quotes in the checks below make them match whole names only.
    unzip.start(QStringLiteral("unzip"),
        { QStringLiteral("-p"), at(QStringLiteral("merged.xlsx")), QStringLiteral("xl/workbook.xml") });
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString sheets = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(sheets.contains(QStringLiteral("\"Сводка\""))) << utf8(sheets);
    EXPECT_TRUE(sheets.contains(QStringLiteral("\"Коллектив\""))) << utf8(sheets);
    EXPECT_FALSE(sheets.contains(QStringLiteral("\"Записи\""))) << utf8(sheets);

    // Nothing of a single record: no assessor, no record's own ratings.
    const QByteArray data = readAll(at(QStringLiteral("A.csv")));
    EXPECT_FALSE(data.contains(QStringLiteral("Повторов").toUtf8()));
    EXPECT_FALSE(data.contains(QStringLiteral("Оценивающий").toUtf8()));
    // The file opens with a UTF-8 byte order mark, then its kind and format version; the next test
    // changes that version to get a file that must be refused.
    EXPECT_TRUE(data.startsWith("\xEF\xBB\xBF"
                                "KORVEL.360 summary data,1\r\n"));
}

// Makes one good data file, derives unsound ones from it and merges each with the good one; then
// tries arguments that don't go with a merge. Each attempt must end with exit code 2, the stated
// reason and no output.
TEST_F(Sites, AFileThatIsNotSoundIsRefusedAndNothingIsWritten)
{
    ASSERT_TRUE(writeRecord(at(QStringLiteral("site/a.cry")),
        { session::ByManager, "Иванов И.И.", "Мастер", scores(7, { { 2, 3 } }) }));
    ASSERT_TRUE(writeRecord(
        at(QStringLiteral("site/b.cry")), { session::SelfAssessment, "Иванов И.И.", "Мастер", scores(9) }));
    ToolRun r = run({ QStringLiteral("--summary-data"), QStringLiteral("good.csv"),
        QStringLiteral("--summary-csv"), QStringLiteral("summary.csv"), at(QStringLiteral("site")) });
    ASSERT_EQ(r.exitCode, 0) << utf8(r.err);
    const QByteArray good = readAll(at(QStringLiteral("good.csv")));
    // The manager's single 3 for the third competency: n is 1, total 3, squares 3 * 3 = 9, then
    // thirteen counts for the ratings 1 to 13 with a 1 in third place. That makes 22 fields.
    const QByteArray ratingsLine = "ratings,иванов и.и.,мастер,1,3,,1,3,9,0,0,1,0,0,0,0,0,0,0,0,0,0\r\n";
    // replace() does nothing when the text isn't found, so without this check "changed" could
    // silently equal the good file.
    ASSERT_TRUE(good.contains(ratingsLine)) << good.toStdString();

    QByteArray changed = good;
    // The 1 moves from the third count to the fourth, as if the rating were 4. The counts then
    // give total 4 and squares 16, against the 3 and 9 still written, while the number of fields
    // stays right.
    changed.replace(ratingsLine, "ratings,иванов и.и.,мастер,1,3,,1,3,9,0,0,0,1,0,0,0,0,0,0,0,0,0\r\n");
    QByteArray newer = good;
    newer.replace("KORVEL.360 summary data,1", "KORVEL.360 summary data,2");
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *reason; // UTF-8
    } cases[] = {
        { "changed.csv", changed, "строка 25: n, total или squares не сходятся с числами оценок" },
        { "cut.csv", good.left(good.size() - 20), "строка 38: 13 полей вместо 22" },
        { "newer.csv", newer, "версия формата «2», а читается только версия 1" },
        { "summary.csv", readAll(at(QStringLiteral("summary.csv"))), "это не файл данных сводки" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = QString::fromUtf8(c.name);
        // summary.csv is already there, written by the first run: a sound table of the tool, but
        // of another kind.
        if (file != QStringLiteral("summary.csv")) {
            ASSERT_TRUE(writeBytes(at(file), c.bytes));
        }
        // Written anew for each case, so the check below shows that an existing output keeps its
        // old content; team.csv stands for an output that didn't exist before.
        ASSERT_TRUE(writeBytes(at(QStringLiteral("out.csv")), "old"));
        // The good file comes first, so the tool meets a sound file before the one it must refuse,
        // and still may not write a partial result.
        r = run({ QStringLiteral("--merge"), QStringLiteral("--summary-csv"), QStringLiteral("out.csv"),
            QStringLiteral("--team-csv"), QStringLiteral("team.csv"), QStringLiteral("good.csv"), file });
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("%1: %2").arg(file, QString::fromUtf8(c.reason))))
            << utf8(r.err);
        EXPECT_EQ(readAll(at(QStringLiteral("out.csv"))), "old");
        EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("team.csv"))));
    }

    // What needs the records themselves is refused, and so is writing over a site's file.
    ASSERT_TRUE(writeBytes(at(QStringLiteral("plan.csv")), "Оцениваемый,Должность,Форма,Оценивающий\r\n"));
    const struct
    {
        QStringList arguments;
        const char *said; // UTF-8
    } refusals[] = {
        { { QStringLiteral("--records-csv"), QStringLiteral("r.csv") }, "--records-csv нельзя с --merge" },
        { { QStringLiteral("--plan"), QStringLiteral("plan.csv") }, "--plan нельзя с --merge" },
        { { QStringLiteral("--plan"), QStringLiteral("plan.csv"), QStringLiteral("--progress-csv"),
              QStringLiteral("p.csv") },
            "нельзя с --merge" },
        { { QStringLiteral("--summary-data"), QStringLiteral("good.csv") }, "это файл данных" },
        { { QStringLiteral("--summary-csv"), QStringLiteral("r.csv"), QStringLiteral("./good.csv") },
            "файл данных good.csv указан дважды" },
    };
    for (const auto &c : refusals) {
        SCOPED_TRACE(utf8(c.arguments.join(u' ')));
        // The case's arguments stand between --merge and good.csv, which is the input each time.
        // In the fourth case it is thereby also the output, and in the last it is given twice, as
        // ./good.csv and good.csv.
        r = run(QStringList { QStringLiteral("--merge") } + c.arguments
            + QStringList { QStringLiteral("good.csv") });
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.said))) << utf8(r.err);
        EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("r.csv"))));
        EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("p.csv"))));
    }
    // Checked after all the refusals, as one of them named this input as the file to write.
    EXPECT_EQ(readAll(at(QStringLiteral("good.csv"))), good);
}

// Starts the tool directly and not through run(), which keeps only standard error, while the help
// is read from standard output.
TEST_F(Sites, HelpNamesTheFiguresAndTheMerge)
{
    QProcess process;
    process.start(QStringLiteral(KORVEL_REPORT_TOOL), { QStringLiteral("--help") });
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString help = QString::fromUtf8(process.readAllStandardOutput());
    for (const char *named : { "--summary-data ФАЙЛ", "--merge", "ФАЙЛ" })
        EXPECT_TRUE(help.contains(QString::fromUtf8(named))) << named;
}

} // namespace
