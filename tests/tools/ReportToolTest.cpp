// korvel360-report from the outside: exit statuses, what it writes and says,
// the record key of the settings, a file-size limit and a machine without a
// display.

#include "model/Windows1251.h"
#include "tests/summary/SummaryFixtures.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <ostream>

#include <csignal>
#include <sys/types.h>

using namespace korvel;
using namespace korvel::summary::testing;

namespace {

const QByteArray Bom("\xEF\xBB\xBF");

struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ReportTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        using namespace session;
        const Scores s = scores(7);
        // Иванов: every form, two colleagues (hidden); Петров: himself alone.
        const PlannedRecord ivanov[] = { { SelfAssessment, "Иванов И.И.", "Мастер", scores(9) },
            { ByManager, "Иванов И.И.", "Мастер", scores(5) }, { BySubordinate, "Иванов И.И.", "Мастер", s },
            { BySubordinate, "Иванов И.И.", "Мастер", s }, { BySubordinate, "иванов  и.и.", "мастер", s },
            { ByColleague, "Иванов И.И.", "Мастер", scores(13) },
            { ByColleague, "Иванов И.И.", "Мастер", scores(13) } };
        int i = 0;
        for (const PlannedRecord &plan : ivanov)
            ASSERT_TRUE(writeRecord(at(QStringLiteral("good/ivanov/%1.cry").arg(i++)), plan));
        ASSERT_TRUE(writeRecord(
            at(QStringLiteral("good/petrov.cry")), { SelfAssessment, "Петров П.П.", "Технолог", s }));
        ASSERT_TRUE(
            writeRecord(at(QStringLiteral("mixed/ok.cry")), { ByManager, "Петров П.П.", "Технолог", s }));
        ASSERT_TRUE(writeBytes(at(QStringLiteral("mixed/bad.cry")), "not a record"));
        ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("config"))));
    }

    QString at(const QString &relative) const { return dir.filePath(relative); }

    enum class Via { Pipes, Shell, Terminal };

    // Runs the tool without a display and with the settings of config/:
    // straight, after shell commands, or on a terminal of script(1), whose
    // output is then all in out.
    ToolRun run(const QStringList &arguments, const QString &shellPrefix = {}) const
    {
        return run(arguments, shellPrefix.isEmpty() ? Via::Pipes : Via::Shell, shellPrefix);
    }
    ToolRun run(const QStringList &arguments, Via via, const QString &shellPrefix = {}) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), at(QStringLiteral("config")));
        env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the tool must choose offscreen itself
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        QStringList quoted;
        for (const QString &a : arguments)
            quoted << QLatin1Char('\'') + a + QLatin1Char('\'');
        const QString command
            = QStringLiteral("exec '%1' ").arg(QStringLiteral(KORVEL_REPORT_TOOL)) + quoted.join(u' ');
        switch (via) {
        case Via::Pipes:
            process.start(QStringLiteral(KORVEL_REPORT_TOOL), arguments);
            break;
        case Via::Shell:
            process.start(QStringLiteral("/bin/sh"),
                { QStringLiteral("-c"), shellPrefix + QStringLiteral("; ") + command });
            break;
        case Via::Terminal:
            process.start(
                QStringLiteral("script"), { QStringLiteral("-qec"), command, QStringLiteral("/dev/null") });
            process.closeWriteChannel();
            break;
        }
        ToolRun r;
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return r;
        r.exitCode = process.exitCode();
        r.out = QString::fromUtf8(process.readAllStandardOutput());
        r.err = QString::fromUtf8(process.readAllStandardError());
        return r;
    }

    QTemporaryDir dir;
};

struct StatusCase
{
    const char *name;
    std::vector<const char *> arguments; // UTF-8; "@" stands for the temporary directory
    int exitCode;
    const char *stderrHas; // UTF-8, or nullptr
    std::vector<const char *> written; // relative to the temporary directory
    std::vector<const char *> notWritten;
};

void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReportToolStatus : public ReportTool, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(ReportToolStatus, ExitsWithTheStatusOfTheRun)
{
    const StatusCase &c = GetParam();
    QStringList arguments;
    for (const char *a : c.arguments)
        arguments << QString::fromUtf8(a).replace(QLatin1Char('@'), dir.path());
    const ToolRun r = run(arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << utf8(r.err);
    if (c.stderrHas) {
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.stderrHas))) << utf8(r.err);
    }
    for (const char *f : c.written)
        EXPECT_TRUE(QFile::exists(at(QString::fromUtf8(f)))) << f;
    for (const char *f : c.notWritten)
        EXPECT_FALSE(QFile::exists(at(QString::fromUtf8(f)))) << f;
}

