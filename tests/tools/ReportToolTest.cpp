// korvel360-report from the outside: exit statuses, what it writes and says,
// the record key of the settings, a file-size limit and a machine without a
// display.

#include "model/Windows1251.h"
#include "tests/FailingDisk.h"
#include "tests/summary/SummaryFixtures.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <map>
#include <ostream>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>

using namespace korvel;
using namespace korvel::summary::testing;

namespace {

// The UTF-8 byte order mark, which the tests expect at the start of the tables. Its three bytes
// are cut off before parseCsv, or they would become part of the first heading.
const QByteArray Bom("\xEF\xBB\xBF");

// What one run of the tool left behind. exitCode stays -1 when the process crashed or did not end
// in time, so no expectation of status 0, 1 or 2 can pass by accident.
struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Gives each test a temporary directory with the same records: good/ has eight readable ones for
// two people, mixed/ one readable and one not. Many expected counts below, such as 8 files and 2
// people, come from this set, so a record added here changes them.
class ReportTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Records can be written only once the directory exists; a fatal failure stops the setup
        // here.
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
        // The files are named 0.cry to 6.cry in the order of the array. Record 4 spells the name
        // in lower case with two spaces and must still count as the same person's third
        // subordinate.
        for (const PlannedRecord &plan : ivanov)
            ASSERT_TRUE(writeRecord(at(QStringLiteral("good/ivanov/%1.cry").arg(i++)), plan));
        // Петров has just a self-assessment in good/, so there he has no mean of all raters. The
        // manager's record of him is in mixed/.
        ASSERT_TRUE(writeRecord(
            at(QStringLiteral("good/petrov.cry")), { SelfAssessment, "Петров П.П.", "Технолог", s }));
        ASSERT_TRUE(
            writeRecord(at(QStringLiteral("mixed/ok.cry")), { ByManager, "Петров П.П.", "Технолог", s }));
        // This file makes a run over mixed/ end with status 1. Its name in the error output also
        // tells a test that the records were read.
        ASSERT_TRUE(writeBytes(at(QStringLiteral("mixed/bad.cry")), "not a record"));
        // The settings folder starts empty, so the tool runs with its defaults until a test writes
        // an ini file into it.
        ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("config"))));
    }

    QString at(const QString &relative) const { return dir.filePath(relative); }

    enum class Via { Pipes, Shell, Terminal };

    // Runs the tool without a display and with the settings of config/:
    // straight, after shell commands, or on a terminal of script(1), whose
    // output is then all in out.
    ToolRun run(const QStringList &arguments, const QString &shellPrefix = {}) const
    {
        // A shell is put between only when there is something to run before the tool; otherwise
        // the arguments reach it without any quoting.
        return run(arguments, shellPrefix.isEmpty() ? Via::Pipes : Via::Shell, shellPrefix);
    }
    // Builds the environment, starts the tool in one of three ways and collects its status and
    // output. The prefix has an effect with Via::Shell alone.
    ToolRun run(const QStringList &arguments, Via via, const QString &shellPrefix = {}) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the tool at the test's own settings, so those of the user who runs the tests
        // cannot change a result.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), at(QStringLiteral("config")));
        env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the tool must choose offscreen itself
        // With both display variables gone, neither an X11 nor a Wayland server is named to the
        // tool.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(env);
        // Relative names such as s.csv then land in the temporary directory, where at() finds
        // them.
        process.setWorkingDirectory(dir.path());
        // Single quotes keep spaces and most special characters from the shell. An argument must
        // therefore hold no single quote itself.
        QStringList quoted;
        for (const QString &a : arguments)
            quoted << QLatin1Char('\'') + a + QLatin1Char('\'');
        // exec puts the tool in the shell's place, so its exit status and a death by signal are
        // seen directly, and what the prefix set, such as a ulimit, still applies to it.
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
            // -q drops script's own messages, -e passes on the command's exit status and -c names
            // the command. The typescript goes to /dev/null, as the same text arrives on standard
            // output.
            process.start(
                QStringLiteral("script"), { QStringLiteral("-qec"), command, QStringLiteral("/dev/null") });
            // script copies its input to the terminal; closing the channel gives it an end of
            // input instead of leaving it to wait for one.
            process.closeWriteChannel();
            break;
        }
        ToolRun r;
        // A run that takes over a minute or dies by a signal returns the untouched result with
        // status -1. A process still running is killed when QProcess is destroyed.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return r;
        r.exitCode = process.exitCode();
        r.out = QString::fromUtf8(process.readAllStandardOutput());
        r.err = QString::fromUtf8(process.readAllStandardError());
        return r;
    }

    QTemporaryDir dir;
};

// One row of the table of exit statuses. An empty list or a null stderrHas means that nothing is
// checked for that field.
struct StatusCase
{
    const char *name;
    std::vector<const char *> arguments; // UTF-8; "@" stands for the temporary directory
    int exitCode;
    const char *stderrHas; // UTF-8, or nullptr
    std::vector<const char *> written; // relative to the temporary directory
    std::vector<const char *> notWritten;
};

// GoogleTest finds this by the argument's type and prints the name in messages instead of the
// bytes of the struct.
void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReportToolStatus : public ReportTool, public ::testing::WithParamInterface<StatusCase>
{
};

// Runs the row's command once over the records of the fixture, then compares the status, a piece
// of the error text and which files exist.
TEST_P(ReportToolStatus, ExitsWithTheStatusOfTheRun)
{
    const StatusCase &c = GetParam();
    QStringList arguments;
    // The sign is replaced wherever it stands in the argument. Names without it are relative, and
    // the tool is started in the same directory, so s.csv and @/s.csv mean one file.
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

// The rows show the three statuses: 0 when every record was read, 1 when some were not but the
// outputs were still written, 2 when the command or an output is refused. Several rows with status
// 2 also name outputs that must not appear, even those that could have been written. The function
// at the end turns the row's name into the test's name, so names must be unique and made of
// letters and digits.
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
        StatusCase { "AnOutputThatCannotBeWrittenStopsTheOthers",
            { "--records-csv", "@/no/such/r.csv", "--summary-csv", "s.csv", "@/good" }, 2, "no/such/r.csv",
            {}, { "s.csv" } },
        StatusCase { "SubjectNotFound", { "--subject", "Сидоров", "--summary-csv", "s.csv", "@/good" }, 2,
            "Сидоров", {}, { "s.csv" } },
        StatusCase { "OptionGivenTwice", { "--pdf", "a.pdf", "--pdf", "b.pdf", "@/good" }, 2, "--pdf", {},
            { "a.pdf", "b.pdf" } },
        StatusCase { "ReportFolderGivenTwice", { "--pdf-folder", "a", "--pdf-folder", "b", "@/good" }, 2,
            "--pdf-folder", {}, { "a", "b" } },
        StatusCase { "ReportFolderWhereAFileIs", { "--pdf-folder", "@/mixed/bad.cry", "@/good" }, 2,
            "есть файл", {}, {} }),
    [](const auto &info) { return std::string(info.param.name); });

// Both options need no folder and succeed. The help is checked for the tool's options and for
// Russian headings.
TEST_F(ReportTool, HelpAndVersion)
{
    ToolRun r = run({ QStringLiteral("--help") });
    EXPECT_EQ(r.exitCode, 0);
    for (const char *option : { "--pdf", "--pdf-folder", "--png", "--records-csv", "--summary-csv",
             "--subject", "ПАПКА", "Использование", "Параметры" })
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(option))) << option;
    // The tool's own Russian help, not the toolkit's.
    for (const char *word : { "Usage", "Options", "Qt", "help-all", "Displays" })
        EXPECT_FALSE(r.out.contains(QLatin1StringView(word))) << word;
    // The number is written out here, so a new version of the tool needs this test changed with
    // it.
    r = run({ QStringLiteral("--version") });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("2.01"))) << utf8(r.out);
}

// Every mistake on the command line is said in Russian, by the tool; a word
// such as -platform is not the toolkit's either.
TEST_F(ReportTool, CommandLineMistakesAreSaidInRussian)
{
    // Covers an unknown option, the toolkit's -platform with and without a value, an option
    // repeated in two spellings, and an option whose value is missing. QGuiApplication would take
    // -platform and the word after it out of the arguments; in the third case that word is the
    // folder itself.
    const struct
    {
        QStringList arguments;
        const char *named; // UTF-8
    } cases[] = {
        { { QStringLiteral("--bogus"), at(QStringLiteral("good")) }, "«--bogus»" },
        { { QStringLiteral("-platform"), QStringLiteral("offscreen"), at(QStringLiteral("good")) },
            "«-platform»" },
        { { QStringLiteral("-platform"), at(QStringLiteral("good")) }, "«-platform»" },
        { { QStringLiteral("--pdf=a.pdf"), QStringLiteral("--pdf"), QStringLiteral("b.pdf"),
              at(QStringLiteral("good")) },
            "--pdf" },
        { { at(QStringLiteral("good")), QStringLiteral("--pdf") }, "--pdf" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(utf8(c.arguments.join(u' ')));
        const ToolRun r = run(c.arguments);
        EXPECT_EQ(r.exitCode, 2) << utf8(r.err);
        // Each mistake must carry the tool's own name, the word at fault and a pointer to the
        // help. The English words are those of the toolkit's parser, as in "Unknown option" and
        // "Missing value after".
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("korvel360-report: "))) << utf8(r.err);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.named))) << utf8(r.err);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Подробнее: korvel360-report --help"))) << utf8(r.err);
        for (const char *word : { "Unknown", "option", "Missing", "Qt" })
            EXPECT_FALSE(r.err.contains(QLatin1StringView(word))) << utf8(r.err);
    }
    // When --pdf is given twice, neither name wins and neither file is made.
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("a.pdf"))));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("b.pdf"))));
}

