#include "model/AtomicFile.h"
#include "tests/FailingDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using korvel::model::AtomicFileWriter;
using korvel::model::writeFileAtomically;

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

} // namespace