INSTANTIATE_TEST_SUITE_P(Table, ReportToolStatus,
    ::testing::Values(
        StatusCase { "EveryFileRead", { "--summary-csv", "s.csv", "--records-csv", "r.csv", "@/good" }, 0,
            nullptr, { "s.csv", "r.csv" }, {} },
        StatusCase { "SomeUnreadableAreListedAndTheOutputsStillWritten",
            { "--summary-csv", "s.csv", "--records-csv", "r.csv", "@/good", "@/mixed" }, 1,
            "mixed/bad.cry: ", { "s.csv", "r.csv" }, {} },
        StatusCase { "NoFolder", { "--summary-csv", "s.csv" }, 2, "не указана папка", {}, { "s.csv" } },
        StatusCase { "UnknownOption", { "--bogus", "@/good" }, 2, "bogus", {}, {} },
        StatusCase {
            "FolderThatIsNone", { "--summary-csv", "s.csv", "@/nowhere" }, 2, "nowhere", {}, { "s.csv" } },
        StatusCase {
            "PictureWithoutSubject", { "--png", "p.png", "@/good" }, 2, "--subject", {}, { "p.png" } },
        StatusCase { "OutputThatCannotBeWritten", { "--summary-csv", "@/no/such/s.csv", "@/good" }, 2,
            "no/such/s.csv", {}, {} },
        StatusCase { "OneOutputFailsTheOthersAreWritten",
            { "--records-csv", "@/no/such/r.csv", "--summary-csv", "s.csv", "@/good" }, 2, "no/such/r.csv",
            { "s.csv" }, {} },
        StatusCase { "SubjectNotFound", { "--subject", "Сидоров", "--summary-csv", "s.csv", "@/good" }, 2,
            "Сидоров", {}, { "s.csv" } },
        StatusCase { "OptionGivenTwice", { "--pdf", "a.pdf", "--pdf", "b.pdf", "@/good" }, 2, "--pdf", {},
            { "a.pdf", "b.pdf" } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ReportTool, HelpAndVersion)
{
    ToolRun r = run({ QStringLiteral("--help") });
    EXPECT_EQ(r.exitCode, 0);
    for (const char *option : { "--pdf", "--png", "--records-csv", "--summary-csv", "--subject", "FOLDER" })
        EXPECT_TRUE(r.out.contains(QLatin1StringView(option))) << option;
    r = run({ QStringLiteral("--version") });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("2.01"))) << utf8(r.out);
}

TEST_F(ReportTool, ProgressOnATerminalIsPlainTextAndClearedAtTheEnd)
{
    const ToolRun r
        = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), at(QStringLiteral("good")) },
            Via::Terminal);
    ASSERT_EQ(r.exitCode, 0) << utf8(r.out);
    EXPECT_TRUE(r.out.contains(QStringLiteral("\rЧтение записей: 8 из 8"))) << utf8(r.out);
    // Blanks, not escape sequences, which a Windows console shows as they are.
    EXPECT_FALSE(r.out.contains(QLatin1Char('\x1b'))) << utf8(r.out);
    const qsizetype last = r.out.indexOf(QStringLiteral("Файлов: 8"));
    ASSERT_GT(last, 0) << utf8(r.out);
    const QString cleared = r.out.left(last);
    EXPECT_TRUE(cleared.endsWith(QStringLiteral("\r") + QString(22, u' ') + QStringLiteral("\r")))
        << "the progress line is not blanked before the last line: " << utf8(r.out);
}

