// The ".cry" record file: writing, opening all-or-nothing,
// failures.

#include "records/RecordFile.h"
#include "records/ProgramFolders.h"
#include "Fixtures.h"
#include "model/Windows1251.h"
#include "records/UnitPC1.h"
#include "tests/FailingDisk.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

using namespace korvel;
using namespace korvel::records;
using namespace korvel::records::testing;

namespace {

// A file that cannot be opened gives a marker instead of an empty array. Record letters run from a
// to p, so the marker cannot equal an expected record, and a missing file cannot pass for an empty
// one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

// Truncates first, so a longer old file leaves no tail behind. A short write or -1 differs from
// content.size() and gives false. The QFile is closed when the function returns, so the bytes are
// on their way to the file before the caller opens it.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// Makes file content from plain text without going through a session, so a test can encipher texts
// that saveRecordFile would refuse, or use another key. The encoding result is dereferenced
// unchecked: the text has to consist of Windows-1251 characters.
QByteArray lettersOf(const QString &text, const QByteArray &key = DefaultKey)
{
    return encipherToLetters(key, *model::encodeWindows1251(text));
}

// Gives each test a temporary folder of its own, removed with its contents when the fixture object
// goes. Tests can therefore count the files in it and reuse short names such as "r.cry" without
// meeting each other's files.
class RecordFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString &name) const { return dir.filePath(name); }
    // Ends in a slash, in the same form as the "/opt/korvel/" and "/p/" that the folder tests hand
    // to recordFolder and suggestedRecordFilePath.
    QString programFolder() const { return dir.path() + QLatin1Char('/'); }

    QTemporaryDir dir;
};

} // namespace

// ------------------------------------------------------------- writing

TEST_F(RecordFileTest, SelfAssessmentFileIsTheReferenceLetters)
{
    session::AssessmentSession s = selfSession();
    QString error;
    ASSERT_TRUE(saveRecordFile(path(QStringLiteral("self.cry")), s, DefaultKey, &error)) << utf8(error);
    EXPECT_TRUE(s.isSaved);
    // Compared with letters fixed in the fixtures, not with the result of another call, so a
    // change in the record text, the encoding or the cipher shows up here even if reading was
    // changed to match.
    EXPECT_EQ(readAll(path(QStringLiteral("self.cry"))).toStdString(), SelfRecordLetters.toStdString());
}

TEST_F(RecordFileTest, ColleagueFileIsTheReferenceLetters)
{
    session::AssessmentSession s = colleagueSession();
    QString error;
    ASSERT_TRUE(saveRecordFile(path(QStringLiteral("c.cry")), s, DefaultKey, &error)) << utf8(error);
    EXPECT_EQ(readAll(path(QStringLiteral("c.cry"))).toStdString(), ColleagueRecordLetters.toStdString());
}

TEST_F(RecordFileTest, FileHoldsOnlyLettersWithoutLineBreak)
{
    session::AssessmentSession s = colleagueSession();
    ASSERT_TRUE(saveRecordFile(path(QStringLiteral("c.cry")), s, DefaultKey, nullptr));
    const QByteArray content = readAll(path(QStringLiteral("c.cry")));
    // One byte of text becomes two letters, so 100 characters give 200 letters. An added line
    // break or end mark would make the file longer than that.
    EXPECT_EQ(content.size(), 2 * model::encodeWindows1251(ColleagueRecordText)->size());
    // Sixteen letters, a to p, are enough because each letter stands for half a byte.
    for (char c : content)
        ASSERT_TRUE(c >= 'a' && c <= 'p');
}

TEST_F(RecordFileTest, WriteRecordToADevice)
{
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    // The reference letters must come out of a plain QIODevice too, which shows that the content
    // does not depend on the file handling in saveRecordFile.
    session::AssessmentSession s = selfSession();
    ASSERT_TRUE(writeRecord(buffer, s, DefaultKey, nullptr));
    EXPECT_EQ(buffer.data(), SelfRecordLetters);
    EXPECT_FALSE(s.isSaved); // only saveRecordFile sets it
}

TEST_F(RecordFileTest, WriteRecordReportsAFailingDevice)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    // /dev/full can be opened for writing, but a write to it fails with "no space left".
    // Unbuffered, that failure comes back from the write call itself.
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QString error;
    EXPECT_FALSE(writeRecord(full, selfSession(), DefaultKey, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("/dev/full"))) << utf8(error);

    // With buffering, QFile takes the bytes into memory and the write call succeeds; the error
    // appears at the flush. writeRecord must therefore flush and check the result, or it would
    // report success for a record that was lost.
    QFile bufferedFull(QStringLiteral("/dev/full"));
    ASSERT_TRUE(bufferedFull.open(QIODevice::WriteOnly));
    error.clear();
    EXPECT_FALSE(writeRecord(bufferedFull, selfSession(), DefaultKey, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("/dev/full"))) << utf8(error);

    // A device that was not opened refuses the write. It has no file name to look for, so it is
    // enough that the message is not empty.
    QBuffer closed;
    error.clear();
    EXPECT_FALSE(writeRecord(closed, selfSession(), DefaultKey, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(RecordFileTest, SaveReplacesAnExistingFile)
{
    const QString p = path(QStringLiteral("r.cry"));
    // The old content is made of a character outside a to p, so a piece of it left in the new file
    // would break the comparison below.
    ASSERT_TRUE(writeFile(p, QByteArray(5000, 'x')));
    session::AssessmentSession s = selfSession();
    ASSERT_TRUE(saveRecordFile(p, s, DefaultKey, nullptr));
    EXPECT_EQ(readAll(p), SelfRecordLetters);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(RecordFileTest, SaveIntoAFolderThatCannotExistFails)
{
    // The parent is a regular file: fails for root as well.
    ASSERT_TRUE(writeFile(path(QStringLiteral("plain-file")), "x"));
    // A path below a regular file cannot be created by any user, so this failure does not depend
    // on permissions.
    const QString p = path(QStringLiteral("plain-file/r.cry"));
    session::AssessmentSession s = selfSession();
    QString error;
    EXPECT_FALSE(saveRecordFile(p, s, DefaultKey, &error));
    EXPECT_FALSE(s.isSaved);
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(p))) << utf8(error);
    EXPECT_GT(error.size(), QDir::toNativeSeparators(p).size() + 30)
        << "the reason is given: " << utf8(error);
    EXPECT_EQ(readAll(path(QStringLiteral("plain-file"))), QByteArray("x"));
}

TEST_F(RecordFileTest, SaveIntoAReadOnlyFolderFailsAndKeepsTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders; see FailedWriteLeavesTheOldFileWhole";
    const QString folder = path(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString p = folder + QStringLiteral("/r.cry");
    ASSERT_TRUE(writeFile(p, ColleagueRecordLetters));
    // Without the write permission nothing can be created or renamed in the folder, while the
    // execute permission keeps r.cry reachable. The file itself stays writable, so an overwrite in
    // place would succeed here; the expected failure holds for a save that first needs a new file
    // beside the old one.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    session::AssessmentSession s = selfSession();
    QString error;
    const bool saved = saveRecordFile(p, s, DefaultKey, &error);
    // The permission comes back before the first check, whatever the save returned. The listing
    // and the removal of the temporary folder need a usable folder, and an expectation must not
    // stand between the two calls.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(s.isSaved);
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(p))) << utf8(error);
    EXPECT_EQ(readAll(p), ColleagueRecordLetters);
    // Hidden files are listed as well, so a temporary file with a leading dot would be noticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("r.cry") });
}

