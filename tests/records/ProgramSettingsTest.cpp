// The program's settings: defaults and the optional INI file.

#include "records/ProgramSettings.h"
#include "model/Windows1251.h"

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace korvel::records;

namespace {

std::string utf8(const QString &s)
{
    return s.toStdString();
}

const QByteArray DefaultKeyBytes("\x68\x36\x70\x31\x78\x39\x72\xe6\x35\xed\xfe\x75\x3b\x38\x35\x31", 16);

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Writes the given bytes to one fixed file name and returns its path. A second call in the
    // same test replaces the first content. The file is closed when the function returns, so the
    // bytes are on disk before the caller loads them. It uses EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    QString ini(const QByteArray &utf8Content)
    {
        const QString p = dir.filePath(QStringLiteral("korvel360.ini"));
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(utf8Content);
        return p;
    }

    QTemporaryDir dir;
};

// Compares with the built-in defaults, except for the two folders, which are expected to be empty.
// Empty means that no folder is set, and the choice between the program's and the user's folder
// remains open.
void expectDefaults(const ProgramSettings &s)
{
    const ProgramSettings d = defaultProgramSettings();
    EXPECT_EQ(s.recordKey, d.recordKey);
    EXPECT_EQ(s.viewerAccessCode, d.viewerAccessCode);
    EXPECT_EQ(s.chartFooterText, d.chartFooterText);
    EXPECT_EQ(s.recordFolder, QString());
    EXPECT_EQ(s.pictureFolder, QString());
    EXPECT_EQ(s.summaryMinimumRaters, d.summaryMinimumRaters);
    EXPECT_EQ(s.summaryGapThreshold, d.summaryGapThreshold);
    EXPECT_EQ(s.summaryChangeThreshold, d.summaryChangeThreshold);
}

} // namespace

TEST(ProgramSettingsDefaults, AreTheBuiltInOnes)
{
    const ProgramSettings d = defaultProgramSettings();
    EXPECT_EQ(d.recordKey, DefaultKeyBytes);
    EXPECT_EQ(d.recordKey.size(), 16);
    // Ties the byte constant to readable text through the encoder, so the two ways of stating the
    // key cannot drift apart.
    EXPECT_EQ(d.recordKey, *korvel::model::encodeWindows1251(u"h6p1x9rж5нюu;851"));
    EXPECT_EQ(d.viewerAccessCode, QStringLiteral("vexa"));
    EXPECT_FALSE(d.chartFooterText.isEmpty());
    // The default must meet the rules that a footer from the file has to meet: characters that
    // Windows-1251 can hold, and a single line.
    EXPECT_TRUE(korvel::model::isWindows1251Encodable(d.chartFooterText));
    EXPECT_FALSE(d.chartFooterText.contains(u'\n'));
    // The tables further down expect 3, 4 and 2 wherever a value is missing or refused, so
    // changing a default means changing those rows as well.
    EXPECT_EQ(d.summaryMinimumRaters, 3);
    EXPECT_EQ(d.summaryGapThreshold, 4);
    EXPECT_EQ(d.summaryChangeThreshold, 2);
}