// Without XDG_RUNTIME_DIR Qt normally prints a QStandardPaths warning on standard error. The
// variable is unset in a shell, and the report must still be made.
TEST_F(ReportTool, NoWarningOfTheToolkit)
{
    const ToolRun r = run({ QStringLiteral("--pdf"), QStringLiteral("r.pdf"), at(QStringLiteral("good")) },
        QStringLiteral("unset XDG_RUNTIME_DIR"));
    EXPECT_EQ(r.exitCode, 0) << utf8(r.err);
    EXPECT_FALSE(r.err.contains(QStringLiteral("QStandardPaths"))) << utf8(r.err);
    EXPECT_FALSE(r.err.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << utf8(r.err);
    EXPECT_TRUE(readAll(at(QStringLiteral("r.pdf"))).startsWith("%PDF-"));
}

TEST_F(ReportTool, SubjectThatMatchesNobodyNamesTheNearest)
{
    ToolRun r = run({ QStringLiteral("--subject"), QStringLiteral("иванв"), QStringLiteral("--summary-csv"),
        QStringLiteral("s.csv"), at(QStringLiteral("good")) });
    EXPECT_EQ(r.exitCode, 2) << utf8(r.err);
    // The line break in the expected text pins the end of the list: one name is proposed and no
    // other follows it.
    EXPECT_TRUE(r.err.contains(QStringLiteral("похожие: Иванов И.И.\n"))) << utf8(r.err);
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("s.csv"))));

    // A slip in the surname must still lead to the right person, and to that person alone.
    r = run({ QStringLiteral("--subject"), QStringLiteral("Петро П.П."), at(QStringLiteral("good")) });
    EXPECT_EQ(r.exitCode, 2) << utf8(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("похожие: Петров П.П.\n"))) << utf8(r.err);

    // Nobody near: none named.
    r = run({ QStringLiteral("--subject"), QStringLiteral("Сидоров"), at(QStringLiteral("good")) });
    EXPECT_EQ(r.exitCode, 2) << utf8(r.err);
    EXPECT_FALSE(r.err.contains(QStringLiteral("похожие"))) << utf8(r.err);
}

// Record text and names given reach a terminal as visible escapes: a
// record cannot clear the screen or set the window's title.
TEST_F(ReportTool, EscapeCodesOfRecordsAreShownAsEscapes)
{
    // The first code erases the screen, the second sets the window title and the third turns the
    // text red. Name and job both carry codes, so both columns of the listing are covered.
    ASSERT_TRUE(writeRecord(at(QStringLiteral("codes/a.cry")),
        { session::SelfAssessment, "\x1b[2JЗлой\x1b]0;title\x07", "Мастер\x1b[31m", scores(4) }));
    // This file is no record, so the tool must mention it by name on standard error, and the codes
    // here are in that name.
    ASSERT_TRUE(writeBytes(at(QStringLiteral("codes/\x1b]0;t\x07.cry")), "not a record"));
    ToolRun r = run({ at(QStringLiteral("codes")) });
    EXPECT_EQ(r.exitCode, 1) << utf8(r.err);
    // ESC is expected as \e and the bell as \x07, while the tabs between the columns stay real
    // tabs.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\\e[2JЗлой\\e]0;title\\x07\tМастер\\e[31m\t"))) << utf8(r.out);
    EXPECT_TRUE(r.err.contains(QStringLiteral("\\e]0;t\\x07.cry"))) << utf8(r.err);
    // Searching both streams for the raw bytes also catches a code printed somewhere other than in
    // the lines checked above.
    for (const QString &text : { r.out, r.err }) {
        EXPECT_FALSE(text.contains(QLatin1Char('\x1b'))) << utf8(text);
        EXPECT_FALSE(text.contains(QLatin1Char('\x07'))) << utf8(text);
    }

    // A name from the command line is echoed in the message that nobody was found, so it needs the
    // same treatment as text from a record.
    r = run({ QStringLiteral("--subject"), QStringLiteral("\x1b[2JДругой"), at(QStringLiteral("codes")) });
    EXPECT_EQ(r.exitCode, 2) << utf8(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("«\\e[2JДругой»"))) << utf8(r.err);
    EXPECT_FALSE(r.err.contains(QLatin1Char('\x1b'))) << utf8(r.err);
}

// One row of the table of refused outputs. The status is not a field, because every row expects 2.
struct RefusedCase
{
    const char *name;
    std::vector<const char *> arguments; // UTF-8; "@" stands for the temporary directory
    const char *stderrHas; // UTF-8
};

// Serves the same purpose as the overload for StatusCase: readable parameters in the test output.
void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReportToolRefuses : public ReportTool, public ::testing::WithParamInterface<RefusedCase>
{
};

// Maps each file under the folder to its bytes, so comparing two of these maps finds files that
// were added, removed or changed. Empty folders do not appear in it.
std::map<QString, QByteArray> filesUnder(const QString &folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // A link to a file is listed under its own path with the content of its target.
        files[path] = readAll(path);
    }
    return files;
}

// Refused before any record is read, each output with its reason; no file
// is written or changed.
TEST_P(ReportToolRefuses, OutputsBeforeReading)
{
    const RefusedCase &c = GetParam();
    ASSERT_TRUE(writeBytes(at(QStringLiteral("old.csv")), "old"));
    // A hard link gives the record a second name that does not end in .cry. Its path tells
    // nothing; only the identity of the file shows that writing to it would overwrite a record.
    ASSERT_EQ(::link(QFile::encodeName(at(QStringLiteral("good/petrov.cry"))).constData(),
                  QFile::encodeName(at(QStringLiteral("linked.csv"))).constData()),
        0);
    // Here a .cry name in the folder is a symbolic link to old.csv, so the run would read old.csv
    // as a record, and writing a table there would change its own input.
    ASSERT_TRUE(QFile::link(at(QStringLiteral("old.csv")), at(QStringLiteral("good/alias.cry"))));
    // Taken after the links are made and before the run, so that they belong to the expected
    // state.
    const std::map<QString, QByteArray> before = filesUnder(dir.path());
    QStringList arguments;
    for (const char *a : c.arguments)
        arguments << QString::fromUtf8(a).replace(QLatin1Char('@'), dir.path());
    // An unreadable record among them: its message would show the reading.
    arguments << at(QStringLiteral("mixed"));
    const ToolRun r = run(arguments);
    EXPECT_EQ(r.exitCode, 2) << utf8(r.err);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.stderrHas))) << utf8(r.err);
    // Neither the unreadable record nor the closing count of files may appear, for both would show
    // that reading had begun.
    EXPECT_FALSE(r.err.contains(QStringLiteral("bad.cry"))) << "read first: " << utf8(r.err);
    EXPECT_FALSE(r.err.contains(QStringLiteral("Файлов:"))) << "read first: " << utf8(r.err);
    // Compared with == inside EXPECT_TRUE, so that a failure does not print the content of every
    // file.
    EXPECT_TRUE(filesUnder(dir.path()) == before);
    // The folder given as an output in one row is empty, so the map of files would not show its
    // loss; it is checked separately.
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("config"))).isDir());
}

// The rows fall into three kinds: an output that is or would become a record of the folders read,
// two outputs that are one file, and an output whose place cannot take a file. Spelling must not
// matter: @/x and @/./x are one file though neither exists yet, and new.CRY counts as a record in
// spite of its capitals.
INSTANTIATE_TEST_SUITE_P(Table, ReportToolRefuses,
    ::testing::Values(
        RefusedCase { "RecordOfTheFolderAsATable", { "--records-csv", "@/good/petrov.cry", "@/good" },
            "petrov.cry (--records-csv) не записан: это запись .cry" },
        RefusedCase { "RecordOfTheFolderAsTheReport", { "--pdf", "@/good/ivanov/0.cry", "@/good" },
            "0.cry (--pdf) не записан" },
        RefusedCase { "RecordTheRunWouldMakeInItsFolder",
            { "--summary-csv", "@/good/ivanov/new.CRY", "@/good" }, "new.CRY (--summary-csv) не записан" },
        RefusedCase { "RecordThroughAnotherSpellingOfTheFolder",
            { "--summary-csv", "@/good/../good/petrov.cry", "@/good" }, "не записан: это запись .cry" },
        RefusedCase { "LinkOfARecord", { "--summary-csv", "@/linked.csv", "@/good" },
            "linked.csv (--summary-csv) не записан: это запись .cry" },
        RefusedCase { "OutputThatARecordLinksTo", { "--summary-csv", "@/old.csv", "@/good" },
            "old.csv (--summary-csv) не записан: это запись .cry" },
        RefusedCase { "ThreeOutputsOneFile",
            { "--pdf", "@/both", "--summary-csv", "@/both", "--records-csv", "@/both", "@/good" },
            "both (--summary-csv) и --pdf - один и тот же файл" },
        RefusedCase { "PdfAndPictureOneFile",
            { "--pdf", "@/x", "--png", "@/./x", "--subject", "Петров П.П.", "@/good" },
            "x (--png) и --pdf - один и тот же файл" },
        RefusedCase { "TwoSpellingsOfAnExistingFile",
            { "--summary-csv", "@/old.csv", "--records-csv", "@/good/../old.csv", "@/good" },
            "old.csv (--summary-csv) и --records-csv - один и тот же файл" },
        RefusedCase { "FolderAsAnOutput", { "--summary-csv", "@/config", "@/good" }, "config: это папка" },
        RefusedCase { "MissingOutputFolder", { "--pdf", "@/no/such/r.pdf", "@/good" }, "нет папки" },
        RefusedCase { "OutputFolderThatIsAFile", { "--summary-csv", "@/old.csv/s.csv", "@/good" },
            "old.csv не папка" }),
    [](const auto &info) { return std::string(info.param.name); });

