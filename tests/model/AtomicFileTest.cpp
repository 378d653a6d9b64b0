/*
 * Runs the atomic file writers against real folders, pipes and deliberately failing disks, then
 * checks what is left. After a write the tests compare both the file's bytes and, in many cases,
 * the folder listing, so a stray temporary file counts as a failure just as wrong contents do.
 * AtomicFileWriter is used as open(), write() and commit(), while the two one-call functions cover
 * replacing a file and creating one only where the name is free. Failures are provoked by a file
 * size limit, a filled or read-only small disk, or a sync hook that reports an error. The fault
 * helpers may be unavailable on a system, and their tests then skip.
 */
#include "model/AtomicFile.h"
#include "tests/FailingDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using korvel::model::AtomicFileWriter;
using korvel::model::writeFileAtomically;
using korvel::model::writeProblem;

namespace {

// An unopenable file gives "<missing>" rather than empty bytes, so a test that expects an empty
// file cannot pass because the file is gone.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(AtomicFile, ReplacesAnExistingFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(writeFileAtomically(path, "old contents", nullptr));
    QString reason;
    // The second text is shorter on purpose: writing "new" over "old contents" without replacing
    // the whole file would leave "new contents".
    ASSERT_TRUE(writeFileAtomically(path, "new", &reason)) << reason.toStdString();
    EXPECT_EQ(contents(path), QByteArray("new"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("a.txt") });
}

TEST(AtomicFile, PiecesLargerAndSmallerThanTheBufferArriveInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    QByteArray expected;
    AtomicFileWriter writer(path);
    ASSERT_TRUE(writer.open());
    for (int i = 0; i < 40; ++i) {
        // Pieces 0, 7, 14, 21, 28 and 35 have 300000 bytes and the other 34 have 1000 + i, 1834675
        // bytes in all. Neighbouring pieces use different letters, so a large piece that overtook
        // buffered small ones would change the result.
        const QByteArray piece(i % 7 == 0 ? 300000 : 1000 + i, char('a' + i % 26));
        ASSERT_TRUE(writer.write(piece));
        expected += piece;
    }
    ASSERT_TRUE(writer.commit()) << writer.errorString().toStdString();
    EXPECT_EQ(contents(path), expected);
}

TEST(AtomicFile, FailureLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString missingFolder = dir.filePath(QStringLiteral("no/such/folder/a.txt"));
    QString reason;
    // The parent folders do not exist, so there is nowhere to put even a temporary file; the empty
    // path further down must fail in the same orderly way.
    EXPECT_FALSE(writeFileAtomically(missingFolder, "x", &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(writeFileAtomically(QString(), "x", &reason));
    EXPECT_FALSE(reason.isEmpty());
}

TEST(AtomicFile, UncommittedWriterKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(writeFileAtomically(path, "old", nullptr));
    {
        // The block ends the writer's life without a commit(), so the checks after it see what its
        // destructor leaves behind.
        AtomicFileWriter writer(path);
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.write("half of a new"));
    }
    EXPECT_EQ(contents(path), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("a.txt") });
}

// Writes that really fail half-way: small pieces fail only when the buffer
// is written out in commit(), a large one at once.
TEST(AtomicFile, WriteCutShortByAFileSizeLimitKeepsTheOldFile)
{
    // Both sizes lie well above the 4096-byte limit: 10000 bytes, and 3 << 20, which is 3145728.
    for (const qsizetype size : { qsizetype(10000), qsizetype(3 << 20) }) {
        SCOPED_TRACE(size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        ASSERT_TRUE(writeFileAtomically(path, "old contents", nullptr));
        // Starts as true so that the false expected below can only come from the call.
        bool written = true;
        QString reason;
        {
            // The limit covers this block alone. The old file is written before it, so only the
            // replacement runs into it.
            failing_disk::FileSizeLimit limit(4096);
            if (!limit.active())
                GTEST_SKIP() << "no file size limit on this system";
            written = writeFileAtomically(path, QByteArray(size, 'n'), &reason);
        }
        EXPECT_FALSE(written);
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(contents(path), QByteArray("old contents"));
        // Hidden files are listed too, otherwise a temporary file whose name starts with a dot
        // would go unnoticed.
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("a.txt") });
    }
}