TEST(ProgramSettingsPath, IsUnderTheGenericConfigLocation)
{
    // Qt's generic location does not contain the name of the running application, so the test
    // program and the real program arrive at the same path.
    const QString p = programSettingsFilePath();
    EXPECT_EQ(p,
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/KORVEL/korvel360.ini"));
    // CTest points XDG_CONFIG_HOME into the build tree; the default-path
    // overload then finds no file and gives the defaults.
    if (!qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME") && !QFile::exists(p))
        expectDefaults(loadProgramSettings());
}

TEST_F(SettingsTest, MissingFileGivesDefaultsWithoutProblem)
{
    // Starts with old text to show that a load without trouble empties the string. A caller can
    // reuse one variable and trust isEmpty() afterwards.
    QString problem = QStringLiteral("stale");
    expectDefaults(loadProgramSettings(dir.filePath(QStringLiteral("none.ini")), &problem));
    EXPECT_TRUE(problem.isEmpty());
    // An empty path is treated like a missing file: defaults, and nothing to report.
    expectDefaults(loadProgramSettings(QString(), &problem));
    EXPECT_TRUE(problem.isEmpty());
}

TEST_F(SettingsTest, EmptyFileAndMissingKeysGiveDefaults)
{
    QString problem;
    expectDefaults(loadProgramSettings(ini(""), &problem));
    EXPECT_TRUE(problem.isEmpty());
    // Unknown keys and sections are passed over without a report. The "key" under [elsewhere] must
    // not be taken for the one under [records], because a setting is its section and name
    // together.
    expectDefaults(
        loadProgramSettings(ini("[records]\nother=1\n[viewer]\n[elsewhere]\nkey=abc\n"), &problem));
    EXPECT_TRUE(problem.isEmpty()) << utf8(problem);
}

TEST_F(SettingsTest, OverrideOfTheKey)
{
    QString problem;
    const ProgramSettings s = loadProgramSettings(ini("[records]\nkey=ключ-2027\n"), &problem);
    EXPECT_TRUE(problem.isEmpty()) << utf8(problem);
    // The file is UTF-8, but the key is kept as Windows-1251 bytes. Here that makes 9 bytes; the
    // same text takes 13 in UTF-8, because each Cyrillic letter needs two there.
    EXPECT_EQ(s.recordKey, *korvel::model::encodeWindows1251(u"ключ-2027"));
    EXPECT_EQ(s.viewerAccessCode, QStringLiteral("vexa"));
    EXPECT_EQ(s.chartFooterText, defaultProgramSettings().chartFooterText);
}

TEST_F(SettingsTest, QuotedKeyWithSemicolon)
{
    QString problem;
    // Outside quotes a semicolon starts a comment in an INI file. The quotes keep it and the
    // characters after it in the key.
    const ProgramSettings s = loadProgramSettings(ini("[records]\nkey=\"h6p1x9rж5нюu;851\"\n"), &problem);
    EXPECT_TRUE(problem.isEmpty()) << utf8(problem);
    EXPECT_EQ(s.recordKey, DefaultKeyBytes);
}

TEST_F(SettingsTest, OverrideOfTheAccessCode)
{
    QString problem;
    const ProgramSettings s = loadProgramSettings(ini("[viewer]\naccessCode=qwerty\n"), &problem);
    EXPECT_TRUE(problem.isEmpty()) << utf8(problem);
    EXPECT_EQ(s.viewerAccessCode, QStringLiteral("qwerty"));
    EXPECT_EQ(s.recordKey, DefaultKeyBytes);
}

TEST_F(SettingsTest, OverrideOfTheFooter)
{
    QString problem;
    ProgramSettings s = loadProgramSettings(ini("[chart]\nfooter=ООО «Ромашка», отдел кадров\n"), &problem);
    // An unquoted comma makes QSettings read a list: reported, default used.
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_EQ(s.chartFooterText, defaultProgramSettings().chartFooterText);

    // The same text in quotes is read as one string, comma included. The file is rewritten by
    // ini(), so nothing is left of the first attempt.
    s = loadProgramSettings(ini("[chart]\nfooter=\"ООО «Ромашка», отдел кадров\"\n"), &problem);
    EXPECT_TRUE(problem.isEmpty()) << utf8(problem);
    EXPECT_EQ(s.chartFooterText, QStringLiteral("ООО «Ромашка», отдел кадров"));

    // An empty footer is a valid choice and means no text. This differs from the record key, the
    // access code and the folders, where an empty value is refused.
    s = loadProgramSettings(ini("[chart]\nfooter=\n"), &problem);
    EXPECT_TRUE(problem.isEmpty()) << utf8(problem);
    EXPECT_EQ(s.chartFooterText, QString());
}

TEST_F(SettingsTest, AllThreeTogether)
{
    QString problem;
    const ProgramSettings s = loadProgramSettings(
        ini("; comment\n[records]\nkey=abc\n\n[viewer]\naccessCode=open\n[chart]\nfooter=Отдел оценки\n"),
        &problem);
    EXPECT_TRUE(problem.isEmpty()) << utf8(problem);
    EXPECT_EQ(s.recordKey, QByteArray("abc"));
    EXPECT_EQ(s.viewerAccessCode, QStringLiteral("open"));
    EXPECT_EQ(s.chartFooterText, QStringLiteral("Отдел оценки"));
}

// One refused value: the INI text, the fragment that must stay out of the message, and the section
// and key that the message must name. For empty values the fragment is the "name=" part of the
// line, as there is no value to look for.
struct BadSetting
{
    const char *name;
    QByteArray content; // UTF-8 INI text
    const char *secret; // part of the value that must never be shown
    const char *settingNamed;
};

// gtest prints the case by its name.
inline void PrintTo(const BadSetting &c, std::ostream *os)
{
    *os << c.name;
}

class BadSettingValue : public ::testing::TestWithParam<BadSetting>
{
};

TEST_P(BadSettingValue, FallsBackAndNamesTheSettingNotTheValue)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString p = dir.filePath(QStringLiteral("s.ini"));
    {
        // The inner block closes the file before it is loaded; without it the text could still sit
        // in the write buffer.
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(GetParam().content);
    }
    QString problem;
    const ProgramSettings s = loadProgramSettings(p, &problem);
    // Each case sets a single value, so after the fallback the settings as a whole must equal the
    // defaults.
    expectDefaults(s);
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_TRUE(problem.contains(QString::fromUtf8(GetParam().settingNamed))) << utf8(problem);
    // A message may end up on screen or in a log, so it must not repeat the refused value.
    EXPECT_FALSE(problem.contains(QString::fromUtf8(GetParam().secret))) << utf8(problem);
}

// A doubled backslash in these literals is a single one in the file. "\\t" is therefore the two
// characters \t there, which QSettings turns into a tab, and the tab is then refused as a control
// character. The fragment to look for is the part of the value that would survive such a change.
INSTANTIATE_TEST_SUITE_P(Table, BadSettingValue,
    ::testing::Values(BadSetting { "EmptyKey", "[records]\nkey=\n", "key=", "[records] key" },
        BadSetting { "KeyNotWindows1251", "[records]\nkey=секрет日本\n", "секрет", "[records] key" },
        BadSetting {
            "KeyWithControlCharacter", "[records]\nkey=\"секрет\\tдва\"\n", "секрет", "[records] key" },
        BadSetting { "KeyWithUnquotedSemicolon", "[records]\nkey=секрет;851\n", "секрет", "[records] key" },
        BadSetting { "KeyAsList", "[records]\nkey=секрет, два\n", "секрет", "[records] key" },
        BadSetting { "CodeWithCapital", "[viewer]\naccessCode=Tajna\n", "Tajna", "[viewer] accessCode" },
        BadSetting { "CodeWithDigit", "[viewer]\naccessCode=tajna7\n", "tajna", "[viewer] accessCode" },
        BadSetting { "CodeCyrillic", "[viewer]\naccessCode=тайна\n", "тайна", "[viewer] accessCode" },
        BadSetting { "CodeEmpty", "[viewer]\naccessCode=\n", "accessCode=", "[viewer] accessCode" },
        BadSetting { "CodeWithBlank", "[viewer]\naccessCode=\"taj na\"\n", "taj", "[viewer] accessCode" },
        BadSetting { "FooterNotWindows1251", "[chart]\nfooter=Подвал 日本\n", "Подвал", "[chart] footer" },
        BadSetting { "FooterTwoLines", "[chart]\nfooter=\"Подвал\\nвторая\"\n", "Подвал", "[chart] footer" },
        // What QSettings would change silently: a ';' after unquoted text, and
        // every backslash escape but \\ and \".
        BadSetting {
            "KeyPartlyQuotedWithSemicolon", "[records]\nkey=\"секрет\"два;851\n", "секрет", "[records] key" },
        BadSetting { "KeyWithUnknownEscape", "[records]\nkey=секрет\\qдва\n", "секрет", "[records] key" },
        BadSetting { "KeyWithHexEscape", "[records]\nkey=\"секрет\\x41\"\n", "секрет", "[records] key" },
        BadSetting { "KeyContinuedOnNextLine", "[records]\nkey=секрет\\\nдва\n", "секрет", "[records] key" },
        BadSetting { "FooterWithBackslash", "[chart]\nfooter=Отдел\\Цех\n", "Отдел", "[chart] footer" },
        BadSetting { "CodeAsByteArray", "[viewer]\naccessCode=@ByteArray(tajna)\n", "tajna",
            "[viewer] accessCode" },
        BadSetting { "FolderEmpty", "[folders]\nrecords=\n", "records=", "[folders] records" },
        BadSetting { "FolderRelative", "[folders]\nrecords=Записи/тайна\n", "тайна", "[folders] records" },
        BadSetting { "FolderWithControlCharacter", "[folders]\npictures=\"/tmp/тайна\\tдва\"\n", "тайна",
            "[folders] pictures" },
        BadSetting {
            "FolderIsAFile", "[folders]\npictures=/proc/self/status\n", "status", "[folders] pictures" },
        // Nobody, root neither, makes files in /proc.
        BadSetting { "FolderNotWritable", "[folders]\nrecords=/proc/тайна\n", "тайна", "[folders] records" },
        BadSetting {
            "MinimumRatersInWords", "[summary]\nminimumRaters=семь\n", "семь", "[summary] minimumRaters" },
        BadSetting {
            "GapThresholdTooLarge", "[summary]\ngapThreshold=12345\n", "12345", "[summary] gapThreshold" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsTest, FolderOverridesAreKeptAsFolderPaths)
{
    // A missing folder under one that can be written is fine: it is made at start.
    const QString records = dir.filePath(QStringLiteral("Записи"));
    // Has a doubled separator and a "." step on purpose: the path must come back as the plain
    // folder path with one separator at the end.
    const QString pictures = dir.path() + QStringLiteral("//Графики/./");
    QString problem;
    const ProgramSettings s = loadProgramSettings(
        ini("[folders]\nrecords=" + records.toUtf8() + "\npictures=\"" + pictures.toUtf8() + "\"\n"),
        &problem);
    EXPECT_TRUE(problem.isEmpty()) << utf8(problem);
    // The file gives the folder without a trailing separator and the loader adds it, since file
    // and folder names are joined directly to this string.
    EXPECT_EQ(s.recordFolder, records + u'/');
    EXPECT_EQ(s.pictureFolder, dir.filePath(QStringLiteral("Графики/")));
}

TEST_F(SettingsTest, WindowsEditorFileWithByteOrderMarkAndCrLf)
{
    QString problem;
    // The three bytes in front are the UTF-8 byte order mark. If they were taken as part of the
    // first line, the [records] header would not be recognised and the key below it would be lost.
    ProgramSettings s = loadProgramSettings(
        ini("\xef\xbb\xbf[records]\r\nkey=\"ключ;1\"\r\n[viewer]\r\naccessCode=abc\r\n"), &problem);
    EXPECT_TRUE(problem.isEmpty()) << utf8(problem);
    EXPECT_EQ(s.recordKey, *korvel::model::encodeWindows1251(u"ключ;1"));
    EXPECT_EQ(s.viewerAccessCode, QStringLiteral("abc"));

    // The unquoted ';' is found in the first section, after the mark, too.
    s = loadProgramSettings(ini("\xef\xbb\xbf[records]\r\nkey=ключ;1\r\n"), &problem);
    EXPECT_TRUE(problem.contains(QStringLiteral("[records] key"))) << utf8(problem);
    // Refusing the value means falling back to the whole default, not keeping the part before the
    // semicolon.
    EXPECT_EQ(s.recordKey, DefaultKeyBytes);
}

TEST_F(SettingsTest, EscapesThatKeepTheTextAndCommentsAfterQuotes)
{
    QString problem;
    ProgramSettings s = loadProgramSettings(
        ini("[records]\nkey=\"a\\\\b\\\"c;d\" ; the key\n[chart]\nfooter=\"Отдел\\\\Цех\";\n"), &problem);
    EXPECT_TRUE(problem.isEmpty()) << utf8(problem);
    // In the file the value reads "a\\b\"c;d" with its quotes. The two escapes become one
    // backslash and one quote mark, which leaves seven characters. The text after the closing
    // quote is a comment and does not make the value invalid.
    EXPECT_EQ(s.recordKey, QByteArray("a\\b\"c;d"));
    EXPECT_EQ(s.chartFooterText, QStringLiteral("Отдел\\Цех"));
}

TEST_F(SettingsTest, OneBadValueKeepsTheGoodOnes)
{
    QString problem;
    const ProgramSettings s = loadProgramSettings(
        ini("[records]\nkey=ok-key\n[viewer]\naccessCode=BAD\n[chart]\nfooter=Подвал\n"), &problem);
    // Settings are checked one by one: the bad access code falls back, while the key before it and
    // the footer after it are kept.
    EXPECT_EQ(s.recordKey, QByteArray("ok-key"));
    EXPECT_EQ(s.viewerAccessCode, QStringLiteral("vexa"));
    EXPECT_EQ(s.chartFooterText, QStringLiteral("Подвал"));
    EXPECT_TRUE(problem.contains(QStringLiteral("[viewer] accessCode")));
    EXPECT_FALSE(problem.contains(QStringLiteral("BAD")));
    // Accepted values stay out of the message as well, not just the refused one.
    EXPECT_FALSE(problem.contains(QStringLiteral("ok-key")));
}

TEST_F(SettingsTest, UnreadableFileGivesDefaultsAndAProblem)
{
    const QString p = dir.filePath(QStringLiteral("folder.ini"));
    // A folder with the file's name exists but cannot be read as a file. It must be reported,
    // unlike a missing file, which passes silently.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.ini")));
    QString problem;
    expectDefaults(loadProgramSettings(p, &problem));
    EXPECT_TRUE(problem.contains(QDir::toNativeSeparators(p))) << utf8(problem);
}

// Files that must not be read: each gives the defaults and says the file
// could not be read, naming the file and no value in it.
TEST_F(SettingsTest, FilesThatAreNoSettingsFileAreNotRead)
{
    const QString unreadableText = QStringLiteral("не удалось прочитать");
    // Both values differ from the defaults, and the access code would be accepted from an ordinary
    // file. If even part of such a file were used, expectDefaults() or the message check would
    // show it.
    const QByteArray secretLines = "[records]\nkey=abcSECRET;def\n[viewer]\naccessCode=secretcode\n";
    struct Case
    {
        const char *name;
        QString path;
    };
    std::vector<Case> cases;

    // Over 64 KiB, the unquoted ';' in the key would be cut silently.
    const QString big = ini(secretLines + "; " + QByteArray(64 * 1024, 'x') + "\n");
    cases.push_back({ "larger than 64 KiB", big });

    const QString sparse = dir.filePath(QStringLiteral("sparse.ini"));
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(secretLines), secretLines.size());
        // The cast comes before the shift because 2 << 30 is 2147483648, one more than a 32-bit
        // int can hold. The file takes hardly any disk space, but reading it whole would need 2
        // GiB of memory.
        ASSERT_TRUE(f.resize(qint64(2) << 30)); // 2 GiB, almost all a hole
    }
    cases.push_back({ "2 GiB sparse", sparse });

    const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
    // Opening a FIFO for reading normally waits until something opens it for writing. Nothing does
    // so here, so the loader has to notice the file type without such an open, or the test would
    // hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    cases.push_back({ "FIFO", fifo });

    for (const Case &c : cases) {
        // Adds the name of the case to failures inside the loop; the path alone would not say what
        // kind of file it was.
        SCOPED_TRACE(c.name);
        QString problem;
        QElapsedTimer timer;
        timer.start();
        const ProgramSettings s = loadProgramSettings(c.path, &problem);
        // Refusing a file must not depend on its size. One second is ample for a check of type and
        // length, but not for working through 2 GiB.
        EXPECT_LT(timer.elapsed(), 1000);
        expectDefaults(s);
        // Compares the complete message, so the three kinds of file are reported in the same words
        // and nothing from their content can slip in.
        EXPECT_EQ(utf8(problem),
            utf8(QStringLiteral("Файл настроек %1 не удалось прочитать; действуют настройки по умолчанию.")
                     .arg(QDir::toNativeSeparators(c.path))));
        EXPECT_TRUE(problem.contains(unreadableText));
        EXPECT_FALSE(
            problem.contains(QStringLiteral("SECRET")) || problem.contains(QStringLiteral("secret")));
    }

    // 64 KiB exactly is still read and checked.
    const QByteArray head = "[records]\nkey=\"quoted;key\"\n; ";
    QString problem;
    // The filler is sized so that head, filler and the final line feed add up to 65536 bytes: the
    // head's length, then 65536 less that length less 1, then 1. One byte more would be over the
    // limit. The quoted semicolon shows that the content is still checked and read correctly at
    // this size.
    const ProgramSettings s
        = loadProgramSettings(ini(head + QByteArray(64 * 1024 - head.size() - 1, 'x') + "\n"), &problem);
    EXPECT_TRUE(problem.isEmpty()) << utf8(problem);
    EXPECT_EQ(s.recordKey, QByteArray("quoted;key"));
}
// One row gives the INI text and the three numbers expected after loading. A setting that the text
// leaves out is expected at its default.
struct IntegerSettingCase
{
    const char *name;
    QByteArray content;
    int minimumRaters; // expected
    int gapThreshold;
    const char *problemNames; // the setting the problem names, or nullptr for none
    // Comes last and has a default, so rows about the other two settings can leave it out and
    // still check that the change threshold stays at 2.
    int changeThreshold = 2;
};

inline void PrintTo(const IntegerSettingCase &c, std::ostream *os)
{
    *os << c.name;
}

class SummarySettings : public ::testing::TestWithParam<IntegerSettingCase>
{
};

TEST_P(SummarySettings, AreWholeNumbersWithinTheirRange)
{
    const IntegerSettingCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString p = dir.filePath(QStringLiteral("s.ini"));
    {
        // Closed at the end of this block so that the content is complete on disk when the
        // settings are loaded.
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
    }
    QString problem;
    const ProgramSettings s = loadProgramSettings(p, &problem);
    // All three numbers are compared in each case, so a refused value that disturbs one of its
    // neighbours is noticed.
    EXPECT_EQ(s.summaryMinimumRaters, c.minimumRaters);
    EXPECT_EQ(s.summaryGapThreshold, c.gapThreshold);
    EXPECT_EQ(s.summaryChangeThreshold, c.changeThreshold);
    if (c.problemNames)
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problemNames))) << utf8(problem);
    else
        EXPECT_TRUE(problem.isEmpty()) << utf8(problem);
}

