// Where records and pictures go: beside the executable, in the user's data
// folder, or where the settings say.

#include "Fixtures.h"

#include "records/ProgramFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ostream>

using namespace korvel::records;

namespace {

std::string utf8(const QString &s)
{
    return s.toStdString();
}

// Nobody, root neither, makes files in /proc: an installed program's folder
// as a user sees /usr/bin, also where the tests run as root.
const QString UnwritableFolder = QStringLiteral("/proc/");

// The leading :: in ::testing is needed. Fixtures.h declares korvel::records::testing, and with
// the using directive above a plain "testing" would be ambiguous.
class FoldersTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with paths under
    // a temporary folder that was not created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString &name) const { return dir.filePath(name); }
    // Ends in a separator because the expected paths are made by plain joining: "program/" and
    // "Данные/" give "program/Данные/".
    QString programFolder() const { return path(QStringLiteral("program/")); }
    QString userFolder() const { return path(QStringLiteral("user/")); }

    // mkpath also makes missing parents and succeeds if the folder exists. ASSERT in a helper
    // leaves just the helper, not the test that called it.
    void makeFolder(const QString &name) { ASSERT_TRUE(QDir().mkpath(path(name))); }
    void makeFile(const QString &name)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
};

// One row of the table: the first fields describe the surroundings, the last two say whether
// records and pictures are expected beside the program.
struct Place
{
    const char *name;
    bool programWritable; // the executable's folder
    const char *fileInTheWay; // a file under the program folder, or ""
    bool withUserFolder;
    bool recordsBeside;
    bool picturesBeside;
};

inline void PrintTo(const Place &c, std::ostream *os)
{
    *os << c.name;
}

// Adds the parameter through WithParamInterface because FoldersTest already derives from
// ::testing::Test. TestWithParam would bring in that base a second time.
class FolderChoice : public FoldersTest, public ::testing::WithParamInterface<Place>
{
};

} // namespace

TEST_P(FolderChoice, BesideTheProgramWhereItCanWriteElseTheUsersFolder)
{
    const Place &c = GetParam();
    makeFolder(QStringLiteral("program"));
    // Looks at the first character: for "" it is the terminating NUL, so no file is made.
    if (*c.fileInTheWay)
        makeFile(QStringLiteral("program/") + QString::fromUtf8(c.fileInTheWay));
    const QString program = c.programWritable ? programFolder() : UnwritableFolder;
    // An empty string stands for a system that offers no user folder. The program's folder is then
    // used even if it cannot be written.
    const QString user = c.withUserFolder ? userFolder() : QString();

    const ProgramFolders f = chooseProgramFolders(program, user, defaultProgramSettings());

    EXPECT_EQ(f.recordsBeside, c.recordsBeside);
    EXPECT_EQ(f.picturesBeside, c.picturesBeside);
    // For RecordFolderNameTakenByAFile this expects "user/Данные/", while the next line expects
    // "program/Результаты/": the two folders are chosen independently of each other.
    EXPECT_EQ(f.records, (c.recordsBeside ? program : user) + QStringLiteral("Данные/"));
    EXPECT_EQ(f.pictures, (c.picturesBeside ? program : user) + QStringLiteral("Результаты/"));
}

INSTANTIATE_TEST_SUITE_P(Table, FolderChoice,
    ::testing::Values(Place { "KioskCopy", true, "", true, true, true },
        Place { "InstalledProgram", false, "", true, false, false },
        Place { "NoUserFolderKeepsThemBeside", false, "", false, true, true },
        Place { "RecordFolderNameTakenByAFile", true, "Данные", true, false, true },
        Place { "PictureFolderNameTakenByAFile", true, "Результаты", true, true, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FoldersTest, ExistingWritableFoldersBesideAreUsed)
{
    makeFolder(QStringLiteral("program/Данные"));
    makeFolder(QStringLiteral("program/Результаты"));
    const ProgramFolders f = chooseProgramFolders(programFolder(), userFolder(), defaultProgramSettings());
    EXPECT_EQ(f.records, programFolder() + QStringLiteral("Данные/"));
    EXPECT_EQ(f.pictures, programFolder() + QStringLiteral("Результаты/"));
}

TEST_F(FoldersTest, SettingsComeBeforeBothPlaces)
{
    makeFolder(QStringLiteral("program"));
    ProgramSettings settings = defaultProgramSettings();
    // This folder is not created here. The choice takes the path from the settings as it stands,
    // and the pictures, which have no setting yet, still go beside the program.
    settings.recordFolder = path(QStringLiteral("records/"));
    ProgramFolders f = chooseProgramFolders(programFolder(), userFolder(), settings);
    EXPECT_EQ(f.records, settings.recordFolder);
    EXPECT_FALSE(f.recordsBeside);
    EXPECT_EQ(f.pictures, programFolder() + QStringLiteral("Результаты/"));

    settings.pictureFolder = path(QStringLiteral("pictures/"));
    // With both folders set, it no longer matters that the program's folder cannot be written.
    f = chooseProgramFolders(UnwritableFolder, userFolder(), settings);
    EXPECT_EQ(f.records, settings.recordFolder);
    EXPECT_EQ(f.pictures, settings.pictureFolder);
    EXPECT_FALSE(f.picturesBeside);
}

TEST_F(FoldersTest, StartMakesOnlyTheFoldersAwayFromTheProgram)
{
    makeFolder(QStringLiteral("program"));
    ProgramFolders f = chooseProgramFolders(programFolder(), userFolder(), defaultProgramSettings());
    createFoldersAtStart(f);
    EXPECT_FALSE(QFileInfo::exists(f.records));
    EXPECT_FALSE(QFileInfo::exists(f.pictures));

    // Now both folders fall to the user's side. The "user" folder itself has not been made, so its
    // creation is part of what is checked.
    f = chooseProgramFolders(UnwritableFolder, userFolder(), defaultProgramSettings());
    createFoldersAtStart(f);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("user/Данные"))).isDir());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("user/Результаты"))).isDir());
}