// An interrupt while the PDF of many people is made writes no PDF. It may
// come while the records are still read, which writes nothing either.
TEST_F(ReportTool, InterruptWhileTheReportIsMadeWritesNoReport)
{
    using namespace session;
    std::vector<QByteArray> names;
    for (int i = 0; i < 1000; ++i)
        names.push_back(QStringLiteral("Человек %1").arg(i).toUtf8());
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(writeRecord(at(QStringLiteral("many/%1.cry").arg(i)),
            { SelfAssessment, names[std::size_t(i)].constData(), "Мастер", scores(1 + i % 13) }));
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), at(QStringLiteral("config")));
    env.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KORVEL_REPORT_TOOL),
        { QStringLiteral("--pdf"), at(QStringLiteral("all.pdf")), at(QStringLiteral("many")) });
    ASSERT_TRUE(process.waitForStarted(10000));
    // The records are read in a fraction of that; their report takes seconds.
    QThread::msleep(1000);
    ASSERT_EQ(::kill(pid_t(process.processId()), SIGINT), 0);
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 2) << utf8(err);
    EXPECT_TRUE(err.contains(QStringLiteral("Прервано"))) << utf8(err);
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("all.pdf"))));
    EXPECT_TRUE(
        QDir(dir.path()).entryList({ QStringLiteral("all.pdf*") }, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ReportTool, TablesHoldTheFiguresOfTheFolder)
{
    const ToolRun r = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"),
        QStringLiteral("--records-csv"), QStringLiteral("r.csv"), at(QStringLiteral("good")) });
    ASSERT_EQ(r.exitCode, 0) << utf8(r.err);
    EXPECT_FALSE(r.err.contains(QStringLiteral("Чтение"))) << "progress while standard error is no terminal";

    QString error;
    const QByteArray records = readAll(at(QStringLiteral("r.csv")));
    ASSERT_TRUE(records.startsWith(Bom));
    const std::vector<QStringList> rows = parseCsv(records.mid(Bom.size()), &error);
    ASSERT_TRUE(error.isEmpty()) << utf8(error);
    ASSERT_EQ(rows.size(), 1u + 8);
    EXPECT_EQ(rows[1][0], QStringLiteral("ivanov/0.cry"));
    EXPECT_EQ(rows[8][0], QStringLiteral("petrov.cry"));
    EXPECT_EQ(rows[5][2], QStringLiteral("иванов  и.и.")); // as the record has it

    const QByteArray summary = readAll(at(QStringLiteral("s.csv")));
    ASSERT_TRUE(summary.startsWith(Bom));
    const std::vector<QStringList> table = parseCsv(summary.mid(Bom.size()), &error);
    ASSERT_TRUE(error.isEmpty()) << utf8(error);
    // Иванов: Самооценка, Руководитель, Подчиненные, Все оценивающие; Петров: Самооценка.
    ASSERT_EQ(table.size(), 1u + 5 * 16);
    QStringList groups;
    for (std::size_t i = 1; i < table.size(); i += 16)
        groups << table[i][0] + u'/' + table[i][2];
    EXPECT_EQ(groups,
        QStringList({ QStringLiteral("Иванов И.И./Самооценка"), QStringLiteral("Иванов И.И./Руководитель"),
            QStringLiteral("Иванов И.И./Подчиненные"), QStringLiteral("Иванов И.И./Все оценивающие"),
            QStringLiteral("Петров П.П./Самооценка") }));
    // Все оценивающие: the manager's 5 and three subordinates' 7; the
    // colleagues' 13 stay out.
    EXPECT_EQ(table[1 + 3 * 16].mid(5, 4),
        QStringList(
            { QStringLiteral("4"), QStringLiteral("6.5"), QStringLiteral("5"), QStringLiteral("7") }));
    // One 5 and three 7: s = 1, r_wg = 13 / 14.
    QStringList counts(13, QStringLiteral("0"));
    counts[4] = QStringLiteral("1");
    counts[6] = QStringLiteral("3");
    EXPECT_EQ(table[1 + 3 * 16].mid(9),
        QStringList({ QStringLiteral("1"), QStringLiteral("0.9285714285714286") }) + counts);
}

TEST_F(ReportTool, SubjectLimitsEveryOutputToThePerson)
{
    const ToolRun r = run({ QStringLiteral("--subject"), QStringLiteral(" ПЕТРОВ  п.п."),
        QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), QStringLiteral("--records-csv"),
        QStringLiteral("r.csv"), at(QStringLiteral("good")), at(QStringLiteral("mixed")) });
    ASSERT_EQ(r.exitCode, 1) << utf8(r.err);
    QString error;
    const std::vector<QStringList> records
        = parseCsv(readAll(at(QStringLiteral("r.csv"))).mid(Bom.size()), &error);
    ASSERT_EQ(records.size(), 1u + 2);
    EXPECT_EQ(records[1][2], QStringLiteral("Петров П.П."));
    EXPECT_EQ(records[2][2], QStringLiteral("Петров П.П."));
    const std::vector<QStringList> summary
        = parseCsv(readAll(at(QStringLiteral("s.csv"))).mid(Bom.size()), &error);
    ASSERT_GT(summary.size(), 1u);
    for (std::size_t i = 1; i < summary.size(); ++i)
        EXPECT_EQ(summary[i][0], QStringLiteral("Петров П.П."));
}