TEST_F(RecordFileTest, FailedWriteLeavesTheOldFileWhole)
{
    // A write that fails half-way (as on a full disk), also for root: a file
    // size limit of 16 bytes makes the write of the new record fail.
    const QString p = path(QStringLiteral("r.cry"));
    ASSERT_TRUE(writeFile(p, ColleagueRecordLetters));
    session::AssessmentSession s = selfSession();
    s.isSaved = false;

    struct rlimit old
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the size limit raises SIGXFSZ, which by default ends the process. Once the signal
    // is ignored, the write fails with an error code that saveRecordFile can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Just the soft limit is lowered. The hard limit stays, because a process without privileges
    // may raise its soft limit again up to the hard one, and the restoring call below depends on
    // that. Sixteen bytes hold the letters of eight characters, far less than a record.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool saved = saveRecordFile(p, s, DefaultKey, &error);
    // The limit and the signal handler belong to the whole process, so they are put back before
    // the checks: a failing check prints, and the output may itself go to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(s.isSaved);
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(p))) << utf8(error);
    EXPECT_EQ(readAll(p), ColleagueRecordLetters);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("r.cry") })
        << "no temporary or truncated file is left";
}

TEST_F(RecordFileTest, FullDiskLeavesTheOldFileWhole)
{
    // Here the disk is really full, unlike the size limit above. Where the small file system
    // cannot be mounted, the test is skipped with the reason it gives.
    failing_disk::SmallTmpfs disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const QString p = disk.filePath(QStringLiteral("r.cry"));
    ASSERT_TRUE(writeFile(p, ColleagueRecordLetters));
    // The order matters: the old record has to be in place before the space is used up, otherwise
    // there would be nothing to preserve.
    ASSERT_TRUE(disk.fill());
    session::AssessmentSession s = selfSession();
    s.isSaved = false;
    QString error;
    EXPECT_FALSE(saveRecordFile(p, s, DefaultKey, &error));
    EXPECT_FALSE(s.isSaved);
    EXPECT_TRUE(error.startsWith(
        QStringLiteral("Не удалось сохранить запись в файл %1: ").arg(QDir::toNativeSeparators(p))))
        << utf8(error);
    EXPECT_EQ(readAll(p), ColleagueRecordLetters);
    // The filler that used up the space and the old record are still there, and nothing was added.
    // entryList sorts by name, which puts the dot file first.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
        (QStringList { QStringLiteral(".filler"), QStringLiteral("r.cry") }));
}

TEST_F(RecordFileTest, SessionThatCannotBeARecordIsRefusedBeforeTouchingTheFile)
{
    const QString p = path(QStringLiteral("r.cry"));
    ASSERT_TRUE(writeFile(p, ColleagueRecordLetters));
    // One way to make a valid session unfit for a record. The lambdas capture nothing, so they
    // convert to the plain function pointer.
    struct Case
    {
        const char *name;
        void (*spoil)(session::AssessmentSession &);
    };
    // Each row changes one field of colleagueSession, so that field is the cause of the refusal.
    // Line breaks are refused because they separate the fields in the record text: a name with one
    // inside would push the following lines out of place. Scores go from 0 to 13, so 14 is the
    // first value too high. A job of 40000 characters would need 80000 letters, more than the
    // 65535 a file may have.
    const Case cases[] = {
        { "NotWindows1251", [](session::AssessmentSession &s) { s.subjectName = QStringLiteral("李"); } },
        { "LineFeed", [](session::AssessmentSession &s) { s.subjectJob = QStringLiteral("a\nb"); } },
        { "CarriageReturn", [](session::AssessmentSession &s) { s.assessorName = QStringLiteral("a\rb"); } },
        { "ZeroCharacter", [](session::AssessmentSession &s) { s.dateText = QString(QChar(0)); } },
        { "Score14", [](session::AssessmentSession &s) { s.scores[4] = 14; } },
        { "TooLong", [](session::AssessmentSession &s) { s.assessorJob = QString(40000, QChar(u'я')); } },
        { "UnknownForm", [](session::AssessmentSession &s) { s.formKind = 7; } },
    };
    for (const Case &c : cases) {
        session::AssessmentSession s = colleagueSession();
        c.spoil(s);
        QString error;
        EXPECT_FALSE(saveRecordFile(p, s, DefaultKey, &error)) << c.name;
        EXPECT_FALSE(s.isSaved) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(readAll(p), ColleagueRecordLetters) << c.name;
        // The same session is tried on a path where nothing exists yet. A refusal that came after
        // opening the file would leave an empty fresh.cry, which would also spoil the next round.
        const QString fresh = path(QStringLiteral("fresh.cry"));
        EXPECT_FALSE(saveRecordFile(fresh, s, DefaultKey, nullptr)) << c.name;
        EXPECT_FALSE(QFileInfo::exists(fresh)) << c.name;
    }
}

TEST_F(RecordFileTest, LongestRecordThatFitsIsWrittenAndRead)
{
    session::AssessmentSession s = colleagueSession();
    // Counts the bytes the rest of the record needs. Windows-1251 uses one byte for a character,
    // so the character count of assessorJob can be subtracted from a byte count.
    const qsizetype others = model::encodeWindows1251(recordText(s))->size() - s.assessorJob.size();
    // Fills the job up to the limit exactly: if the other lines take 200 bytes, the job gets
    // MaxPlainTextLength - 200 characters and the sum is MaxPlainTextLength.
    s.assessorJob = QString(MaxPlainTextLength - others, QChar(u'я'));
    const QString p = path(QStringLiteral("long.cry"));
    QString error;
    ASSERT_TRUE(saveRecordFile(p, s, DefaultKey, &error)) << utf8(error);
    EXPECT_EQ(QFileInfo(p).size(), 2 * MaxPlainTextLength);
    session::AssessmentSession back;
    ASSERT_TRUE(openRecordFile(p, back, DefaultKey, &error)) << utf8(error);
    EXPECT_EQ(back.assessorJob, s.assessorJob);

    // One more character is one byte over the limit, so the boundary is tested from both sides.
    s.assessorJob.append(QChar(u'я'));
    EXPECT_FALSE(saveRecordFile(p, s, DefaultKey, &error));
}