// The output folder exists but its file system accepts no writes, so this can be found out without
// reading a record.
TEST_F(ReportTool, ReadOnlyFileSystemIsSaidBeforeReading)
{
    failing_disk::SmallTmpfs disk;
    // Mounting needs rights that not every machine gives. The test is then skipped with the reason
    // instead of failing.
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    ASSERT_TRUE(disk.makeReadOnly());
    const ToolRun r = run({ QStringLiteral("--summary-csv"), disk.filePath(QStringLiteral("s.csv")),
        at(QStringLiteral("mixed")) });
    EXPECT_EQ(r.exitCode, 2) << utf8(r.err);
    // The whole sentence with the path is compared, so that the user learns the cause and not just
    // that the write failed.
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("Не удалось записать файл %1: файловая система только для чтения")
                           .arg(disk.filePath(QStringLiteral("s.csv")))))
        << utf8(r.err);
    // mixed/ was given as the folder, so a word about bad.cry would mean that the records were
    // read first.
    EXPECT_FALSE(r.err.contains(QStringLiteral("bad.cry"))) << utf8(r.err);
}

// Gives false also when the path cannot be examined. stat follows links, so a link to a device
// counts as one.
bool isCharacterDevice(const char *path)
{
    struct stat s = {};
    return ::stat(path, &s) == 0 && S_ISCHR(s.st_mode);
}

// A device or a pipe as an output is written into as it is, never replaced
// by a file.
TEST_F(ReportTool, DevicesAndPipesAreWrittenInto)
{
    // Checked before the run as well, so that the check after it can blame the tool for a change.
    ASSERT_TRUE(isCharacterDevice("/dev/null"));
    // The summary table goes to /dev/stdout, which is the pipe of QProcess here, so it arrives in
    // r.out. It must be the first thing there, with no other text before it.
    const ToolRun r = run({ QStringLiteral("--records-csv"), QStringLiteral("/dev/null"),
        QStringLiteral("--summary-csv"), QStringLiteral("/dev/stdout"), at(QStringLiteral("good")) });
    EXPECT_EQ(r.exitCode, 0) << utf8(r.err);
    EXPECT_TRUE(isCharacterDevice("/dev/null")) << "/dev/null replaced by a file";
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Оцениваемый,")))
        << utf8(r.out.left(200)); // the mark read away
    EXPECT_TRUE(r.out.contains(QStringLiteral("Петров П.П.,Технолог,Самооценка,"))) << utf8(r.out.left(200));
}

// An interrupt while the summary table is written commits nothing: the
// table goes into a pipe that the test stops reading, so the tool is held
// in the middle of it while the interrupt comes.
TEST_F(ReportTool, InterruptWhileTheTableIsWrittenCommitsNothing)
{
    using namespace session;
    // Each record is of another person, which makes the summary table long. The ratings go round
    // from 1 to 13, as 1 + i % 13 shows: i = 12 gives 13 and i = 13 gives 1 again.
    for (int i = 0; i < 1000; ++i) {
        // The bytes are kept in a variable, because the plan holds just a pointer into them while
        // the record is written.
        const QByteArray name = QStringLiteral("Человек %1").arg(i).toUtf8();
        ASSERT_TRUE(writeRecord(at(QStringLiteral("many/%1.cry").arg(i)),
            { SelfAssessment, name.constData(), "Мастер", scores(1 + i % 13) }));
    }
    const QByteArray pipe = QFile::encodeName(at(QStringLiteral("table")));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    // Open for reading and writing, so that neither end waits for the other.
    const int fd = ::open(pipe.constData(), O_RDWR | O_NONBLOCK);
    // The descriptor does not block, so a read from an empty pipe returns at once. The loop at the
    // end relies on that.
    ASSERT_GE(fd, 0);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), at(QStringLiteral("config")));
    process.setProcessEnvironment(env);
    // The records table goes to a plain file and the summary into the pipe. While the tool is held
    // at the pipe, r.csv must not have been put in place yet.
    process.start(QStringLiteral(KORVEL_REPORT_TOOL),
        { QStringLiteral("--records-csv"), at(QStringLiteral("r.csv")), QStringLiteral("--summary-csv"),
            QString::fromLocal8Bit(pipe), at(QStringLiteral("many")) });
    ASSERT_TRUE(process.waitForStarted(10000));
    // Waits up to a minute for the first bytes of the table, which is the sign that reading is
    // over and writing has begun.
    pollfd readable { fd, POLLIN, 0 };
    ASSERT_EQ(::poll(&readable, 1, 60000), 1) << "no table";
    char first[16];
    // Takes a few bytes and then stops. From here until the interrupt has been taken, nothing
    // empties the pipe.
    ASSERT_GT(::read(fd, first, sizeof first), 0);
    // The table is far larger than the pipe holds: the tool waits in it.
    const pid_t pid = pid_t(process.processId());
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    // Until the interrupt has been taken.
    const QString status = QStringLiteral("/proc/%1/status").arg(pid);
    // Looks every 10 ms, 6000 times at most, so for about a minute. Emptying the pipe earlier
    // could let the tool finish its table before it notices the interrupt.
    for (int i = 0; i < 6000; ++i) {
        const QByteArray text = readAll(status);
        // The field holds a mask in 16 hexadecimal digits, in which signal n has bit n - 1. SIGINT
        // is 2, so its bit has the value 2. A field that is not found counts as not pending, which
        // also ends the wait when the process is gone.
        const auto pending = [&text](const QByteArray &field) {
            const qsizetype at = text.indexOf(field);
            return at >= 0
                && (text.mid(at + field.size()).trimmed().left(16).toULongLong(nullptr, 16)
                       & (1u << (SIGINT - 1)))
                != 0;
        };
        // Linux keeps signals sent to the whole process under ShdPnd and those for a single thread
        // under SigPnd; the interrupt must be gone from both.
        if (!pending("\nShdPnd:") && !pending("\nSigPnd:"))
            break;
        QThread::msleep(10);
    }
    char buffer[65536];
    // The pipe has to be emptied until the tool ends, or it could stay blocked in its write. The
    // inner loop stops when the pipe is empty for the moment, and the outer one waits 10 ms before
    // the next try.
    while (!process.waitForFinished(10)) {
        while (::read(fd, buffer, sizeof buffer) > 0) { }
    }
    ::close(fd);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 2) << utf8(err);
    EXPECT_TRUE(err.contains(QStringLiteral("Прервано: файлы не записаны."))) << utf8(err);
    // The pattern also finds names that continue after r.csv, so a temporary file made from the
    // output's name would show as well.
    EXPECT_TRUE(
        QDir(dir.path()).entryList({ QStringLiteral("r.csv*") }, QDir::Files | QDir::Hidden).isEmpty());
}

// A terminal is needed, for no progress is shown when standard error is not one. script joins both
// streams, so everything is in r.out.
TEST_F(ReportTool, ProgressOnATerminalIsPlainTextAndClearedAtTheEnd)
{
    const ToolRun r
        = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), at(QStringLiteral("good")) },
            Via::Terminal);
    ASSERT_EQ(r.exitCode, 0) << utf8(r.out);
    // The carriage return goes back to the start of the line, so every state of the progress
    // overwrites the one before.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\rЧтение записей: 8 из 8"))) << utf8(r.out);
    // Blanks, not escape sequences, which a Windows console shows as they are.
    EXPECT_FALSE(r.out.contains(QLatin1Char('\x1b'))) << utf8(r.out);
    const qsizetype last = r.out.indexOf(QStringLiteral("Файлов: 8"));
    ASSERT_GT(last, 0) << utf8(r.out);
    const QString cleared = r.out.left(last);
    // The last progress line, "Чтение записей: 8 из 8", is 22 characters long. As many blanks
    // between two carriage returns cover it and put the cursor back at the start.
    EXPECT_TRUE(cleared.endsWith(QStringLiteral("\r") + QString(22, u' ') + QStringLiteral("\r")))
        << "the progress line is not blanked before the last line: " << utf8(r.out);
}

// More files than are read at once: until every file is found the line says
// how many were found, and only then counts against the total.
TEST_F(ReportTool, ProgressCountsAgainstTheTotalOnlyOnceEveryFileIsFound)
{
    // 64 * 64 + 100 gives 4196 files, spread over three folders by i % 3.
    constexpr int Count = 64 * 64 + 100;
    for (int i = 0; i < Count; ++i)
        ASSERT_TRUE(writeBytes(at(QStringLiteral("many/%1/f%2.cry").arg(i % 3).arg(i)), "x"));
    const ToolRun r
        = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), at(QStringLiteral("many")) },
            Via::Terminal);
    // The files are no records, so the status is of no interest. It must just not be -1, which
    // would mean that the run crashed or took too long.
    ASSERT_GE(r.exitCode, 0) << utf8(r.out);
    EXPECT_TRUE(r.out.contains(QStringLiteral("\rПоиск записей: "))) << utf8(r.out.left(2000));
    const QRegularExpression counted(QStringLiteral("Чтение записей: (\\d+) из (\\d+)"));
    int lines = 0;
    for (const QRegularExpressionMatch &m : counted.globalMatch(r.out)) {
        // A line that counted against a total still growing would show a smaller second number
        // than 4196.
        EXPECT_EQ(m.captured(2).toInt(), Count) << utf8(m.captured(0));
        ++lines;
    }
    // Without a single match the loop above would have checked nothing.
    EXPECT_GT(lines, 0);
}

// An interrupt while the PDF of many people is made writes no PDF. It may
// come while the records are still read, which writes nothing either.
TEST_F(ReportTool, InterruptWhileTheReportIsMadeWritesNoReport)
{
    using namespace session;
    // The names are built first and kept, as each plan points into the bytes of its name.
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
    // The report of a thousand people is a long job, which leaves time for the interrupt to come
    // while it is made.
    process.start(QStringLiteral(KORVEL_REPORT_TOOL),
        { QStringLiteral("--pdf"), at(QStringLiteral("all.pdf")), at(QStringLiteral("many")) });
    ASSERT_TRUE(process.waitForStarted(10000));
    // The records are read in a fraction of that; their report takes seconds.
    QThread::msleep(1000);
    // The signal goes to the tool's own process, as there is no shell in between.
    ASSERT_EQ(::kill(pid_t(process.processId()), SIGINT), 0);
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 2) << utf8(err);
    // Just the first word is compared, because the interrupt may come during the reading or during
    // the report, and the message may differ.
    EXPECT_TRUE(err.contains(QStringLiteral("Прервано"))) << utf8(err);
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("all.pdf"))));
    // Besides the PDF itself, no partly written file whose name begins like it may remain.
    EXPECT_TRUE(
        QDir(dir.path()).entryList({ QStringLiteral("all.pdf*") }, QDir::Files | QDir::Hidden).isEmpty());
}