TEST(AtomicFile, FullDiskKeepsTheOldFile)
{
    failing_disk::SmallTmpfs disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const QString path = disk.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(writeFileAtomically(path, "old contents", nullptr));
    // The disk is filled only after the old file is on it; the other way round there would be no
    // room for the file that has to survive.
    ASSERT_TRUE(disk.fill());
    for (const qsizetype size : { qsizetype(100), qsizetype(1 << 20) }) {
        SCOPED_TRACE(size);
        QString reason;
        EXPECT_FALSE(writeFileAtomically(path, QByteArray(size, 'n'), &reason));
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(contents(path), QByteArray("old contents"));
        // The .filler entry belongs to the full disk and is expected; a third name would be a
        // leftover of the failed write.
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList { QStringLiteral(".filler"), QStringLiteral("a.txt") }));
    }
}

// ------------------------------------------------------ new files only

using korvel::model::NewFileOutcome;
using korvel::model::writeNewFileAtomically;

TEST(NewFile, IsWrittenWhereNothingIsAndNeverOverAnything)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.cry"));
    QString reason;
    ASSERT_EQ(writeNewFileAtomically(path, "first", &reason), NewFileOutcome::Written)
        << reason.toStdString();
    EXPECT_EQ(contents(path), QByteArray("first"));

    // Whatever holds the name keeps it: a file, an empty one, a folder, a
    // link that leads nowhere.
    ASSERT_TRUE(QFile(dir.filePath(QStringLiteral("empty.cry"))).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.cry")));
    // The dangling link is the subtle case: QFileInfo::exists() follows links and reports false
    // for it, so an existence check of that kind would take the name for free.
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("link.cry"))));
    for (const char *name : { "a.cry", "empty.cry", "folder.cry", "link.cry" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(writeNewFileAtomically(dir.filePath(QString::fromLatin1(name)), "second", &reason),
            NewFileOutcome::NameTaken);
    }
    EXPECT_EQ(contents(path), QByteArray("first"));
    EXPECT_EQ(contents(dir.filePath(QStringLiteral("empty.cry"))), QByteArray());
    // Writing through the link would have created its target.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nowhere"))));
    // QDir::System is needed here, since QDir leaves out links to missing targets without it.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
        (QStringList { QStringLiteral("a.cry"), QStringLiteral("empty.cry"), QStringLiteral("folder.cry"),
            QStringLiteral("link.cry") }));
}

TEST(NewFile, FailureGivesTheNameUp)
{
    QTemporaryDir dir;
    QString reason;
    EXPECT_EQ(writeNewFileAtomically(dir.filePath(QStringLiteral("no/a.cry")), "x", &reason),
        NewFileOutcome::Failed);
    EXPECT_FALSE(reason.isEmpty());
    // An empty path is a failure, not a taken name; callers can tell the two outcomes apart.
    EXPECT_EQ(writeNewFileAtomically(QString(), "x", &reason), NewFileOutcome::Failed);

    // The claim is made, the write fails: neither the claim nor a temporary
    // file is left, and the name can be written afterwards.
    const QString path = dir.filePath(QStringLiteral("a.cry"));
    // Preset to the opposite of what is expected, so an outcome that was never assigned cannot
    // pass.
    NewFileOutcome outcome = NewFileOutcome::Written;
    reason.clear();
    {
        // 16 bytes is less than the 100 written below, so the write breaks off after it has begun.
        failing_disk::FileSizeLimit limit(16);
        if (!limit.active())
            GTEST_SKIP() << "no file size limit on this system";
        outcome = writeNewFileAtomically(path, QByteArray(100, 'n'), &reason);
    }
    EXPECT_EQ(outcome, NewFileOutcome::Failed);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Written rather than NameTaken shows that the failed attempt released the name. This call
    // stands outside the block so that the limit no longer applies.
    EXPECT_EQ(writeNewFileAtomically(path, "x", &reason), NewFileOutcome::Written);
}