// The accepted ranges are 1 to 99 for the raters and 1 to 12 for both thresholds; the rows test
// both ends and the nearest values outside. Digits alone are allowed: "05" is read as 5, but "+5"
// is refused although 5 is in range, which is stricter than the syntax of scores in a record.
// OneBadOneGood expects 3 and 6: the bad number falls back to its default and the good one is
// kept.
INSTANTIATE_TEST_SUITE_P(Table, SummarySettings,
    ::testing::Values(
        IntegerSettingCase { "Lowest", "[summary]\nminimumRaters=1\ngapThreshold=1\n", 1, 1, nullptr },
        IntegerSettingCase { "Highest", "[summary]\nminimumRaters=99\ngapThreshold=12\n", 99, 12, nullptr },
        IntegerSettingCase { "QuotedAndLeadingZero", "[summary]\nminimumRaters=\"05\"\n", 5, 4, nullptr },
        IntegerSettingCase { "RatersZero", "[summary]\nminimumRaters=0\n", 3, 4, "[summary] minimumRaters" },
        IntegerSettingCase {
            "RatersAboveRange", "[summary]\nminimumRaters=100\n", 3, 4, "[summary] minimumRaters" },
        IntegerSettingCase { "GapZero", "[summary]\ngapThreshold=0\n", 3, 4, "[summary] gapThreshold" },
        IntegerSettingCase {
            "GapAboveRange", "[summary]\ngapThreshold=13\n", 3, 4, "[summary] gapThreshold" },
        IntegerSettingCase { "Signed", "[summary]\nminimumRaters=+5\n", 3, 4, "[summary] minimumRaters" },
        IntegerSettingCase { "Negative", "[summary]\ngapThreshold=-2\n", 3, 4, "[summary] gapThreshold" },
        IntegerSettingCase { "Fraction", "[summary]\ngapThreshold=2.5\n", 3, 4, "[summary] gapThreshold" },
        IntegerSettingCase { "Empty", "[summary]\nminimumRaters=\n", 3, 4, "[summary] minimumRaters" },
        IntegerSettingCase {
            "InnerBlank", "[summary]\nminimumRaters=\"1 0\"\n", 3, 4, "[summary] minimumRaters" },
        IntegerSettingCase { "OneBadOneGood", "[summary]\nminimumRaters=x\ngapThreshold=6\n", 3, 6,
            "[summary] minimumRaters" },
        IntegerSettingCase { "ChangeLowest", "[summary]\nchangeThreshold=1\n", 3, 4, nullptr, 1 },
        IntegerSettingCase { "ChangeHighest", "[summary]\nchangeThreshold=12\n", 3, 4, nullptr, 12 },
        IntegerSettingCase {
            "ChangeZero", "[summary]\nchangeThreshold=0\n", 3, 4, "[summary] changeThreshold", 2 },
        IntegerSettingCase {
            "ChangeAboveRange", "[summary]\nchangeThreshold=13\n", 3, 4, "[summary] changeThreshold", 2 }),
    [](const auto &info) { return std::string(info.param.name); });