// Compares both tables with figures worked out by hand from the eight records of good/.
TEST_F(ReportTool, TablesHoldTheFiguresOfTheFolder)
{
    const ToolRun r = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"),
        QStringLiteral("--records-csv"), QStringLiteral("r.csv"), at(QStringLiteral("good")) });
    ASSERT_EQ(r.exitCode, 0) << utf8(r.err);
    EXPECT_FALSE(r.err.contains(QStringLiteral("Чтение"))) << "progress while standard error is no terminal";

    QString error;
    const QByteArray records = readAll(at(QStringLiteral("r.csv")));
    ASSERT_TRUE(records.startsWith(Bom));
    // The rows follow the paths below the folder given: the seven files of ivanov/ come first,
    // then petrov.cry. Row 0 is the heading, so ivanov/4.cry with its odd spelling is row 5.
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
    // Each group takes 16 rows after the heading. Steps of 16 from row 1 therefore reach the first
    // row of each block, where column 0 is the person and column 2 the group.
    QStringList groups;
    for (std::size_t i = 1; i < table.size(); i += 16)
        groups << table[i][0] + u'/' + table[i][2];
    // The colleagues have no block, since two raters are below the default minimum of three.
    // Петров has no block for all raters, because he rated only himself.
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
    // The list has one place for each rating from 1 to 13, so rating r stands at index r - 1: the
    // 5 at index 4 and the three 7s at index 6.
    counts[4] = QStringLiteral("1");
    counts[6] = QStringLiteral("3");
    // The mean is (5 + 3 * 7) / 4 = 6.5, and the squared distances add up to 2.25 + 3 * 0.25 = 3.
    // Divided by 4 - 1 that gives a variance of 1. Even use of 13 ratings has the variance (169 -
    // 1) / 12 = 14, hence 1 - 1/14 = 13/14.
    EXPECT_EQ(table[1 + 3 * 16].mid(9),
        QStringList({ QStringLiteral("1"), QStringLiteral("0.9285714285714286") }) + counts);
}

TEST_F(ReportTool, CopiesInASubfolderAreRepeatsThatChangeNoFigureNorTheStatus)
{
    // This run without copies gives the table that the later one is compared with. Its closing
    // line must not mention repeats at all.
    ToolRun r
        = run({ QStringLiteral("--summary-csv"), QStringLiteral("alone.csv"), at(QStringLiteral("good")) });
    ASSERT_EQ(r.exitCode, 0) << utf8(r.err);
    EXPECT_FALSE(r.err.contains(QStringLiteral("повтор"))) << utf8(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("не прочитано: 0, оцениваемых: 2."))) << utf8(r.err);

    const QDir good(at(QStringLiteral("good")));
    QStringList originals;
    // One copied file lies directly in good/ and two in its subfolder, so the copies are found at
    // two depths.
    for (const QString &file :
        { QStringLiteral("petrov.cry"), QStringLiteral("ivanov/0.cry"), QStringLiteral("ivanov/6.cry") }) {
        // QFile::copy does not create folders, so the path below backup/ has to be made first.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(good.filePath(QStringLiteral("backup/") + file)).absolutePath()));
        ASSERT_TRUE(QFile::copy(good.filePath(file), good.filePath(QStringLiteral("backup/") + file)));
        originals << file;
    }
    r = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), QStringLiteral("--records-csv"),
        QStringLiteral("r.csv"), at(QStringLiteral("good")), at(QStringLiteral("mixed")) });
    EXPECT_EQ(r.exitCode, 1) << "the unreadable file of mixed decides, not the repeats: " << utf8(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("mixed/bad.cry: "))) << utf8(r.err);
    for (const QString &file : originals) {
        // The message names both files, the copy and the record that counts. The original counts
        // although backup/ comes before ivanov/ and petrov.cry in the order of the names.
        const QString line = QStringLiteral("повтор: %1 (учтена запись %2)\n")
                                 .arg(good.filePath(QStringLiteral("backup/") + file), good.filePath(file));
        EXPECT_TRUE(r.err.contains(line)) << utf8(line) << "\n" << utf8(r.err);
    }
    // Repeats have their own number and are not among the unreadable files. The two people are the
    // same as before, as the record of mixed/ is of Петров.
    EXPECT_TRUE(r.err.contains(QStringLiteral("не прочитано: 1, повторов: 3, оцениваемых: 2.")))
        << utf8(r.err);

    // The summary table byte for byte as without the copies.
    r = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), at(QStringLiteral("good")) });
    // Without mixed/ no file is unreadable, and the three copies alone leave the status at 0.
    EXPECT_EQ(r.exitCode, 0) << utf8(r.err);
    EXPECT_EQ(readAll(at(QStringLiteral("s.csv"))), readAll(at(QStringLiteral("alone.csv"))));

    // Every file in the records table, the copies marked.
    QString error;
    // r.csv still comes from the run before, which read good/ and mixed/; the last run wrote only
    // the summary.
    const std::vector<QStringList> rows
        = parseCsv(readAll(at(QStringLiteral("r.csv"))).mid(Bom.size()), &error);
    ASSERT_TRUE(error.isEmpty()) << utf8(error);
    // The heading, the eight records of good/, their three copies and the one readable record of
    // mixed/.
    ASSERT_EQ(rows.size(), 1u + 8 + 3 + 1);
    ASSERT_EQ(rows[0].size(), 24);
    EXPECT_EQ(rows[0][23], QStringLiteral("Повтор"));
    QStringList marked;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 24) << i;
        if (!rows[i][23].isEmpty())
            marked << rows[i][0] + u'=' + rows[i][23];
    }
    // Exactly the three copies carry the mark, in the order of their paths. An original with a
    // mark would make the list longer.
    EXPECT_EQ(marked,
        QStringList({ QStringLiteral("backup/ivanov/0.cry=да"), QStringLiteral("backup/ivanov/6.cry=да"),
            QStringLiteral("backup/petrov.cry=да") }));
}

// The name is given with other capitals and extra blanks and must still find the person.
TEST_F(ReportTool, SubjectLimitsEveryOutputToThePerson)
{
    const ToolRun r = run({ QStringLiteral("--subject"), QStringLiteral(" ПЕТРОВ  п.п."),
        QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), QStringLiteral("--records-csv"),
        QStringLiteral("r.csv"), at(QStringLiteral("good")), at(QStringLiteral("mixed")) });
    // The unreadable file of mixed/ still decides the status, even though the outputs are limited
    // to one person.
    ASSERT_EQ(r.exitCode, 1) << utf8(r.err);
    QString error;
    const std::vector<QStringList> records
        = parseCsv(readAll(at(QStringLiteral("r.csv"))).mid(Bom.size()), &error);
    // One record of his comes from each folder: the self-assessment from good/ and the manager's
    // from mixed/.
    ASSERT_EQ(records.size(), 1u + 2);
    EXPECT_EQ(records[1][2], QStringLiteral("Петров П.П."));
    EXPECT_EQ(records[2][2], QStringLiteral("Петров П.П."));
    const std::vector<QStringList> summary
        = parseCsv(readAll(at(QStringLiteral("s.csv"))).mid(Bom.size()), &error);
    // Makes sure that there are rows for the loop to check.
    ASSERT_GT(summary.size(), 1u);
    for (std::size_t i = 1; i < summary.size(); ++i)
        EXPECT_EQ(summary[i][0], QStringLiteral("Петров П.П."));
}

TEST_F(ReportTool, UsesTheRecordKeyOfTheSettings)
{
    // The same key appears twice in this test: here as Windows-1251 bytes for writing the record,
    // and further down as the UTF-8 text of the settings file.
    ASSERT_TRUE(writeRecord(at(QStringLiteral("keyed/a.cry")),
        { session::ByManager, "Сидоров С.С.", "Мастер", scores(3) },
        *model::encodeWindows1251(u"другой ключ")));
    ToolRun r
        = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), at(QStringLiteral("keyed")) });
    EXPECT_EQ(r.exitCode, 1) << "read with the default key";

    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("config/KORVEL"))));
    // XDG_CONFIG_HOME leads to config/, and the tool takes this file below it as its settings.
    ASSERT_TRUE(
        writeBytes(at(QStringLiteral("config/KORVEL/korvel360.ini")), "[records]\nkey=\"другой ключ\"\n"));
    r = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), at(QStringLiteral("keyed")) });
    // Nothing but the settings changed between the two runs, so the key read from them must be
    // what made the record readable.
    EXPECT_EQ(r.exitCode, 0) << utf8(r.err);
    EXPECT_TRUE(readAll(at(QStringLiteral("s.csv"))).contains("Сидоров С.С."));
}