TEST(NewFile, OfWritersRacingForOneNameOneWins)
{
    // Each round, several threads write the same new name at once: exactly
    // one of them writes, and the file is that one's, whole.
    QTemporaryDir dir;
    constexpr int Writers = 8;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Each round needs a fresh name, because a name that has been written once is taken for
        // good.
        const QString path = dir.filePath(QStringLiteral("r%1.cry").arg(round));
        std::atomic<int> ready { 0 };
        // Each thread stores into its own element, so no lock is needed; the elements are read
        // only after all threads are joined.
        std::array<NewFileOutcome, Writers> outcomes {};
        std::vector<std::thread> writers;
        for (int i = 0; i < Writers; ++i) {
            writers.emplace_back([&, i] {
                ++ready;
                // Spins until all eight threads have arrived, so that the calls overlap instead of
                // running one after another as the threads start.
                while (ready < Writers) { }
                outcomes[std::size_t(i)]
                    = writeNewFileAtomically(path, QByteArray(2000, char('a' + i)), nullptr);
            });
        }
        for (std::thread &writer : writers)
            writer.join();
        int winner = -1;
        for (int i = 0; i < Writers; ++i) {
            // Losing the race must be reported as NameTaken; Failed would mean that the writers
            // disturbed each other.
            EXPECT_NE(outcomes[std::size_t(i)], NewFileOutcome::Failed);
            if (outcomes[std::size_t(i)] == NewFileOutcome::Written) {
                EXPECT_EQ(winner, -1) << "two writers wrote the same name";
                winner = i;
            }
        }
        ASSERT_NE(winner, -1);
        // The letter ties the contents to the winner: if writer 2 won, the file must be 2000 times
        // 'c', with nothing from the losers mixed in.
        EXPECT_EQ(contents(path), QByteArray(2000, char('a' + winner)));
    }
    // Twenty rounds with one name each leave exactly twenty files, hidden ones included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 20)
        << "no temporary file is left";
}

#ifdef Q_OS_UNIX
// Masks the mode with S_IFMT so that permission bits do not disturb the comparison. stat() follows
// links, and a path it cannot read gives false for every kind.
bool isOfKind(const QString &path, mode_t kind)
{
    struct stat s = {};
    return ::stat(QFile::encodeName(path).constData(), &s) == 0 && (s.st_mode & S_IFMT) == kind;
}

// A device or a pipe is written into, never replaced by a plain file: what
// else writes there would go into that file.
TEST(AtomicFile, IntoADeviceOrAPipeWritesStraightIn)
{
    const QString null = QStringLiteral("/dev/null");
    ASSERT_TRUE(isOfKind(null, S_IFCHR));
    const QByteArray bytes(1 << 20, 'd');
    QString reason;
    EXPECT_TRUE(writeFileAtomically(null, bytes, &reason)) << reason.toStdString();
    EXPECT_TRUE(isOfKind(null, S_IFCHR)) << "/dev/null replaced";

    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QByteArray received;
    // The reader needs its own thread, because opening a pipe for writing normally waits for a
    // reader, and 1 MiB is more than a pipe holds by default. readAll() returns once the writing
    // end is closed.
    std::thread reader([&pipe, &received] {
        QFile end(pipe);
        if (end.open(QIODevice::ReadOnly))
            received = end.readAll();
    });
    AtomicFileWriter writer(pipe);
    const bool written = writer.open() && writer.write(bytes) && writer.commit();
    EXPECT_TRUE(writer.writesInPlace());
    // Has to come before join(): while the writing end stays open the reader keeps waiting for
    // more, and the test would hang.
    if (!written)
        writer.cancel(); // the reader sees the end of the pipe
    reader.join();
    EXPECT_TRUE(written) << writer.errorString().toStdString();
    // Read only after join(), which makes the reader's result visible to this thread.
    EXPECT_EQ(received, bytes);
    EXPECT_TRUE(isOfKind(pipe, S_IFIFO));
    // Without QDir::System the pipe itself would be missing from the listing on Unix.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList { QStringLiteral("pipe") });
}
#endif