// ------------------------------------------------------- the folder

TEST_F(RecordFileTest, RecordFolderAndSuggestedName)
{
    EXPECT_EQ(recordFolder(QStringLiteral("/opt/korvel/")), QStringLiteral("/opt/korvel/Данные/"));
    session::AssessmentSession s = colleagueSession();
    // Slashes and backslashes in names become underscores, so a name cannot lead out of the record
    // folder. The leading dots may stay, because ".._Петров_И.И." is an ordinary file name.
    // Subject and assessor are joined by " - ".
    s.subjectName = QStringLiteral("../Петров/И.И.");
    s.assessorName = QStringLiteral("a\\b");
    EXPECT_EQ(suggestedRecordFilePath(QStringLiteral("/opt/korvel/"), s),
        QStringLiteral("/opt/korvel/Данные/.._Петров_И.И. - a_b.cry"));
    // A self-assessment has no assessor part in its name. The two dots are right: one ends the
    // initials and the other begins the extension.
    EXPECT_EQ(suggestedRecordFilePath(QStringLiteral("/p/"), selfSession()),
        QStringLiteral("/p/Данные/Иванов И.И..cry"));
    s = selfSession();
    // A name that is nothing but ".." has its dots replaced too, an empty name gets a fixed text,
    // and an overlong one is cut. The cut applies to the part before ".cry", so the extension
    // survives: 300 characters become MaxFileNameBaseLength characters plus the extension.
    s.subjectName = QStringLiteral("..");
    EXPECT_EQ(suggestedRecordFilePath(QStringLiteral("/p/"), s), QStringLiteral("/p/Данные/__.cry"));
    s.subjectName.clear();
    EXPECT_EQ(suggestedRecordFilePath(QStringLiteral("/p/"), s), QStringLiteral("/p/Данные/Без имени.cry"));
    s.subjectName = QString(300, QChar(u'Ж'));
    EXPECT_EQ(suggestedRecordFilePath(QStringLiteral("/p/"), s),
        QStringLiteral("/p/Данные/") + QString(MaxFileNameBaseLength, QChar(u'Ж')) + QStringLiteral(".cry"));
}

TEST_F(RecordFileTest, RecordFolderIsMadeWhenMissing)
{
    QString error;
    ASSERT_TRUE(ensureFolder(recordFolder(programFolder()), FolderUse::Records, &error)) << utf8(error);
    EXPECT_TRUE(QFileInfo(recordFolder(programFolder())).isDir());
    EXPECT_TRUE(ensureFolder(recordFolder(programFolder()), FolderUse::Records, &error)); // already there

    // The suggested path lies in the folder made above, so the two functions must agree on its
    // name; the last check spells that name out.
    session::AssessmentSession s = selfSession();
    ASSERT_TRUE(saveRecordFile(suggestedRecordFilePath(programFolder(), s), s, DefaultKey, &error))
        << utf8(error);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("Данные/Иванов И.И..cry"))));
}

TEST_F(RecordFileTest, RecordFolderFailureNamesTheFolder)
{
    // First case: the parent of the wanted folder is a regular file, and the message has no
    // further reason.
    ASSERT_TRUE(writeFile(path(QStringLiteral("file")), "x"));
    QString error;
    EXPECT_FALSE(ensureFolder(recordFolder(path(QStringLiteral("file/"))), FolderUse::Records, &error));
    // The folder is named without its trailing separator.
    EXPECT_EQ(utf8(error),
        utf8(QStringLiteral("Не удалось создать папку для записей %1.")
                 .arg(QDir::toNativeSeparators(path(QStringLiteral("file/Данные"))))));

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("prog")));
    // Second case: the parent is a proper folder, but a file already has the name of the record
    // folder. This gets a message of its own, since the user can cure it by moving that file.
    ASSERT_TRUE(writeFile(path(QStringLiteral("prog/Данные")), "x"));
    error.clear();
    EXPECT_FALSE(ensureFolder(recordFolder(path(QStringLiteral("prog/"))), FolderUse::Records, &error));
    EXPECT_EQ(utf8(error),
        utf8(QStringLiteral("Не удалось создать папку для записей %1: на её месте есть файл.")
                 .arg(QDir::toNativeSeparators(path(QStringLiteral("prog/Данные"))))));
}

// ------------------------------------------- saving into the folder