TEST_F(ReportTool, UsesTheMinimumOfRatersOfTheSettings)
{
    // The beginning of a row of the colleagues' group. It is in the table just when that group is
    // shown.
    const QByteArray colleagues = "Иванов И.И.,Мастер,Коллеги,";
    ToolRun r = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), at(QStringLiteral("good")) });
    ASSERT_EQ(r.exitCode, 0) << utf8(r.err);
    EXPECT_FALSE(readAll(at(QStringLiteral("s.csv"))).contains(colleagues)); // two colleagues, fewer than 3

    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("config/KORVEL"))));
    // With a minimum of two, the two colleagues of Иванов are enough and their group must appear.
    ASSERT_TRUE(
        writeBytes(at(QStringLiteral("config/KORVEL/korvel360.ini")), "[summary]\nminimumRaters=2\n"));
    r = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), at(QStringLiteral("good")) });
    ASSERT_EQ(r.exitCode, 0) << utf8(r.err);
    EXPECT_TRUE(readAll(at(QStringLiteral("s.csv"))).contains(colleagues));

    // A value it cannot use is named on standard error and the default holds.
    ASSERT_TRUE(
        writeBytes(at(QStringLiteral("config/KORVEL/korvel360.ini")), "[summary]\nminimumRaters=0\n"));
    // Zero is out of range. The run goes on with the default of three, so the status is 0 and the
    // colleagues are hidden again.
    r = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), at(QStringLiteral("good")) });
    EXPECT_EQ(r.exitCode, 0) << utf8(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("[summary] minimumRaters"))) << utf8(r.err);
    EXPECT_FALSE(readAll(at(QStringLiteral("s.csv"))).contains(colleagues));
}

// Limits the size of files in the shell that starts the tool; exec carries the limit over to it.
TEST_F(ReportTool, FileSizeLimitGivesAWriteErrorAndLeavesNoFile)
{
    ASSERT_TRUE(writeBytes(at(QStringLiteral("s.csv")), "old"));
    // 4 blocks of 512 bytes (dash): far less than the table.
    const ToolRun r
        = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), at(QStringLiteral("good")) },
            QStringLiteral("ulimit -f 4"));
    // By default a write beyond the limit ends a process with the signal SIGXFSZ, and run() would
    // then return -1. Status 2 shows that the tool lived on and reported the error itself.
    EXPECT_EQ(r.exitCode, 2) << utf8(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("s.csv"))) << utf8(r.err);
    EXPECT_EQ(readAll(at(QStringLiteral("s.csv"))), QByteArray("old"));
    // The old file is the single match, so no partly written one was left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("s.csv*") }, QDir::Files | QDir::Hidden).size(), 1);
}

// A folder given twice, once through a link: two subordinates stay two,
// below the minimum of three, and are not shown as a group of four.
TEST_F(ReportTool, AFolderGivenTwiceThroughALinkCountsOnce)
{
    using namespace session;
    // The self-assessment gives the person a group that is shown. The table thus has rows for him,
    // and the absence of the subordinates says something.
    ASSERT_TRUE(writeRecord(
        at(QStringLiteral("anon/self.cry")), { SelfAssessment, "Сидоров С.С.", "Мастер", scores(4) }));
    ASSERT_TRUE(writeRecord(
        at(QStringLiteral("anon/1.cry")), { BySubordinate, "Сидоров С.С.", "Мастер", scores(2) }));
    ASSERT_TRUE(writeRecord(
        at(QStringLiteral("anon/2.cry")), { BySubordinate, "Сидоров С.С.", "Мастер", scores(10) }));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("anon")), at(QStringLiteral("anonlink"))));
    // The folders are given by relative names, one of them the link. Both lead to the same three
    // files.
    const ToolRun r = run({ QStringLiteral("--summary-csv"), QStringLiteral("x.csv"), QStringLiteral("anon"),
        QStringLiteral("anonlink") });
    ASSERT_EQ(r.exitCode, 0) << utf8(r.err);
    // Three files and not six: each file was counted once, whichever name led to it.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Файлов: 3, прочитано записей: 3, не прочитано: 0,")))
        << utf8(r.err);
    const QByteArray table = readAll(at(QStringLiteral("x.csv")));
    EXPECT_TRUE(table.contains("Сидоров С.С.,Мастер,Самооценка,"));
    // Counted twice, the two subordinates would pass the minimum of three, and a group that is too
    // small would be shown.
    EXPECT_FALSE(table.contains("Сидоров С.С.,Мастер,Подчиненные,")) << table.toStdString();
}

// Whatever a .cry entry is, it is listed with the reason it cannot be read:
// a FIFO (which never holds the run up), a link to nothing, a record cut
// short (its CR shown as an escape) and one whose name is no UTF-8.
TEST_F(ReportTool, EveryUnreadableEntryIsListedWithItsReason)
{
    // Everything for this test goes into one folder, which it has to clear away itself.
    const QString folder = at(QStringLiteral("odd"));
    // QTemporaryDir cannot remove a name that is no text.
    struct RemovedAtEnd
    {
        std::filesystem::path path;
        // Runs on every way out of the test, also after a failed ASSERT, and before the fixture
        // removes its directory.
        ~RemovedAtEnd()
        {
            std::error_code ignored;
            // The form with an error code does not throw, which matters inside a destructor.
            std::filesystem::remove_all(path, ignored);
        }
    } const removed { QFile::encodeName(folder).toStdString() };
    ASSERT_TRUE(QDir().mkpath(folder));
    // Nobody writes to this pipe. Opening it for reading in the ordinary way would wait for a
    // writer without end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(at(QStringLiteral("odd/fifo.cry"))).constData(), 0600), 0);
    // The first argument is the target, which does not exist, so the .cry name is a link to
    // nothing.
    ASSERT_TRUE(QFile::link(at(QStringLiteral("odd/gone.cry")), at(QStringLiteral("odd/dangling.cry"))));
    QString error;
    // Takes the bytes of a complete record, so that the file cut from them is wrong at its end
    // alone.
    const std::optional<QByteArray> letters = records::recordLetters(
        sessionOf({ session::SelfAssessment, "Сидоров С.С.", "Мастер", scores(3) }), DefaultKey, &error);
    ASSERT_TRUE(letters) << utf8(error);
    // With the last byte gone, the final line ends in a bare carriage return. The value is then
    // read as "3\r", which is no number.
    ASSERT_TRUE(writeBytes(at(QStringLiteral("odd/cut.cry")), letters->chopped(1)));
    // The name is put together from raw bytes and opened with ::open, since Qt would encode a
    // QString as UTF-8 on the way.
    const QByteArray cp1251 = QFile::encodeName(folder) + '/' + *model::encodeWindows1251(u"Иванов И.И..cry");
    const int fd = ::open(cp1251.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "garbage", 7), 7);
    ASSERT_EQ(::close(fd), 0);

    const ToolRun r = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), folder });
    ASSERT_EQ(r.exitCode, 1) << utf8(r.err);
    const QString open = QStringLiteral("Cannot open file %1/%2: %3");
    // The Cyrillic letters of the last name are single Windows-1251 bytes that do not form UTF-8,
    // so each is shown as one replacement character: six for the surname and one for each initial.
    for (const QString &line :
        { open.arg(folder, QStringLiteral("fifo.cry"), QStringLiteral("это канал (FIFO), а не файл")),
            open.arg(
                folder, QStringLiteral("dangling.cry"), QStringLiteral("ссылка ведёт на файл, которого нет")),
            QStringLiteral("%1/cut.cry: '3\\r' is not a valid integer value").arg(folder),
            QStringLiteral("%1/%2 %3.%3..cry: ")
                .arg(folder, QString(6, QChar::ReplacementCharacter), QString(QChar::ReplacementCharacter)),
            QStringLiteral("Файлов: 4, прочитано записей: 0, не прочитано: 4, оцениваемых: 0.") })
        EXPECT_TRUE(r.err.contains(line)) << utf8(line) << "\n" << utf8(r.err);
    // The carriage return from the cut record must reach the output as an escape, not as the
    // character itself.
    EXPECT_FALSE(r.err.contains(u'\r')) << utf8(r.err);
    // All four entries count as files, so the folder must not be reported as one without records.
    EXPECT_FALSE(r.err.contains(QStringLiteral("нет файлов записей"))) << utf8(r.err);
}

