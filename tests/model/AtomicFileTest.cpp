#include "model/AtomicFile.h"
#include "tests/FailingDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using korvel::model::AtomicFileWriter;
using korvel::model::writeFileAtomically;
using korvel::model::writeProblem;

namespace {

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
    for (const qsizetype size : { qsizetype(10000), qsizetype(3 << 20) }) {
        SCOPED_TRACE(size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        ASSERT_TRUE(writeFileAtomically(path, "old contents", nullptr));
        bool written = true;
        QString reason;
        {
            failing_disk::FileSizeLimit limit(4096);
            if (!limit.active())
                GTEST_SKIP() << "no file size limit on this system";
            written = writeFileAtomically(path, QByteArray(size, 'n'), &reason);
        }
        EXPECT_FALSE(written);
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(contents(path), QByteArray("old contents"));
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
    ASSERT_TRUE(disk.fill());
    for (const qsizetype size : { qsizetype(100), qsizetype(1 << 20) }) {
        SCOPED_TRACE(size);
        QString reason;
        EXPECT_FALSE(writeFileAtomically(path, QByteArray(size, 'n'), &reason));
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(contents(path), QByteArray("old contents"));
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList { QStringLiteral(".filler"), QStringLiteral("a.txt") }));
    }
}

#ifdef Q_OS_UNIX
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
    std::thread reader([&pipe, &received] {
        QFile end(pipe);
        if (end.open(QIODevice::ReadOnly))
            received = end.readAll();
    });
    AtomicFileWriter writer(pipe);
    const bool written = writer.open() && writer.write(bytes) && writer.commit();
    EXPECT_TRUE(writer.writesInPlace());
    if (!written)
        writer.cancel(); // the reader sees the end of the pipe
    reader.join();
    EXPECT_TRUE(written) << writer.errorString().toStdString();
    EXPECT_EQ(received, bytes);
    EXPECT_TRUE(isOfKind(pipe, S_IFIFO));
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
        const QString problem = writeProblem(path);
        QString failure;
        const bool written = writeFileAtomically(path, "new", &failure);
        if (reason.isEmpty()) {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
            EXPECT_TRUE(written) << failure.toStdString();
        } else {
            EXPECT_TRUE(problem.contains(reason)) << problem.toStdString();
            EXPECT_FALSE(written);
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
    for (const QString &path : { old, disk.filePath(QStringLiteral("new.txt")) }) {
        SCOPED_TRACE(path.toStdString());
        QString failure;
        EXPECT_FALSE(writeFileAtomically(path, "new", &failure));
        EXPECT_EQ(failure, QStringLiteral("файловая система только для чтения"));
    }
    EXPECT_EQ(contents(old), QByteArray("old"));
}

TEST(AtomicFile, FailureMessageIsRussianAndNamesTheFile)
{
    EXPECT_EQ(korvel::model::writeFailureMessage(QStringLiteral("a/b\x1b.csv"), QStringLiteral("причина")),
        QStringLiteral("Не удалось записать файл %1: причина")
            .arg(QDir::toNativeSeparators(QStringLiteral("a/b\\e.csv"))));
}

namespace background {
std::atomic<int> syncs { 0 };
std::atomic<bool> failing { false };
std::atomic<int> lastHandle { -1 };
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
        background::syncs = 0;
        background::failing = GetParam();
        korvel::model::setFileDataSync(background::countingSync);
    }
    void TearDown() override { korvel::model::setFileDataSync(nullptr); }
};

TEST_P(AtomicFileBackgroundSync, LargeFileIsSyncedWhileWritten)
{
    const bool failing = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    ASSERT_TRUE(writeFileAtomically(path, "old", nullptr));
    EXPECT_EQ(background::syncs.load(), 0) << "a small file waits for the commit alone";

    AtomicFileWriter writer(path);
    ASSERT_TRUE(writer.open());
    QByteArray expected;
    for (int i = 0; i < 96; ++i) { // 24 MiB in pieces of a table's size
        const QByteArray piece(256 * 1024, char('a' + i % 26));
        ASSERT_TRUE(writer.write(piece));
        expected += piece;
    }
    const bool committed = writer.commit();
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

INSTANTIATE_TEST_SUITE_P(Sync, AtomicFileBackgroundSync, ::testing::Values(false, true),
    [](const auto &info) { return info.param ? std::string("Failing") : std::string("Working"); });

} // namespace