// Said before anything is written, in the words a user knows.
TEST(AtomicFile, WhyAFileCannotBeWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    ASSERT_TRUE(writeFileAtomically(dir.filePath(QStringLiteral("file")), "x", nullptr));
    // An empty reason marks a path that can be written; otherwise it is a fragment that the
    // message must contain.
    const struct
    {
        const char *path;
        const char *reason; // UTF-8
    } cases[] = {
        { "folder", "это папка" },
        { "no/a.txt", "нет папки" },
        { "file/a.txt", "не папка" },
        { "folder/a.txt", "" },
        { "file", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = dir.filePath(QString::fromUtf8(c.path));
        const QString reason = QString::fromUtf8(c.reason);
        // Asked before the write, on the same state of the folder, so that the advance answer can
        // be held against what the write then does.
        const QString problem = writeProblem(path);
        QString failure;
        const bool written = writeFileAtomically(path, "new", &failure);
        if (reason.isEmpty()) {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
            EXPECT_TRUE(written) << failure.toStdString();
        } else {
            EXPECT_TRUE(problem.contains(reason)) << problem.toStdString();
            EXPECT_FALSE(written);
            // The write must fail with the very text given in advance, so a user does not see two
            // explanations for one obstacle.
            EXPECT_EQ(failure, problem);
        }
    }
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());

    failing_disk::SmallTmpfs disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const QString old = disk.filePath(QStringLiteral("old.txt"));
    ASSERT_TRUE(writeFileAtomically(old, "old", nullptr));
    ASSERT_TRUE(disk.makeReadOnly());
    // Both an existing file and a new name are tried, since replacing and creating must give the
    // same explanation.
    for (const QString &path : { old, disk.filePath(QStringLiteral("new.txt")) }) {
        SCOPED_TRACE(path.toStdString());
        QString failure;
        EXPECT_FALSE(writeFileAtomically(path, "new", &failure));
        EXPECT_EQ(failure, QStringLiteral("файловая система только для чтения"));
    }
    EXPECT_EQ(contents(old), QByteArray("old"));
}

// The escape character in the name must appear as the two characters \e, so a file name cannot
// send control codes to a terminal. The separators are the platform's: a/b\e.csv on Unix,
// a\b\e.csv on Windows.
TEST(AtomicFile, FailureMessageIsRussianAndNamesTheFile)
{
    EXPECT_EQ(korvel::model::writeFailureMessage(QStringLiteral("a/b\x1b.csv"), QStringLiteral("причина")),
        QStringLiteral("Не удалось записать файл %1: причина")
            .arg(QDir::toNativeSeparators(QStringLiteral("a/b\\e.csv"))));
}

namespace background {
// Kept at namespace scope because the hook is a plain function with no object to hold state, and
// atomic because it may run on another thread than the test.
std::atomic<int> syncs { 0 };
std::atomic<bool> failing { false };
std::atomic<int> lastHandle { -1 };
// Stands in for the platform's sync: it flushes nothing, only counts the call, notes the handle
// and reports success or failure as the test chose.
bool countingSync(int handle)
{
    ++syncs;
    lastHandle = handle;
    return !failing;
}
} // namespace background

// The platform's sync runs beside a large write: it is given the file being
// written, and a failed one fails the commit with the old file kept.
class AtomicFileBackgroundSync : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // The counter outlives a single test, so it is set back before the hook is installed.
        background::syncs = 0;
        background::failing = GetParam();
        korvel::model::setFileDataSync(background::countingSync);
    }
    // Takes the counting function out again, so that later tests do not run with a sync that may
    // be set to fail.
    void TearDown() override { korvel::model::setFileDataSync(nullptr); }
};

TEST_P(AtomicFileBackgroundSync, LargeFileIsSyncedWhileWritten)
{
    const bool failing = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    ASSERT_TRUE(writeFileAtomically(path, "old", nullptr));
    // The count is still zero here, which is also why this first write succeeds in the failing
    // run: the hook was never asked.
    EXPECT_EQ(background::syncs.load(), 0) << "a small file waits for the commit alone";

    AtomicFileWriter writer(path);
    ASSERT_TRUE(writer.open());
    QByteArray expected;
    for (int i = 0; i < 96; ++i) { // 24 MiB in pieces of a table's size
        const QByteArray piece(256 * 1024, char('a' + i % 26));
        // Must hold in the failing run as well: a background sync error is expected to surface in
        // commit(), not in the middle of the writing.
        ASSERT_TRUE(writer.write(piece));
        expected += piece;
    }
    const bool committed = writer.commit();
    // Only a lower bound, so the test does not depend on how often the writer chooses to sync.
    EXPECT_GE(background::syncs.load(), 1);
    EXPECT_GE(background::lastHandle.load(), 0);
    if (failing) {
        EXPECT_FALSE(committed);
        EXPECT_FALSE(writer.errorString().isEmpty());
        EXPECT_EQ(contents(path), QByteArray("old"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("big.csv") });
    } else {
        ASSERT_TRUE(committed) << writer.errorString().toStdString();
        EXPECT_EQ(contents(path), expected);
    }
}

// The parameter is the value of failing, so false yields the test ending in Working and true the
// one ending in Failing.
INSTANTIATE_TEST_SUITE_P(Sync, AtomicFileBackgroundSync, ::testing::Values(false, true),
    [](const auto &info) { return info.param ? std::string("Failing") : std::string("Working"); });

} // namespace