TEST_F(ReportTool, FoldersThatCannotBeListedAreCountedApartFromFiles)
{
    // The permissions set below do not hold root back, so the folder would be listed and the test
    // would prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root lists any folder";
    ASSERT_TRUE(writeRecord(at(QStringLiteral("part/closed/a.cry")),
        { session::ByManager, "Петров П.П.", "Технолог", scores(7) }));
    // Without any rights the folder can neither be listed nor entered, so the tool cannot know how
    // many records it has.
    ASSERT_TRUE(QFile::setPermissions(at(QStringLiteral("part/closed")), {}));
    const ToolRun r = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"),
        at(QStringLiteral("mixed")), at(QStringLiteral("part")) });
    // The rights come back before the checks, or the temporary directory could not be removed
    // afterwards.
    QFile::setPermissions(
        at(QStringLiteral("part/closed")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(r.exitCode, 1) << utf8(r.err);
    // The two files and the one person come from mixed/. The closed folder is counted apart, and
    // its record appears in no number.
    EXPECT_TRUE(r.err.contains(QStringLiteral(
        "Файлов: 2, прочитано записей: 1, не прочитано: 1, папок не прочитано: 1, оцениваемых: 1.")))
        << utf8(r.err);
}

TEST_F(ReportTool, PdfAndPictureWithoutADisplay)
{
    const ToolRun r = run(
        { QStringLiteral("--pdf"), QStringLiteral("r.pdf"), QStringLiteral("--png"), QStringLiteral("p.png"),
            QStringLiteral("--subject"), QStringLiteral("Иванов И.И."), at(QStringLiteral("good")) });
    ASSERT_EQ(r.exitCode, 0) << utf8(r.err);
    // These eight bytes are the signature that every PNG file starts with.
    EXPECT_TRUE(readAll(at(QStringLiteral("p.png"))).startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_TRUE(readAll(at(QStringLiteral("r.pdf"))).startsWith("%PDF-"));

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The test fails when the program is not there, instead of passing without a look into the
    // PDF.
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is needed";
    QProcess text;
    // A dash as the output name sends the text to standard output, where it is read from the
    // process.
    text.start(pdftotext,
        { QStringLiteral("-enc"), QStringLiteral("UTF-8"), at(QStringLiteral("r.pdf")),
            QStringLiteral("-") });
    ASSERT_TRUE(text.waitForFinished(60000));
    // Words, not lines: a name may be set across a line break in the layout.
    const QString words = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    EXPECT_TRUE(words.contains(QStringLiteral("Иванов И.И."))) << utf8(words.left(500));
    EXPECT_FALSE(words.contains(QStringLiteral("Петров"))) << "another person in the subject's report";
    // These are the groups that may be shown for him.
    for (const char *group : { "Самооценка", "Руководитель", "Подчиненные", "Все оценивающие" })
        EXPECT_TRUE(words.contains(QString::fromUtf8(group))) << group;
    // The names are trimmed, because simplified() leaves no blanks at the ends and just single
    // ones between words.
    for (QStringView name : model::competencyNames)
        EXPECT_TRUE(words.contains(name.trimmed().toString())) << utf8(name.toString());
}

// Without a display and without --pdf: each person's own report, named by
// the person, beside the single report of everyone.
TEST_F(ReportTool, ReportFolderWithoutADisplay)
{
    // Looked up once and used by the function below for each report.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is needed";
    // EXPECT is used inside because ASSERT returns without a value and does not compile in a
    // function that returns one.
    const auto words = [&](const QString &path) {
        QProcess text;
        text.start(pdftotext, { QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-") });
        EXPECT_TRUE(text.waitForFinished(60000));
        return QString::fromUtf8(text.readAllStandardOutput()).simplified();
    };
    // The second pass writes into the folder that the first one filled. The same two names must be
    // there afterwards, and no further ones.
    for (const bool withSingleFile : { false, true }) {
        QStringList arguments { QStringLiteral("--pdf-folder"), QStringLiteral("каждому"),
            at(QStringLiteral("good")), at(QStringLiteral("mixed")) };
        if (withSingleFile)
            arguments << QStringLiteral("--pdf") << QStringLiteral("all.pdf");
        const ToolRun r = run(arguments);
        ASSERT_EQ(r.exitCode, 1) << utf8(r.err);
        // In the first pass this file must be absent, which shows that --pdf-folder alone makes no
        // report of everyone.
        EXPECT_EQ(QFile::exists(at(QStringLiteral("all.pdf"))), withSingleFile);
        const QDir folder(at(QStringLiteral("каждому")));
        // The initials end in a dot and the extension brings its own, hence the two dots in the
        // names.
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name),
            QStringList({ QStringLiteral("Иванов И.И..pdf"), QStringLiteral("Петров П.П..pdf") }));
        const QString ivanov = words(folder.filePath(QStringLiteral("Иванов И.И..pdf")));
        const QString petrov = words(folder.filePath(QStringLiteral("Петров П.П..pdf")));
        // Each report is tested both ways: it has the person's own job and does not have the other
        // person's name.
        EXPECT_TRUE(ivanov.contains(QStringLiteral("Мастер"))) << utf8(ivanov.left(300));
        EXPECT_FALSE(ivanov.contains(QStringLiteral("Петров")));
        EXPECT_TRUE(petrov.contains(QStringLiteral("Технолог"))) << utf8(petrov.left(300));
        EXPECT_FALSE(petrov.contains(QStringLiteral("Иванов")));
    }
}

// A record by a named assessor; the fixture's records all have the same one.
bool writeByAssessor(const QString &path, int form, const char *subject, const char *assessor)
{
    // Starts from the fixture's session and changes just the assessor. Gives false when the record
    // cannot be encoded or written; the reason is dropped, so a failed test shows only the call.
    session::AssessmentSession s = sessionOf({ form, subject, "Мастер", scores(8) });
    s.assessorName = QString::fromUtf8(assessor);
    QString error;
    const std::optional<QByteArray> letters = records::recordLetters(s, DefaultKey, &error);
    return letters && writeBytes(path, *letters);
}

TEST_F(ReportTool, TeamTableHasEveryPersonAndTheTeamRow)
{
    const ToolRun r
        = run({ QStringLiteral("--team-csv"), QStringLiteral("t.csv"), at(QStringLiteral("good")) });
    ASSERT_EQ(r.exitCode, 0) << utf8(r.err);
    const QByteArray bytes = readAll(at(QStringLiteral("t.csv")));
    ASSERT_TRUE(bytes.startsWith(Bom));
    QString error;
    const std::vector<QStringList> table = parseCsv(bytes.mid(Bom.size()), &error);
    ASSERT_TRUE(error.isEmpty()) << utf8(error);
    // The heading, one row for each of the two people, the row of the team and the row with the
    // number of people counted.
    ASSERT_EQ(table.size(), 1u + 2 + 2);
    // Иванов: the manager's 5 and three subordinates' 7; Петров: nobody shown.
    EXPECT_EQ(table[1].mid(0, 4),
        QStringList({ QStringLiteral("Иванов И.И."), QStringLiteral("Мастер"), QStringLiteral("7"),
            QStringLiteral("6.5") }));
    // Петров has one record, his own, so the cell of the mean is empty and not zero.
    EXPECT_EQ(table[2].mid(0, 4),
        QStringList(
            { QStringLiteral("Петров П.П."), QStringLiteral("Технолог"), QStringLiteral("1"), QString() }));
    // The records add up to 7 + 1 = 8. The team's mean is that of the shown means, and as Петров
    // has none it equals the 6.5 of Иванов.
    EXPECT_EQ(table[3].mid(0, 4),
        QStringList(
            { QStringLiteral("Все оцениваемые"), QString(), QStringLiteral("8"), QStringLiteral("6.5") }));
    // One person stands behind the team's mean in this column.
    EXPECT_EQ(table[4][3], QStringLiteral("1"));
}

TEST_F(ReportTool, ProgressAgainstAPlanWithABadRow)
{
    using namespace session;
    // The colleague Чернов and the whole assessment of Зуев are not in the plan, and Серов, who is
    // planned, has sent no record.
    ASSERT_TRUE(writeByAssessor(at(QStringLiteral("round/1.cry")), ByColleague, "Орлов О.О.", "Белов Б.Б."));
    ASSERT_TRUE(writeByAssessor(at(QStringLiteral("round/2.cry")), ByColleague, "Орлов О.О.", "Чернов Ч.Ч."));
    ASSERT_TRUE(writeByAssessor(at(QStringLiteral("round/3.cry")), ByManager, "Зуев З.З.", "Орлов О.О."));
    ASSERT_TRUE(writeBytes(at(QStringLiteral("plan.csv")),
        "\xEF\xBB\xBFОцениваемый,Должность,Форма,Оценивающий\r\n"
        "Орлов О.О.,Мастер,Оценка коллеги,белов б.б.\r\n"
        "Орлов О.О.,Мастер,Оценка соседа,Серов С.С.\r\n"
        "Орлов О.О.,Мастер,Оценка коллеги,Серов С.С.\r\n"));
    const ToolRun r = run({ QStringLiteral("--plan"), QStringLiteral("plan.csv"),
        QStringLiteral("--progress-csv"), QStringLiteral("p.csv"), at(QStringLiteral("round")) });
    // The bad row is reported with its number and raises the status to 1, while the other rows are
    // used and the table is written.
    EXPECT_EQ(r.exitCode, 1) << utf8(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("plan.csv, строка 3: форма «Оценка соседа»"))) << utf8(r.err);
    QString error;
    const std::vector<QStringList> table
        = parseCsv(readAll(at(QStringLiteral("p.csv"))).mid(Bom.size()), &error);
    ASSERT_TRUE(error.isEmpty()) << utf8(error);
    ASSERT_EQ(table.size(), 1u + 2);
    // Two colleagues are planned, Белов and Серов, and two records came, from Белов and Чернов.
    // The numbers are equal, but Серов is named as outstanding and Чернов as not planned.
    EXPECT_EQ(table[1],
        QStringList({ QStringLiteral("Орлов О.О."), QStringLiteral("Коллеги"), QStringLiteral("2"),
            QStringLiteral("2"), QStringLiteral("Серов С.С."), QStringLiteral("Чернов Ч.Ч."),
            QStringLiteral("да") }));
    // Nothing was planned for Зуев, yet the record that came gives him a row with 0 planned and 1
    // received.
    EXPECT_EQ(table[2],
        QStringList({ QStringLiteral("Зуев З.З."), QStringLiteral("Руководитель"), QStringLiteral("0"),
            QStringLiteral("1"), QString(), QStringLiteral("Орлов О.О."), QString() }));

    // Without the plan the progress has nothing to go by; a plan that cannot be read stops the run.
    ToolRun usage
        = run({ QStringLiteral("--progress-csv"), QStringLiteral("q.csv"), at(QStringLiteral("round")) });
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.err.contains(QStringLiteral("--plan"))) << utf8(usage.err);
    // Here the option is given but its file does not exist. The error must name that file, and
    // after both runs there is still no q.csv.
    usage = run({ QStringLiteral("--plan"), QStringLiteral("none.csv"), QStringLiteral("--progress-csv"),
        QStringLiteral("q.csv"), at(QStringLiteral("round")) });
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.err.contains(QStringLiteral("none.csv"))) << utf8(usage.err);
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("q.csv"))));
}

// A record of the subject by a named assessor, all competencies rated alike.
bool writeRated(
    const QString &path, int form, const char *subject, const char *job, const char *assessor, int score)
{
    // Like writeByAssessor, but with a free choice of job and rating.
    session::AssessmentSession s = sessionOf({ form, subject, job, scores(score) });
    // A form without an assessor ignores the argument, so self-assessments can pass an empty
    // string.
    if (session::hasAssessor(form))
        s.assessorName = QString::fromUtf8(assessor);
    QString error;
    const std::optional<QByteArray> letters = records::recordLetters(s, DefaultKey, &error);
    return letters && writeBytes(path, *letters);
}