TEST_F(FoldersTest, WriteProbeLeavesNothingBehind)
{
    makeFolder(QStringLiteral("program"));
    // Must come before the listing, which looks for leftovers of this probe. The Hidden flag makes
    // files with a leading dot count too.
    EXPECT_TRUE(canWriteIn(programFolder()));
    EXPECT_TRUE(
        QDir(programFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(canWriteIn(UnwritableFolder));
    // A missing folder is not writable, and the probe does not create it.
    EXPECT_FALSE(canWriteIn(path(QStringLiteral("missing/"))));
    makeFile(QStringLiteral("file"));
    EXPECT_FALSE(canWriteIn(path(QStringLiteral("file"))));
}

TEST_F(FoldersTest, EnsureFolderMakesParentsAndNamesAFileInTheWay)
{
    QString error;
    EXPECT_TRUE(ensureFolder(path(QStringLiteral("a/b/Данные/")), FolderUse::Records, &error)) << utf8(error);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("a/b/Данные"))).isDir());
    // Repeats the first call: a folder that already exists is a success, so callers need not check
    // beforehand.
    EXPECT_TRUE(ensureFolder(path(QStringLiteral("a/b/Данные/")), FolderUse::Records, &error));

    makeFile(QStringLiteral("Результаты"));
    EXPECT_FALSE(ensureFolder(path(QStringLiteral("Результаты/")), FolderUse::Pictures, &error));
    // The folder is named without its trailing separator.
    EXPECT_EQ(utf8(error),
        utf8(QStringLiteral("Не удалось создать папку для графиков %1: на её месте есть файл.")
                 .arg(QDir::toNativeSeparators(path(QStringLiteral("Результаты"))))));

    // Fails without a file in the way, so the message is the shorter one. Its wording for records,
    // unlike the one for pictures above, comes from FolderUse.
    EXPECT_FALSE(ensureFolder(QStringLiteral("/proc/Данные/"), FolderUse::Records, &error));
    EXPECT_EQ(utf8(error), utf8(QStringLiteral("Не удалось создать папку для записей /proc/Данные.")));
}

TEST(RecordFilePathIn, TheSuggestedNameInTheGivenFolder)
{
    const auto self = korvel::records::testing::selfSession();
    const auto colleague = korvel::records::testing::colleagueSession();
    // The name ends in a full stop and the extension brings its own, hence the two dots. A folder
    // given without a trailing separator, as in the next case, gets one.
    EXPECT_EQ(recordFilePathIn(QStringLiteral("/home/u/Записи/"), self),
        QStringLiteral("/home/u/Записи/Иванов И.И..cry"));
    EXPECT_EQ(recordFilePathIn(QStringLiteral("/home/u/Записи"), colleague),
        QStringLiteral("/home/u/Записи/Петрова А.С. - Сидоров В.В..cry"));
}

TEST(FolderSettingPath, CleanWithATrailingSeparator)
{
    // A doubled separator and a "." step are removed and one separator is added at the end. A path
    // that already ends in one must not get a second.
    EXPECT_EQ(
        folderSettingPath(QStringLiteral("/srv//korvel/./Записи")), QStringLiteral("/srv/korvel/Записи/"));
    EXPECT_EQ(folderSettingPath(QStringLiteral("/srv/korvel/")), QStringLiteral("/srv/korvel/"));
}