TEST_F(ReportTool, UsesTheRecordKeyOfTheSettings)
{
    ASSERT_TRUE(writeRecord(at(QStringLiteral("keyed/a.cry")),
        { session::ByManager, "Сидоров С.С.", "Мастер", scores(3) },
        *model::encodeWindows1251(u"другой ключ")));
    ToolRun r
        = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), at(QStringLiteral("keyed")) });
    EXPECT_EQ(r.exitCode, 1) << "read with the default key";

    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("config/KORVEL"))));
    ASSERT_TRUE(
        writeBytes(at(QStringLiteral("config/KORVEL/korvel360.ini")), "[records]\nkey=\"другой ключ\"\n"));
    r = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), at(QStringLiteral("keyed")) });
    EXPECT_EQ(r.exitCode, 0) << utf8(r.err);
    EXPECT_TRUE(readAll(at(QStringLiteral("s.csv"))).contains("Сидоров С.С."));
}

TEST_F(ReportTool, UsesTheMinimumOfRatersOfTheSettings)
{
    const QByteArray colleagues = "Иванов И.И.,Мастер,Коллеги,";
    ToolRun r = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), at(QStringLiteral("good")) });
    ASSERT_EQ(r.exitCode, 0) << utf8(r.err);
    EXPECT_FALSE(readAll(at(QStringLiteral("s.csv"))).contains(colleagues)); // two colleagues, fewer than 3

    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("config/KORVEL"))));
    ASSERT_TRUE(
        writeBytes(at(QStringLiteral("config/KORVEL/korvel360.ini")), "[summary]\nminimumRaters=2\n"));
    r = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), at(QStringLiteral("good")) });
    ASSERT_EQ(r.exitCode, 0) << utf8(r.err);
    EXPECT_TRUE(readAll(at(QStringLiteral("s.csv"))).contains(colleagues));

    // A value it cannot use is named on standard error and the default holds.
    ASSERT_TRUE(
        writeBytes(at(QStringLiteral("config/KORVEL/korvel360.ini")), "[summary]\nminimumRaters=0\n"));
    r = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), at(QStringLiteral("good")) });
    EXPECT_EQ(r.exitCode, 0) << utf8(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("[summary] minimumRaters"))) << utf8(r.err);
    EXPECT_FALSE(readAll(at(QStringLiteral("s.csv"))).contains(colleagues));
}

TEST_F(ReportTool, FileSizeLimitGivesAWriteErrorAndLeavesNoFile)
{
    ASSERT_TRUE(writeBytes(at(QStringLiteral("s.csv")), "old"));
    // 4 blocks of 512 bytes (dash): far less than the table.
    const ToolRun r
        = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), at(QStringLiteral("good")) },
            QStringLiteral("ulimit -f 4"));
    EXPECT_EQ(r.exitCode, 2) << utf8(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("s.csv"))) << utf8(r.err);
    EXPECT_EQ(readAll(at(QStringLiteral("s.csv"))), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("s.csv*") }, QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ReportTool, PdfAndPictureWithoutADisplay)
{
    const ToolRun r = run(
        { QStringLiteral("--pdf"), QStringLiteral("r.pdf"), QStringLiteral("--png"), QStringLiteral("p.png"),
            QStringLiteral("--subject"), QStringLiteral("Иванов И.И."), at(QStringLiteral("good")) });
    ASSERT_EQ(r.exitCode, 0) << utf8(r.err);
    EXPECT_TRUE(readAll(at(QStringLiteral("p.png"))).startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_TRUE(readAll(at(QStringLiteral("r.pdf"))).startsWith("%PDF-"));

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is needed";
    QProcess text;
    text.start(pdftotext,
        { QStringLiteral("-enc"), QStringLiteral("UTF-8"), at(QStringLiteral("r.pdf")),
            QStringLiteral("-") });
    ASSERT_TRUE(text.waitForFinished(60000));
    // Words, not lines: a name may be set across a line break in the layout.
    const QString words = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    EXPECT_TRUE(words.contains(QStringLiteral("Иванов И.И."))) << utf8(words.left(500));
    EXPECT_FALSE(words.contains(QStringLiteral("Петров"))) << "another person in the subject's report";
    for (const char *group : { "Самооценка", "Руководитель", "Подчиненные", "Все оценивающие" })
        EXPECT_TRUE(words.contains(QString::fromUtf8(group))) << group;
    for (QStringView name : model::competencyNames)
        EXPECT_TRUE(words.contains(name.trimmed().toString())) << utf8(name.toString());
}

} // namespace