// Adds two rounds to the records of the fixture: before/ as the earlier one and now/ as the
// current one. Across them the same manager, a changed set of subordinates and people present in
// one round alone are covered.
class ReportToolRounds : public ReportTool
{
protected:
    void SetUp() override
    {
        // The base setup must come first, as it checks the directory and makes the settings
        // folder.
        ReportTool::SetUp();
        using namespace session;
        // Иванов: the same manager, 3 up; one subordinate of three replaced,
        // 3 up. Сидоров only before, Петров only now.
        ASSERT_TRUE(
            writeRated(at(QStringLiteral("before/1.cry")), SelfAssessment, "Иванов И.И.", "Мастер", "", 9));
        ASSERT_TRUE(writeRated(
            at(QStringLiteral("before/2.cry")), ByManager, "Иванов И.И.", "Мастер", "Начальник", 5));
        ASSERT_TRUE(
            writeRated(at(QStringLiteral("before/3.cry")), BySubordinate, "Иванов И.И.", "Мастер", "А", 4));
        ASSERT_TRUE(
            writeRated(at(QStringLiteral("before/4.cry")), BySubordinate, "Иванов И.И.", "Мастер", "Б", 4));
        // This record lies in a subfolder, so the earlier round is complete only if it is searched
        // in depth like the current one.
        ASSERT_TRUE(writeRated(
            at(QStringLiteral("before/old/5.cry")), BySubordinate, "Иванов И.И.", "Мастер", "В", 4));
        // He has no record in now/, so he must be reported as absent from the current round.
        ASSERT_TRUE(writeRated(
            at(QStringLiteral("before/6.cry")), ByManager, "Сидоров С.С.", "Кладовщик", "Начальник", 6));
        // Because of this file the comparisons with before/ that succeed end with status 1 and not
        // 0.
        ASSERT_TRUE(writeBytes(at(QStringLiteral("before/broken.cry")), "not a record"));
        ASSERT_TRUE(
            writeRated(at(QStringLiteral("now/1.cry")), SelfAssessment, "Иванов И.И.", "Мастер", "", 9));
        // Both the person and the manager are spelled differently from the earlier round. They
        // must still be taken as the same people, or there would be no change to show and the
        // manager would count as replaced.
        ASSERT_TRUE(
            writeRated(at(QStringLiteral("now/2.cry")), ByManager, "иванов и. и.", "Мастер", "начальник", 8));
        ASSERT_TRUE(
            writeRated(at(QStringLiteral("now/3.cry")), BySubordinate, "Иванов И.И.", "Мастер", "А", 7));
        ASSERT_TRUE(
            writeRated(at(QStringLiteral("now/4.cry")), BySubordinate, "Иванов И.И.", "Мастер", "Б", 7));
        // Г stands in the place of В. Three subordinates rated in both rounds, so the number of
        // raters alone does not show the change.
        ASSERT_TRUE(
            writeRated(at(QStringLiteral("now/5.cry")), BySubordinate, "Иванов И.И.", "Мастер", "Г", 7));
        ASSERT_TRUE(
            writeRated(at(QStringLiteral("now/6.cry")), SelfAssessment, "Петров П.П.", "Технолог", "", 7));
    }

    // Returns the text of a PDF as single words with one blank between them, so that phrases are
    // found across line breaks. Failures are recorded with EXPECT, since the function returns a
    // value.
    QString pdfWords(const QString &path) const
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        EXPECT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is needed";
        QProcess text;
        text.start(pdftotext, { QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-") });
        EXPECT_TRUE(text.waitForFinished(60000));
        return QString::fromUtf8(text.readAllStandardOutput()).simplified();
    }
};

TEST_F(ReportToolRounds, ChangesTableAndThePeopleOfOneRound)
{
    const ToolRun r = run({ QStringLiteral("--changes-csv"), QStringLiteral("c.csv"),
        QStringLiteral("--previous"), at(QStringLiteral("before")), at(QStringLiteral("now")) });
    // The earlier round's unreadable file counts as the current ones do.
    ASSERT_EQ(r.exitCode, 1) << utf8(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("прошлая оценка: ")
        + QDir::toNativeSeparators(at(QStringLiteral("before/broken.cry")))))
        << utf8(r.err);
    // Whoever is in one round alone is named on standard error together with the job.
    EXPECT_TRUE(r.err.contains(QStringLiteral("нет в прошлой оценке: Петров П.П., Технолог"))) << utf8(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("нет в этой оценке: Сидоров С.С., Кладовщик"))) << utf8(r.err);

    const QByteArray bytes = readAll(at(QStringLiteral("c.csv")));
    ASSERT_TRUE(bytes.startsWith(Bom));
    QString error;
    const std::vector<QStringList> table = parseCsv(bytes.mid(Bom.size()), &error);
    ASSERT_TRUE(error.isEmpty()) << utf8(error);
    // The rows are the four groups of Иванов times the competencies. The two people without a
    // counterpart in the other round get none.
    ASSERT_EQ(table.size(), std::size_t(1 + 4 * model::CompetencyCount));
    EXPECT_EQ(table[0].value(10), QStringLiteral("Оценивающие сменились"));
    // Gives the first row of a group from column 5 on: count and mean before, count and mean now,
    // the change, and whether the raters changed. A group that is not there gives an empty list,
    // which fails the comparison.
    const auto first = [&](const char *group) {
        for (const QStringList &row : table) {
            if (row.value(2) == QString::fromUtf8(group))
                return row.mid(5);
        }
        return QStringList();
    };
    // A self-assessment has no other assessor who could change, so the last cell stays empty.
    EXPECT_EQ(first("Самооценка"),
        QStringList({ QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("1"), QStringLiteral("9"),
            QStringLiteral("0"), QString() }));
    // The manager went from 5 to 8. Another spelling of the name is no other person, hence "нет".
    EXPECT_EQ(first("Руководитель"),
        QStringList({ QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("8"),
            QStringLiteral("3"), QStringLiteral("нет") }));
    // From 4 to 7 with one of three replaced: "да" warns that the change may come from other
    // raters.
    EXPECT_EQ(first("Подчиненные"),
        QStringList({ QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("7"),
            QStringLiteral("3"), QStringLiteral("да") }));
    // Before, (5 + 3 * 4) / 4 = 4.25; now, (8 + 3 * 7) / 4 = 7.25. The change is 3, and one
    // replaced subordinate is enough for "да" in this group too.
    EXPECT_EQ(first("Все оценивающие"),
        QStringList({ QStringLiteral("4"), QStringLiteral("4.25"), QStringLiteral("4"),
            QStringLiteral("7.25"), QStringLiteral("3"), QStringLiteral("да") }));

    // Both ways a usage mistake: the table without an earlier round.
    const ToolRun usage
        = run({ QStringLiteral("--changes-csv"), QStringLiteral("d.csv"), at(QStringLiteral("now")) });
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.err.contains(QStringLiteral("--previous"))) << utf8(usage.err);
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("d.csv"))));
    // The sites' figures hold no assessors to compare.
    const ToolRun merged
        = run({ QStringLiteral("--merge"), QStringLiteral("--summary-csv"), QStringLiteral("m.csv"),
            QStringLiteral("--previous"), at(QStringLiteral("before")), at(QStringLiteral("c.csv")) });
    // The two options exclude each other, so the run ends as a usage mistake and writes no table.
    EXPECT_EQ(merged.exitCode, 2);
    EXPECT_TRUE(merged.err.contains(QStringLiteral("--previous нельзя с --merge"))) << utf8(merged.err);
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("m.csv"))));
}

// The table of records must hold the current round alone. It is made once without and once with an
// earlier round and compared byte for byte.
TEST_F(ReportToolRounds, TheCurrentRecordsTableIsTheSameWithAComparison)
{
    const ToolRun alone
        = run({ QStringLiteral("--records-csv"), QStringLiteral("alone.csv"), at(QStringLiteral("now")) });
    ASSERT_EQ(alone.exitCode, 0) << utf8(alone.err);
    const ToolRun compared = run({ QStringLiteral("--records-csv"), QStringLiteral("compared.csv"),
        QStringLiteral("--changes-csv"), QStringLiteral("c.csv"), QStringLiteral("--previous"),
        at(QStringLiteral("before")), at(QStringLiteral("now")) });
    // The status differs from the first run because of the broken file in before/, not because of
    // a current record.
    ASSERT_EQ(compared.exitCode, 1) << utf8(compared.err);
    EXPECT_EQ(readAll(at(QStringLiteral("compared.csv"))), readAll(at(QStringLiteral("alone.csv"))));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("c.csv"))));
}

TEST_F(ReportToolRounds, ChangeThresholdOfTheSettings)
{
    // The largest change between the rounds is 3, so a threshold of 4 leaves nothing to mark.
    ASSERT_TRUE(
        writeBytes(at(QStringLiteral("config/KORVEL/korvel360.ini")), "[summary]\nchangeThreshold=4\n"));
    const ToolRun r = run({ QStringLiteral("--pdf"), QStringLiteral("r.pdf"), QStringLiteral("--previous"),
        at(QStringLiteral("before")), at(QStringLiteral("now")) });
    ASSERT_EQ(r.exitCode, 1) << utf8(r.err);
    const QString words = pdfWords(at(QStringLiteral("r.pdf")));
    // The report must state the threshold in use and say outright that nothing was marked, instead
    // of leaving the place empty.
    EXPECT_TRUE(words.contains(QStringLiteral("отмечено изменение от 4 позиций"))) << utf8(words);
    EXPECT_TRUE(words.contains(QStringLiteral("Отмеченных изменений нет."))) << utf8(words);
    EXPECT_FALSE(words.contains(QStringLiteral("Выросло"))) << utf8(words);
}