TEST(NumberedRecordFilePath, NumberGoesBeforeTheExtension)
{
    // Number 1 stands for the plain name and changes nothing; from 2 on the number is put in front
    // of the last ".cry". A number that is already part of the name is not counted up: "a (2)"
    // with 3 becomes "a (2) (3)".
    const struct
    {
        const char *path;
        int number;
        const char *numbered;
    } cases[] = {
        { "/d/Иванов И.И..cry", 1, "/d/Иванов И.И..cry" },
        { "/d/Иванов И.И..cry", 2, "/d/Иванов И.И. (2).cry" },
        { "/d/Петров - Сидоров.cry", 13, "/d/Петров - Сидоров (13).cry" },
        { "/d/a (2).cry", 3, "/d/a (2) (3).cry" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(utf8(numberedRecordFilePath(QString::fromUtf8(c.path), c.number)), c.numbered);
}

TEST_F(RecordFileTest, SavingIntoTheFolderNeverReplacesAnotherRecord)
{
    // Three sessions of one assessor about one subject, with a file of that
    // name there already: the names count on, every file keeps its letters.
    const QString folder = path(QStringLiteral("Данные"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/Петрова А.С. - Сидоров В.В..cry"), "not ours"));
    std::vector<QByteArray> written;
    for (int i = 0; i < 3; ++i) {
        session::AssessmentSession s = colleagueSession();
        // Different scores give different letters, so the comparison after the loop would notice
        // if one save had overwritten another.
        s.scores[0] = session::Score(i + 1);
        // A new SavedRecord in each round means that the session has no earlier file of its own,
        // so an existing file of that name has to be left alone.
        SavedRecord saved;
        QString error;
        ASSERT_TRUE(saveRecordIntoFolder(folder, s, DefaultKey, saved, &error)) << utf8(error);
        EXPECT_TRUE(s.isSaved);
        // The plain name is taken from the start, so the rounds 0, 1 and 2 get the numbers 2, 3
        // and 4.
        EXPECT_EQ(utf8(saved.path),
            utf8(folder + QStringLiteral("/Петрова А.С. - Сидоров В.В. (%1).cry").arg(i + 2)));
        EXPECT_EQ(saved.letters, *recordLetters(s, DefaultKey, nullptr));
        written.push_back(saved.letters);
    }
    // Checked after the last save, not inside the loop, so that a later save that damaged an
    // earlier file is found as well.
    EXPECT_EQ(readAll(folder + QStringLiteral("/Петрова А.С. - Сидоров В.В..cry")), QByteArray("not ours"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(readAll(folder + QStringLiteral("/Петрова А.С. - Сидоров В.В. (%1).cry").arg(i + 2)),
            written[std::size_t(i)]);
    }
    // One foreign file and three records, with no temporary file beside them.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

TEST_F(RecordFileTest, ASessionSavedAgainReplacesItsOwnRecordOnly)
{
    const QString folder = path(QStringLiteral("Данные"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString own = folder + QStringLiteral("/Иванов И.И..cry");
    session::AssessmentSession s = selfSession();
    // Carried from one call to the next: a save fills in the path and the letters it wrote, and
    // the next save uses them to tell whether the file there is still this session's own.
    SavedRecord saved;
    QString error;
    ASSERT_TRUE(saveRecordIntoFolder(folder, s, DefaultKey, saved, &error)) << utf8(error);
    ASSERT_EQ(saved.path, own);

    // Rated on and saved again: the same file, now with the new ratings.
    s.scores[13] = 5;
    s.isSaved = false;
    // The file still holds the letters kept in saved, so it may be replaced under its own name
    // instead of getting the number 2.
    ASSERT_TRUE(saveRecordIntoFolder(folder, s, DefaultKey, saved, &error)) << utf8(error);
    EXPECT_EQ(saved.path, own);
    EXPECT_EQ(readAll(own), *recordLetters(s, DefaultKey, nullptr));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("Иванов И.И..cry") });

    // A file that no longer holds what the session wrote is another's.
    ASSERT_TRUE(writeFile(own, SelfRecordLetters));
    s.scores[13] = 6;
    ASSERT_TRUE(saveRecordIntoFolder(folder, s, DefaultKey, saved, &error)) << utf8(error);
    EXPECT_EQ(utf8(saved.path), utf8(folder + QStringLiteral("/Иванов И.И. (2).cry")));
    EXPECT_EQ(readAll(own), SelfRecordLetters);
    // After the move to a new name, saved.path points to the file that was really written, so a
    // further save would start from there.
    EXPECT_EQ(readAll(saved.path), *recordLetters(s, DefaultKey, nullptr));
}

TEST_F(RecordFileTest, FailedSaveIntoTheFolderChangesNothing)
{
    // A size limit of 16 bytes makes the write fail half-way, also for root.
    const QString folder = path(QStringLiteral("Данные"));
    ASSERT_TRUE(QDir().mkpath(folder));
    session::AssessmentSession s = selfSession();
    // Filled with values that no save here could produce. If they are unchanged afterwards, the
    // failed call did not touch its output, and the caller still knows its last good record.
    SavedRecord saved { QStringLiteral("/elsewhere/x.cry"), "abc" };
    QString error;
    // Starts as true so that the false checked below can come from nowhere but the call.
    bool written = true;
    {
        // The limit object lives just in this block, so the checks and their output run after it
        // is gone.
        failing_disk::FileSizeLimit limit(16);
        if (!limit.active())
            GTEST_SKIP() << "no file size limit on this system";
        written = saveRecordIntoFolder(folder, s, DefaultKey, saved, &error);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(s.isSaved);
    EXPECT_EQ(saved.path, QStringLiteral("/elsewhere/x.cry"));
    EXPECT_EQ(saved.letters, QByteArray("abc"));
    const QString named = QDir::toNativeSeparators(folder + QStringLiteral("/Иванов И.И..cry"));
    // The plain name is reported, not a numbered one: a failed write must not be mistaken for a
    // name already taken, which would send the search on to "(2)".
    EXPECT_TRUE(error.startsWith(QStringLiteral("Не удалось сохранить запись в файл %1: ").arg(named)))
        << utf8(error);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no file is left";

    // A session that cannot be a record is refused before anything is made.
    s.subjectName = QStringLiteral("Ив中ан");
    EXPECT_FALSE(saveRecordIntoFolder(folder, s, DefaultKey, saved, &error));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(RecordFileTest, KiosksSavingTheSameNameAtOnceEachKeepTheirRecord)
{
    // One folder shared by several kiosks, each saving the same subject and
    // assessor at the same moment: as many records as savers, none lost.
    const QString folder = path(QStringLiteral("Данные"));
    ASSERT_TRUE(QDir().mkpath(folder));
    constexpr int Savers = 6;
    std::atomic<int> ready { 0 };
    // Sized before the threads start, so the elements do not move, and each thread writes to its
    // own slot without a lock.
    std::vector<SavedRecord> saved(Savers);
    std::vector<std::future<bool>> savers;
    for (int i = 0; i < Savers; ++i) {
        // std::launch::async is needed: a deferred task would run inside the first get() and wait
        // there for the other savers, which would not have started. The index is captured by value
        // because the loop goes on changing it.
        savers.push_back(std::async(std::launch::async, [&, i] {
            session::AssessmentSession s = colleagueSession();
            s.scores[13] = session::Score(i + 1);
            ++ready;
            // Spins until all six threads have built their sessions, so the saves begin as close
            // together as possible and really compete for the same free name. A search for a free
            // name followed by a separate write would lose records here.
            while (ready < Savers) { }
            return saveRecordIntoFolder(folder, s, DefaultKey, saved[std::size_t(i)], nullptr);
        }));
    }
    QStringList paths;
    for (int i = 0; i < Savers; ++i) {
        // get() waits for the thread to finish, so its slot in saved may be read afterwards.
        EXPECT_TRUE(savers[std::size_t(i)].get());
        paths.append(saved[std::size_t(i)].path);
        EXPECT_EQ(readAll(saved[std::size_t(i)].path), saved[std::size_t(i)].letters);
    }
    // Six paths must remain after the duplicates are dropped: two savers that were told the same
    // path would mean that one record had replaced the other.
    paths.removeDuplicates();
    EXPECT_EQ(paths.size(), Savers);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), Savers);
}

// ------------------------------------------------------------- opening

TEST_F(RecordFileTest, OpensTheReferenceRecords)
{
    const QString p = path(QStringLiteral("c.cry"));
    ASSERT_TRUE(writeFile(p, ColleagueRecordLetters));
    session::AssessmentSession s = busySession();
    // Set to another form than the record's, so the check below proves that the form is taken from
    // the file. The fields are compared one by one because opening replaces the record fields and
    // leaves the other state of the session as it was.
    s.formKind = session::SelfAssessment;
    QString error;
    ASSERT_TRUE(openRecordFile(p, s, DefaultKey, &error)) << utf8(error);
    session::AssessmentSession expected = colleagueSession();
    EXPECT_EQ(s.formKind, expected.formKind);
    EXPECT_EQ(s.dateText, expected.dateText);
    EXPECT_EQ(s.subjectName, expected.subjectName);
    EXPECT_EQ(s.subjectJob, expected.subjectJob);
    EXPECT_EQ(s.assessorName, expected.assessorName);
    EXPECT_EQ(s.assessorJob, expected.assessorJob);
    EXPECT_EQ(s.scores, expected.scores);
    // The screen step (session::showLoadedRecord) does these.
    EXPECT_EQ(s.currentCompetency, 9);
    EXPECT_TRUE(s.isSaved);
    EXPECT_TRUE(s.viewerMode);
}

TEST_F(RecordFileTest, SavingAnOpenedRecordWritesItAgain)
{
    for (const QByteArray &letters : { SelfRecordLetters, ColleagueRecordLetters }) {
        const QString p = path(QStringLiteral("in.cry"));
        ASSERT_TRUE(writeFile(p, letters));
        session::AssessmentSession s = busySession();
        ASSERT_TRUE(openRecordFile(p, s, DefaultKey, nullptr));
        const QString q = path(QStringLiteral("out.cry"));
        // Opening and saving again must give the same letters byte for byte, for the short
        // self-assessment record as well as for the longer one with an assessor.
        ASSERT_TRUE(saveRecordFile(q, s, DefaultKey, nullptr));
        EXPECT_EQ(readAll(q), letters);
    }
}

TEST_F(RecordFileTest, RecordWithATrailingLineBreakOpens)
{
    // Editors and mail programs may add such breaks. They are not letters, yet they are deciphered
    // along with the rest; the resulting bytes lie behind the last score line, where nothing is
    // read any more.
    for (const char *tail : { "\n", "\r\n", "\r", "\r\n\r\n", "\n\n" }) {
        const QString p = path(QStringLiteral("t.cry"));
        ASSERT_TRUE(writeFile(p, SelfRecordLetters + QByteArray(tail)));
        session::AssessmentSession s = busySession();
        QString error;
        ASSERT_TRUE(openRecordFile(p, s, DefaultKey, &error)) << utf8(error);
        EXPECT_EQ(s.scores, selfSession().scores);
        EXPECT_EQ(s.subjectName, selfSession().subjectName);
    }
}

TEST_F(RecordFileTest, LineBreaksBecomeCrLfBeforeDeciphering)
{
    // The LF and CR before the "e" stand in the wrong order for a pair, so they count as two lone
    // breaks and become two CR LF.
    EXPECT_EQ(normalizeLineBreaks("a\nb\rc\r\nd\n\re"), QByteArray("a\r\nb\r\nc\r\nd\r\n\r\ne"));
    EXPECT_EQ(normalizeLineBreaks(""), QByteArray());
    EXPECT_EQ(normalizeLineBreaks("\r"), QByteArray("\r\n"));

    // A lone LF inside the letters shifts the pairs: it becomes "\r\n" and
    // is deciphered as such.
    const QByteArray withLf = SelfRecordLetters.left(10) + "\n" + SelfRecordLetters.mid(10);
    QBuffer buffer;
    buffer.setData(withLf);
    const RecordOpenResult viaFile = readRecord(buffer, DefaultKey, session::NoForm);
    // Takes the same steps by hand: put in CR LF, decipher, decode, parse. readRecord must come to
    // the same result, whether that is a record or an error.
    const QByteArray expectedPlain
        = *decipherLetters(DefaultKey, SelfRecordLetters.left(10) + "\r\n" + SelfRecordLetters.mid(10));
    const RecordParse direct = parseRecordText(model::decodeWindows1251(expectedPlain), session::NoForm);
    EXPECT_EQ(viaFile.record.has_value(), direct.record.has_value());
    // Just the first line is compared, because readRecord may add a second line that
    // parseRecordText alone does not give.
    EXPECT_EQ(utf8(viaFile.error.section(u'\n', 0, 0)), utf8(direct.error));
}

TEST(NormalizeLineBreaks, LeavesCrLfAndMendsLoneBreaks)
{
    // Texts without a lone break come back as they are; the others are
    // copied with every lone CR or LF made CR LF.
    const struct
    {
        // A CR directly followed by LF is one break; any other CR or LF is a lone one. In "\r\r\n"
        // the first CR is alone and the second belongs to the LF, giving two breaks; in "\r\n\n"
        // it is the last LF that is alone. The breaks at the very start and end test the edges,
        // where there is no neighbour to look at.
        QByteArray text, normalized;
    } cases[] = {
        { "abcdefghijklmnop", "abcdefghijklmnop" },
        { "ab\r\ncd\r\n", "ab\r\ncd\r\n" },
        { "\r\n", "\r\n" },
        { "\n", "\r\n" },
        { "\nab", "\r\nab" },
        { "ab\r", "ab\r\n" },
        { "\r\r\n", "\r\n\r\n" },
        { "\n\r", "\r\n\r\n" },
        { "\r\n\n", "\r\n\r\n" },
        { "\n\n\n", "\r\n\r\n\r\n" },
        { "\r\r", "\r\n\r\n" },
        { "a\r\nb\nc", "a\r\nb\r\nc" },
        { QByteArray(1000, 'k') + '\n', QByteArray(1000, 'k') + "\r\n" },
    };
    // Compared as hex, so a failure shows the breaks as "0d 0a" instead of printing them.
    for (const auto &c : cases)
        EXPECT_EQ(normalizeLineBreaks(c.text).toHex(' ').toStdString(), c.normalized.toHex(' ').toStdString())
            << c.text.toHex(' ').toStdString();
}

namespace {

// A device that tells a wrong size, as a file does that changes between the
// check and the reading.
class MisreportingBuffer : public QBuffer
{
public:
    explicit MisreportingBuffer(qint64 reported)
        : m_reported(reported)
    { }
    qint64 size() const override { return m_reported; }
    // The inherited atEnd goes by size(), which is wrong here on purpose. This one goes by the
    // bytes really held, so a reader that reads until the end stops in the right place.
    bool atEnd() const override { return pos() >= buffer().size(); }

private:
    qint64 m_reported;
};

} // namespace

TEST_F(RecordFileTest, ARecordIsReadWholeWhateverSizeTheDeviceTells)
{
    const qint64 real = ColleagueRecordLetters.size();
    // Sizes of nothing, too little, one off on either side, far too much, and the limit itself.
    // The size told may serve as a hint, but the reading must go on until the data ends.
    for (const qint64 reported :
        { qint64(0), qint64(1), real - 1, real + 1, real * 3, qint64(MaxLetterTextLength) }) {
        SCOPED_TRACE(reported);
        MisreportingBuffer buffer(reported);
        buffer.setData(ColleagueRecordLetters);
        const RecordOpenResult r = readRecord(buffer, DefaultKey, session::NoForm);
        ASSERT_TRUE(r.record.has_value()) << utf8(r.error);
        EXPECT_EQ(r.record->assessorName, QStringLiteral("Сидоров В.В."));
    }

    // Holding more than the limit while telling less is still refused.
    MisreportingBuffer longer(real);
    // The device tells the length of a good record but holds 65535 letters more. The limit must
    // therefore be applied to the bytes read as well as to the size told.
    longer.setData(ColleagueRecordLetters + QByteArray(MaxLetterTextLength, 'a'));
    const RecordOpenResult r = readRecord(longer, DefaultKey, session::NoForm);
    EXPECT_FALSE(r.record.has_value());
    EXPECT_TRUE(r.error.contains(QStringLiteral("не является записью"))) << utf8(r.error);
}

TEST_F(RecordFileTest, ReadRecordFromABuffer)
{
    // Handed over without being opened, and the record is still read: readRecord opens a closed
    // device itself. The /dev/zero test below hands over one that is open already.
    QBuffer buffer;
    buffer.setData(ColleagueRecordLetters);
    const RecordOpenResult r = readRecord(buffer, DefaultKey, session::NoForm);
    ASSERT_TRUE(r.record.has_value()) << utf8(r.error);
    EXPECT_EQ(r.record->assessorName, QStringLiteral("Сидоров В.В."));
}

TEST_F(RecordFileTest, LetterTextOf65535CharactersIsRead)
{
    // A record, then filler up to 65535 letters: the filler deciphers to bytes
    // after the last score line, which no step reads.
    QByteArray letters = SelfRecordLetters;
    // Reaches the longest length accepted; the TooLong case of the table further down has one
    // letter more and is refused. 65535 is odd, so the last letter has no partner to make a byte
    // with, and this must not count as an error.
    letters.append(QByteArray(MaxLetterTextLength - letters.size(), 'a'));
    ASSERT_EQ(letters.size(), 65535);
    const QString p = path(QStringLiteral("max.cry"));
    ASSERT_TRUE(writeFile(p, letters));
    session::AssessmentSession s;
    QString error;
    EXPECT_TRUE(openRecordFile(p, s, DefaultKey, &error)) << utf8(error);
    EXPECT_EQ(s.scores, selfSession().scores);
}

TEST_F(RecordFileTest, HugeFileIsRefusedWithoutReadingIt)
{
    const QString p = path(QStringLiteral("huge.cry"));
    {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The shift is done in qint64, since 4 << 30 does not fit into an int. The file takes up
        // hardly any disk space, but its size is reported in full.
        ASSERT_TRUE(f.resize(qint64(4) << 30)); // sparse, 4 GiB
    }
    QElapsedTimer timer;
    timer.start();
    session::AssessmentSession s = busySession();
    QString error;
    EXPECT_FALSE(openRecordFile(p, s, DefaultKey, &error));
    // Reading 4 GiB would take longer or use up the memory; a refusal based on the size takes next
    // to no time.
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(error.contains(QStringLiteral("не является записью"))) << utf8(error);
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(p))) << utf8(error);
    // busySession() builds an equal session at each call, so a new one serves as the state before
    // the opening.
    EXPECT_TRUE(sameSession(s, busySession()));
}

TEST_F(RecordFileTest, SequentialDeviceLongerThanTheLimitIsRefused)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/zero")))
        GTEST_SKIP() << "no /dev/zero";
    // This device has no end, so a reader that waits for one would not return. Reading has to stop
    // once the limit is passed. openRecordFile would refuse the device earlier, by its kind, which
    // is why readRecord is called directly.
    QFile zero(QStringLiteral("/dev/zero"));
    ASSERT_TRUE(zero.open(QIODevice::ReadOnly));
    const RecordOpenResult r = readRecord(zero, DefaultKey, session::NoForm);
    EXPECT_FALSE(r.record.has_value());
    EXPECT_TRUE(r.error.contains(QStringLiteral("не является записью"))) << utf8(r.error);
}

// --------------------------------- every failure leaves the session alone

namespace {

struct BadRecord
{
    const char *name;
    QByteArray content;
    // The form the session has before the opening. It matters when the form line in the file is
    // not recognised: the lines are then read by this form, which decides where the scores are
    // looked for.
    int sessionFormKind;
    QString expectedError; // the first line; empty: any error
    bool notARecordLine; // a second line says what the first means
};

// gtest prints the case by its name.
inline void PrintTo(const BadRecord &c, std::ostream *os)
{
    *os << c.name;
}

// The self-assessment record with the score line of one competency (0..15) replaced.
QString recordWith(int competency, const char *scoreLine)
{
    QStringList l = SelfRecordText.split(QStringLiteral("\r\n"));
    l[4 + competency] = QString::fromUtf8(scoreLine);
    return l.join(QStringLiteral("\r\n"));
}

std::vector<BadRecord> badRecords()
{
    // Twelve lines are the four header lines and eight scores, so reading fails at the ninth score
    // with an empty text.
    QStringList missing = SelfRecordText.split(QStringLiteral("\r\n")).mid(0, 12);
    // The small first letter keeps the form line from matching. In a self-assessment session the
    // scores are then looked for after four lines, where this record has the assessor's name;
    // hence the error that names it.
    QString unmatched22 = ColleagueRecordText;
    unmatched22.replace(QStringLiteral("Оценка коллеги"), QStringLiteral("оценка коллеги"));
    return {
        { "WrongKey", lettersOf(SelfRecordText, "wrong key"), 0, {}, true },
        { "WrongKeyOneBit", lettersOf(SelfRecordText, QByteArray(DefaultKey).replace(0, 1, "i")), 0, {},
            true },
        { "ForeignTextFile", "Hello, world!\nThis is no record.\n", 0, {}, true },
        { "ForeignBinary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 0, {}, true },
        { "LettersOfAnotherText", lettersOf(QStringLiteral("просто текст")), 0,
            QStringLiteral("'' is not a valid integer value"), true },
        { "TruncatedHalf", SelfRecordLetters.left(SelfRecordLetters.size() / 2), 0,
            QStringLiteral("'' is not a valid integer value"), true },
        { "TruncatedLastLetter", SelfRecordLetters.chopped(1), 0, {}, true },
        { "TruncatedLastLine", SelfRecordLetters.chopped(6), 0, {}, true },
        { "Score14", lettersOf(recordWith(2, "14")), 0,
            QStringLiteral("Неверная оценка 14 компетенции 3 в записи: оценка должна быть от 0 до 13."),
            false },
        { "ScoreMinus1", lettersOf(recordWith(15, "-1")), 0,
            QStringLiteral("Неверная оценка -1 компетенции 16 в записи: оценка должна быть от 0 до 13."),
            false },
        { "EmptyScoreLine", lettersOf(recordWith(0, "")), 0,
            QStringLiteral("'' is not a valid integer value"), true },
        { "BlankInScore", lettersOf(recordWith(5, " 7")), 0,
            QStringLiteral("' 7' is not a valid integer value"), true },
        { "BlanksAroundScore", lettersOf(recordWith(5, "1 3")), 0,
            QStringLiteral("'1 3' is not a valid integer value"), true },
        { "MissingLines", lettersOf(missing.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")), 0,
            QStringLiteral("'' is not a valid integer value"), true },
        { "TwentyTwoLinesUnmatchedInSelfSession", lettersOf(unmatched22), 0,
            QStringLiteral("'Сидоров В.В.' is not a valid integer value"), true },
        { "SelfRecordInOuterSessionWithUnmatchedForm",
            lettersOf(
                QString(SelfRecordText).replace(QStringLiteral("Самооценка"), QStringLiteral("Самооценка "))),
            2, QStringLiteral("'' is not a valid integer value"), true },
        { "EmptyFile", QByteArray(), 0, QStringLiteral("'' is not a valid integer value"), true },
        { "OnlyLineBreak", "\r\n", 0, {}, true },
        { "TooLong", QByteArray(65536, 'a'), 0, {}, false },
        { "TooLongAfterLineBreaks", QByteArray(65534, 'a') + "\n", 0, {}, false },
        { "TooLongWithRecordInFront", SelfRecordLetters + QByteArray(70000, 'a'), 0, {}, false },
    };
}

// Not derived from RecordFileTest, since the parameter comes in through TestWithParam; the test
// body therefore makes its own temporary folder.
class MalformedRecord : public ::testing::TestWithParam<BadRecord>
{
};

} // namespace

TEST_P(MalformedRecord, LeavesTheSessionUntouched)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString p = dir.filePath(QStringLiteral("bad.cry"));
    ASSERT_TRUE(writeFile(p, GetParam().content));

    session::AssessmentSession s = busySession();
    s.formKind = GetParam().sessionFormKind;
    // Copied after the form kind was set, so it is exactly what the session must still be when the
    // opening has failed.
    const session::AssessmentSession before = s;
    QString error;
    EXPECT_FALSE(openRecordFile(p, s, DefaultKey, &error));
    EXPECT_FALSE(error.isEmpty());
    const QStringList lines = error.split(u'\n');
    if (!GetParam().expectedError.isEmpty()) {
        EXPECT_EQ(utf8(lines.front()), utf8(GetParam().expectedError));
    }
    if (GetParam().notARecordLine) {
        ASSERT_EQ(lines.size(), 2) << utf8(error);
        EXPECT_EQ(utf8(lines.back()),
            utf8(QStringLiteral(
                "Файл %1 не является записью этой программы или записан с другим ключом записей.")
                     .arg(QDir::toNativeSeparators(p))));
    } else {
        // A score out of range or a file that is too long already has its full explanation in one
        // line, so no second line about a foreign file or another key may follow.
        EXPECT_EQ(lines.size(), 1) << utf8(error);
    }
    EXPECT_TRUE(sameSession(s, before));
}

// The case names become part of the test names, so a new row needs a name made of letters and
// digits that no other row has.
INSTANTIATE_TEST_SUITE_P(Part32, MalformedRecord, ::testing::ValuesIn(badRecords()),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RecordFileTest, TooLongFilesAreNamedInTheMessage)
{
    // The name contains "%2" and "%1" on purpose. If the path were put in first and another arg()
    // call followed, the marks in the name would be taken for places to fill; they must come out
    // unchanged.
    const QString p = path(QStringLiteral("long %2 %1.cry"));
    ASSERT_TRUE(writeFile(p, QByteArray(65534, 'a') + "\n"));
    session::AssessmentSession s = busySession();
    QString error;
    EXPECT_FALSE(openRecordFile(p, s, DefaultKey, &error));
    EXPECT_EQ(utf8(error),
        utf8(QStringLiteral("Файл %1 не является записью оценки: запись не может быть длиннее "
                            "65535 знаков.")
                 .arg(QDir::toNativeSeparators(p))));
}

namespace {

QString cannotOpen(const QString &path, const QString &reason)
{
    // One arg() call with both values replaces the marks in a single pass, so a per cent sign in
    // the path is left alone.
    return QStringLiteral("Cannot open file %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

QString systemReason(int error)
{
    // The text is asked from the C library, not written out, because it depends on the language
    // setting of the system the test runs on.
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

TEST_F(RecordFileTest, MissingFileIsCannotOpen)
{
    // The folder is missing as well as the file; the system reports both as ENOENT.
    const QString p = path(QStringLiteral("нет/такого.cry"));
    session::AssessmentSession s = busySession();
    QString error;
    EXPECT_FALSE(openRecordFile(p, s, DefaultKey, &error));
    EXPECT_EQ(utf8(error), utf8(cannotOpen(p, systemReason(ENOENT))));
    EXPECT_TRUE(sameSession(s, busySession()));
}

TEST_F(RecordFileTest, FolderIsCannotOpen)
{
    session::AssessmentSession s = busySession();
    QString error;
    EXPECT_FALSE(openRecordFile(dir.path(), s, DefaultKey, &error));
    EXPECT_EQ(utf8(error), utf8(cannotOpen(dir.path(), QStringLiteral("это папка, а не файл"))));
    EXPECT_TRUE(sameSession(s, busySession()));
}

// Each file that cannot be opened is named with the reason why.
TEST_F(RecordFileTest, CannotOpenSaysWhy)
{
    const QString dangling = path(QStringLiteral("пусто.cry"));
    // The link exists but its target does not. The plain system reason would say that there is no
    // such file, although the user sees one, so this case has a text of its own.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("нет такого.cry")), dangling));
    const QString loop = path(QStringLiteral("круг.cry"));
    // A link to itself can be created, but following it ends with ELOOP.
    ASSERT_TRUE(QFile::link(loop, loop));
    const QString locked = path(QStringLiteral("закрыт.cry"));
    session::AssessmentSession record = selfSession();
    QString error;
    // A good record is saved before the permissions are taken away, so the missing permission is
    // the one thing that can stop the opening.
    ASSERT_TRUE(saveRecordFile(locked, record, DefaultKey, &error)) << utf8(error);
    ASSERT_TRUE(QFile::setPermissions(locked, {}));

    struct Case
    {
        QString path;
        QString message;
    };
    // The empty path has no name to show, so its message leaves the name out instead of printing
    // an empty one.
    std::vector<Case> cases {
        { dangling, cannotOpen(dangling, QStringLiteral("ссылка ведёт на файл, которого нет")) },
        { loop, cannotOpen(loop, systemReason(ELOOP)) },
        { QString(), QStringLiteral("Cannot open file: не указано имя файла") },
    };
    if (::geteuid() != 0) // root reads any file
        cases.push_back({ locked, cannotOpen(locked, systemReason(EACCES)) });
    for (const Case &c : cases) {
        SCOPED_TRACE(utf8(c.path));
        session::AssessmentSession s = busySession();
        EXPECT_FALSE(openRecordFile(c.path, s, DefaultKey, &error));
        EXPECT_EQ(utf8(error), utf8(c.message));
        EXPECT_TRUE(sameSession(s, busySession()));
    }
}

TEST_F(RecordFileTest, OnlyRegularFilesAreOpened)
{
    const QString fifo = path(QStringLiteral("fifo.cry"));
    // Opening a FIFO for reading normally blocks until someone opens it for writing, which would
    // freeze the program. The kind of the file has to be found out without such an opening, and
    // for a link it is the kind of the target that counts.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString linkToFifo = path(QStringLiteral("link.cry"));
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));
    const QString pipe = QStringLiteral("это канал (FIFO), а не файл");
    std::vector<std::pair<QString, QString>> special { { fifo, pipe }, { linkToFifo, pipe } };
    for (const char *device : { "/dev/null", "/dev/zero" }) {
        if (QFileInfo::exists(QLatin1StringView(device)))
            special.emplace_back(QLatin1StringView(device), QStringLiteral("это устройство, а не файл"));
    }

    for (const auto &[p, reason] : special) {
        SCOPED_TRACE(utf8(p));
        session::AssessmentSession s = busySession();
        QString error;
        QElapsedTimer timer;
        timer.start();
        // Runs in another thread so that a blocked opening can be noticed and the test run goes
        // on.
        auto opened
            = std::async(std::launch::async, [&] { return openRecordFile(p, s, DefaultKey, &error); });
        if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Blocked on the FIFO: a writer lets it go, and the test fails.
            QFile writer(fifo);
            (void)writer.open(QIODevice::WriteOnly);
            writer.close();
            // The thread uses s, error and p by reference, so it has to finish before they go out
            // of scope. The future from std::async would also wait in its destructor, without end
            // if no writer had come.
            opened.wait();
            FAIL() << "opening blocked";
        }
        EXPECT_FALSE(opened.get());
        EXPECT_LT(timer.elapsed(), 1000) << "never waits on a read";
        EXPECT_EQ(utf8(error), utf8(cannotOpen(p, reason)));
        EXPECT_TRUE(sameSession(s, busySession()));
    }
}

// As a zip made on Windows unpacks here: the name is Windows-1251 bytes,
// which are no UTF-8 and cannot be made text and back.
TEST_F(RecordFileTest, NameThatIsNoTextIsOpenedByItsBytes)
{
    const std::string name = model::encodeWindows1251(QStringLiteral("Иванов И.И..cry"))->toStdString();
    // Put together from bytes, not through a QString: converting the name to text and back would
    // give other bytes and so another file.
    const std::string native = QFile::encodeName(dir.path()).toStdString() + '/' + name;
    // QTemporaryDir cannot remove a name that is no text.
    struct RemovedAtEnd
    {
        std::filesystem::path path;
        ~RemovedAtEnd()
        {
            // The error_code overload does not throw for a failing removal, which would be fatal
            // in a destructor. The object is made before the file, so the file also goes when an
            // assertion leaves the test early, and it goes before the fixture removes the folder
            // around it.
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } const removed { native };
    const QByteArray letters = SelfRecordLetters;
    // The system call takes the bytes of the name as they are. O_EXCL makes it fail if the file is
    // there already.
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, letters.constData(), std::size_t(letters.size())), ssize_t(letters.size()));
    ASSERT_EQ(::close(fd), 0);

    const QString shown = QStringLiteral("Иванов И.И..cry (показано)");
    // Two names go in: the native path is used to open the file, the shown text just for messages.
    // The text has an addition that is not in the real name, so a mix-up of the two would show.
    const RecordOpenResult read
        = readRecordFile(std::filesystem::path(native), shown, DefaultKey, session::NoForm);
    ASSERT_TRUE(read.record) << utf8(read.error);
    EXPECT_EQ(read.record->subjectName, QStringLiteral("Иванов И.И."));

    // A failure names the file as it was shown.
    const RecordOpenResult missing
        = readRecordFile(std::filesystem::path(native + ".bak"), shown, DefaultKey, session::NoForm);
    EXPECT_EQ(utf8(missing.error),
        utf8(QStringLiteral("Cannot open file %1: %2").arg(shown, systemReason(ENOENT))));
}

// One letter less leaves the last line without its LF: the CR that is left
// is shown as an escape, not sent to the screen.
TEST_F(RecordFileTest, RecordCutByOneLetterShowsTheCrOfItsLastLine)
{
    const QString p = path(QStringLiteral("cut.cry"));
    ASSERT_TRUE(writeFile(p, SelfRecordLetters.chopped(1)));
    session::AssessmentSession s = busySession();
    QString error;
    EXPECT_FALSE(openRecordFile(p, s, DefaultKey, &error));
    // The lost letter was half of the LF byte, so the last line is "1" followed by CR, which is no
    // number. The message has a backslash and an "r" in place of the CR.
    EXPECT_EQ(utf8(error.section(u'\n', 0, 0)), utf8(QStringLiteral("'1\\r' is not a valid integer value")));
    EXPECT_FALSE(error.contains(u'\r')) << utf8(error);
}

TEST_F(RecordFileTest, EveryWindows1251CharacterSurvivesSaveAndOpen)
{
    QString all;
    // Starts at 1 because a zero character is refused in a record; CR and LF are left out below
    // for the same reason. That makes 253 values, and the 250 checked afterwards leaves room for
    // those the code page has no character for.
    for (int b = 1; b < 256; ++b) {
        const QString c = model::decodeWindows1251(QByteArray(1, char(b)));
        if (c != u"\r" && c != u"\n" && model::isWindows1251Encodable(c))
            all += c;
    }
    EXPECT_GE(all.size(), 250);
    session::AssessmentSession s = colleagueSession();
    // This form has an assessor, so assessorJob is written and read back too. The full character
    // set thus stands in two different lines, and both must come back unchanged without moving the
    // lines around them.
    s.formKind = session::ByClient;
    s.subjectName = all;
    s.assessorJob = all;
    const QString p = path(QStringLiteral("all.cry"));
    QString error;
    ASSERT_TRUE(saveRecordFile(p, s, DefaultKey, &error)) << utf8(error);
    session::AssessmentSession back;
    ASSERT_TRUE(openRecordFile(p, back, DefaultKey, &error)) << utf8(error);
    EXPECT_EQ(back.subjectName, all);
    EXPECT_EQ(back.assessorJob, all);
    EXPECT_EQ(back.formKind, session::ByClient);
}