TEST_F(ReportToolRounds, EarlierRecordsAreNoOutputs)
{
    // The name does not exist yet, but a file there would be read as an earlier record in the next
    // comparison. Folders given with --previous are guarded like the current ones.
    const ToolRun r = run({ QStringLiteral("--summary-csv"), at(QStringLiteral("before/new.cry")),
        QStringLiteral("--previous"), at(QStringLiteral("before")), at(QStringLiteral("now")) });
    EXPECT_EQ(r.exitCode, 2) << utf8(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("не записан: это запись .cry"))) << utf8(r.err);
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("before/new.cry"))));
    // One of the two earlier folders is fine and the other is a file. The error must name the
    // file, and the good folder does not save the run.
    const ToolRun notAFolder = run({ QStringLiteral("--previous"), at(QStringLiteral("before/1.cry")),
        QStringLiteral("--previous"), at(QStringLiteral("before")), at(QStringLiteral("now")) });
    EXPECT_EQ(notAFolder.exitCode, 2);
    EXPECT_TRUE(notAFolder.err.contains(QStringLiteral("1.cry не является папкой"))) << utf8(notAFolder.err);
}

TEST_F(ReportToolRounds, ReportAndPictureShowTheEarlierRound)
{
    const ToolRun r = run({ QStringLiteral("--pdf"), QStringLiteral("r.pdf"), QStringLiteral("--previous"),
        at(QStringLiteral("before")), at(QStringLiteral("now")) });
    ASSERT_EQ(r.exitCode, 1) << utf8(r.err);
    const QString words = pdfWords(at(QStringLiteral("r.pdf")));
    // The report writes numbers with a decimal comma, unlike the tables. The list also has the
    // people who are in one round alone.
    for (const char *text : { "Изменения с прошлой оценки", "Все оценивающие (ранее)", "Выросло: 1.",
             "Руководитель, было 5,0, стало 8,0, изменение +3,0", "другие оцен.", "те же оцен.",
             "Оцениваемого нет в прошлой оценке", "нет в этой оценке Сидоров С.С., Кладовщик" })
        EXPECT_TRUE(words.contains(QString::fromUtf8(text))) << text << "\n" << utf8(words);
    // No change is no rise: the threshold is the settings' 2.
    EXPECT_TRUE(words.contains(QStringLiteral("отмечено изменение от 2 позиций"))) << utf8(words);
    // The self-assessment stayed at 9 in both rounds, so it must not be listed among the rises.
    EXPECT_FALSE(words.contains(QStringLiteral("Выросло: 1. Широта зрения — Самооценка"))) << utf8(words);

    // A report without an earlier round must not mention one anywhere.
    const ToolRun alone
        = run({ QStringLiteral("--pdf"), QStringLiteral("a.pdf"), at(QStringLiteral("now")) });
    ASSERT_EQ(alone.exitCode, 0) << utf8(alone.err);
    EXPECT_FALSE(pdfWords(at(QStringLiteral("a.pdf"))).contains(QStringLiteral("прошлой")));

    const ToolRun picture = run({ QStringLiteral("--png"), QStringLiteral("p.png"),
        QStringLiteral("--subject"), QStringLiteral("Иванов И.И."), QStringLiteral("--previous"),
        at(QStringLiteral("before")), at(QStringLiteral("now")) });
    ASSERT_EQ(picture.exitCode, 1) << utf8(picture.err);
    const ToolRun plain = run({ QStringLiteral("--png"), QStringLiteral("q.png"), QStringLiteral("--subject"),
        QStringLiteral("Иванов И.И."), at(QStringLiteral("now")) });
    ASSERT_EQ(plain.exitCode, 0) << utf8(plain.err);
    QImage withEarlier(at(QStringLiteral("p.png")));
    QImage without(at(QStringLiteral("q.png")));
    ASSERT_FALSE(withEarlier.isNull());
    // Equal sizes make the two counts of pixels comparable.
    ASSERT_EQ(withEarlier.size(), without.size());
    // Grey pixels of the earlier line appear only with the earlier round.
    const auto greys = [](const QImage &image) {
        // Counts the pixels of exactly the grey 128, 128, 128; the comparison adds 1 or 0 for
        // each.
        qsizetype n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() == 128 && c.green() == 128 && c.blue() == 128;
            }
        }
        return n;
    };
    // Some pixels of this grey may be in both pictures, for example at the edges of letters. The
    // margin of 100 asks for clearly more than a chance difference.
    EXPECT_GT(greys(withEarlier), greys(without) + 100);
}

} // namespace

namespace {

// The workbook read back by openpyxl against the tables of the same run.
ToolRun checkWorkbook(const QString &folder, const QStringList &arguments)
{
    // Runs the Python checker in the folder of the outputs, so the arguments can be plain file
    // names. As with run(), -1 means that it crashed or did not end in time. The interpreter and
    // the script are set by macros of the build.
    QProcess python;
    python.setWorkingDirectory(folder);
    python.start(QStringLiteral(KORVEL_PYTHON3),
        QStringList { QStringLiteral(KORVEL_WORKBOOK_CHECK), QStringLiteral("check") } + arguments);
    ToolRun r;
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = python.exitCode();
    r.out = QString::fromUtf8(python.readAllStandardOutput());
    r.err = QString::fromUtf8(python.readAllStandardError());
    return r;
}

} // namespace

// Every sheet as its table, everyone's or one person's with the chart, the
// copies of a subfolder marked as repeats.
TEST_F(ReportTool, WorkbookHoldsTheTablesOfTheRun)
{
    const QDir good(at(QStringLiteral("good")));
    ASSERT_TRUE(QDir().mkpath(good.filePath(QStringLiteral("backup"))));
    // A copy of the self-assessment of Иванов, so that the workbook and the tables have a repeat
    // to show.
    ASSERT_TRUE(QFile::copy(
        good.filePath(QStringLiteral("ivanov/0.cry")), good.filePath(QStringLiteral("backup/0.cry"))));
    // The workbook and the three tables come from one run, so any difference between them lies in
    // the writing and not in the records.
    const QStringList tables { QStringLiteral("--summary-csv"), QStringLiteral("s.csv"),
        QStringLiteral("--records-csv"), QStringLiteral("r.csv"), QStringLiteral("--team-csv"),
        QStringLiteral("t.csv"), QStringLiteral("--xlsx"), QStringLiteral("book.xlsx") };
    // The arguments that choose the person, and the name whose chart is expected; an empty name
    // means that no chart person is passed to the checker.
    struct Case
    {
        const char *name;
        QStringList subject;
        QString chartPerson;
    };
    // The second case gives the name in another spelling, while the chart is expected under the
    // one from the records. The third person has no ratings by others.
    const Case cases[] = {
        { "everyone", {}, {} },
        { "one person", { QStringLiteral("--subject"), QStringLiteral("иванов  и.и.") },
            QStringLiteral("Иванов И.И.") },
        { "one without forms of others", { QStringLiteral("--subject"), QStringLiteral("Петров П.П.") },
            QStringLiteral("Петров П.П.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes the same four files again, so the check that follows reads the outputs
        // of its own run.
        const ToolRun r = run(c.subject + tables + QStringList { good.path() });
        ASSERT_EQ(r.exitCode, 0) << utf8(r.err);
        QStringList check { QStringLiteral("book.xlsx"), QStringLiteral("s.csv"), QStringLiteral("r.csv"),
            QStringLiteral("t.csv") };
        if (!c.chartPerson.isEmpty())
            check << c.chartPerson;
        const ToolRun checked = checkWorkbook(dir.path(), check);
        EXPECT_EQ(checked.exitCode, 0) << utf8(checked.out) << utf8(checked.err);
    }
    // r.csv is now from the last case. Петров has no repeated record there, yet the heading keeps
    // all 24 columns.
    const std::vector<QStringList> records
        = parseCsv(readAll(at(QStringLiteral("r.csv"))).mid(Bom.size()), nullptr);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].size(), 24);
}

// The checker itself: a workbook that differs from its tables is found out.
TEST_F(ReportTool, WorkbookCheckFindsACellThatDiffers)
{
    const ToolRun r
        = run({ QStringLiteral("--summary-csv"), QStringLiteral("s.csv"), QStringLiteral("--records-csv"),
            QStringLiteral("r.csv"), QStringLiteral("--team-csv"), QStringLiteral("t.csv"),
            QStringLiteral("--xlsx"), QStringLiteral("book.xlsx"), at(QStringLiteral("good")) });
    ASSERT_EQ(r.exitCode, 0) << utf8(r.err);
    QByteArray summary = readAll(at(QStringLiteral("s.csv")));
    // 6.5 is the mean of all raters of Иванов. The changed value is a valid number too, so the
    // checker has to compare values and not just the form of the table.
    summary.replace("6.5", "6.25");
    ASSERT_TRUE(writeBytes(at(QStringLiteral("s.csv")), summary));
    const ToolRun checked = checkWorkbook(dir.path(),
        { QStringLiteral("book.xlsx"), QStringLiteral("s.csv"), QStringLiteral("r.csv"),
            QStringLiteral("t.csv") });
    // Status 1 and the changed value in the output show that the checker found this very
    // difference and did not just fail to run.
    EXPECT_EQ(checked.exitCode, 1) << utf8(checked.out) << utf8(checked.err);
    EXPECT_TRUE(checked.out.contains(QStringLiteral("the table has 6.25"))) << utf8(checked.out);
}

TEST_F(ReportTool, WorkbookWriteFailureLeavesTheOldFile)
{
    ASSERT_TRUE(writeBytes(at(QStringLiteral("book.xlsx")), "old"));
    // 8 blocks of 512 bytes: less than the workbook.
    const ToolRun r
        = run({ QStringLiteral("--xlsx"), QStringLiteral("book.xlsx"), at(QStringLiteral("good")) },
            QStringLiteral("ulimit -f 8"));
    // As with the tables, the tool must outlive the limit and report the failure itself, naming
    // the file as it was given.
    EXPECT_EQ(r.exitCode, 2) << utf8(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Не удалось записать файл book.xlsx: "))) << utf8(r.err);
    EXPECT_EQ(readAll(at(QStringLiteral("book.xlsx"))), QByteArray("old"));
    // The old workbook is the one match, so the failed write left nothing beside it.
    EXPECT_EQ(
        QDir(dir.path()).entryList({ QStringLiteral("book.xlsx*") }, QDir::Files | QDir::Hidden).size(), 1);
}
