// The workbook's file: written whole or not at all, as every file of the
// program. Its cells are read back by openpyxl in the tool's tests.

#include "summary/Workbook.h"

#include "model/AtomicFile.h"
#include "tests/FailingDisk.h"
#include "tests/summary/SummaryFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace korvel;
using namespace korvel::summary;
using namespace korvel::summary::testing;

namespace {

// Enough people that the workbook is well beyond a few kilobytes.
std::vector<PersonSummary> somePeople(int count)
{
    // Each person gets groups 0, 1 and 5 with one record apiece; the other groups keep their
    // defaults.
    std::vector<PersonSummary> people;
    for (int i = 0; i < count; ++i) {
        PersonSummary p;
        p.subjectName = QStringLiteral("Оцениваемый %1").arg(i);
        p.subjectJob = QStringLiteral("Мастер");
        for (int g : { 0, 1, 5 }) {
            GroupFigures &group = p.groups[std::size_t(g)];
            group.recordCount = 1;
            // The means differ between people and competencies, so the workbook holds varied
            // numbers. For i = 1 and c = 2 the mean is 3 + 1/3 + 0.2, about 3.53.
            for (int c = 0; c < model::CompetencyCount; ++c)
                group.competencies[std::size_t(c)]
                    = { .count = 1, .mean = 3.0 + (i % 7) / 3.0 + c / 10.0, .minimum = 3, .maximum = 4 };
        }
        people.push_back(std::move(p));
    }
    return people;
}

// Hidden and system files are listed too, so a temporary file left beside the workbook would show
// whatever its name. Subfolders are not listed.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Gives each test an empty folder of its own and the same forty people.
class WorkbookFile : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so nothing is written through an
    // invalid directory.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString at(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    // The vector is const and lives as long as the test, so the pointer &people.front() handed to
    // writeWorkbook stays valid.
    const std::vector<PersonSummary> people = somePeople(40);
};

} // namespace

// Replaces an existing file and checks three things: the new content, an otherwise empty folder,
// and the old permissions.
TEST_F(WorkbookFile, ReplacesTheOldFileWholeAndLeavesNothingBeside)
{
    const QString path = at(QStringLiteral("книга.xlsx"));
    ASSERT_TRUE(writeBytes(path, "old"));
    // Mode 0640 is chosen to tell the cases apart: a new file under the common umask 022 would get
    // 0644, and a private temporary file 0600.
    ASSERT_TRUE(QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    QString error;
    ASSERT_TRUE(writeWorkbook(path, { people, {}, &people.front() }, &error)) << utf8(error);
    // An .xlsx file is a ZIP archive, and these four bytes open its first entry.
    EXPECT_TRUE(readAll(path).startsWith("PK\x03\x04"));
    EXPECT_EQ(filesIn(dir.path()), QStringList { QStringLiteral("книга.xlsx") });
    // The rights the file had stay with it.
    constexpr QFileDevice::Permissions Modes = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Qt also reports the rights of the current user as separate bits; the mask drops them, so the
    // comparison covers owner, group and others.
    EXPECT_EQ(QFile::permissions(path) & Modes,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
}

// Renaming a finished file over the link itself would turn the link into a plain file and leave
// the target old. Both ends are therefore checked.
TEST_F(WorkbookFile, ThroughALinkTheFileItLeadsToIsReplaced)
{
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("real"))));
    const QString target = at(QStringLiteral("real/книга.xlsx"));
    ASSERT_TRUE(writeBytes(target, "old"));
    const QString link = at(QStringLiteral("link.xlsx"));
    ASSERT_TRUE(QFile::link(target, link));
    QString error;
    ASSERT_TRUE(writeWorkbook(link, { people, {}, nullptr }, &error)) << utf8(error);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(readAll(target).startsWith("PK"));
    EXPECT_EQ(filesIn(at(QStringLiteral("real"))), QStringList { QStringLiteral("книга.xlsx") });
}

TEST_F(WorkbookFile, AFileSizeLimitLeavesTheOldFileWholeAndSaysWhy)
{
    const QString path = at(QStringLiteral("книга.xlsx"));
    ASSERT_TRUE(writeBytes(path, "old"));
    QString error;
    {
        // The limit holds for this block. It must be lifted before the checks below, and 4096
        // bytes is less than the workbook of forty people needs.
        failing_disk::FileSizeLimit limit(4096);
        if (!limit.active())
            GTEST_SKIP() << "no file size limit here";
        EXPECT_FALSE(writeWorkbook(path, { people, {}, &people.front() }, &error));
    }
    // With an empty reason the message is just its fixed beginning. The real error must start with
    // it and be longer, which shows that a reason follows.
    const QString prefix = model::writeFailureMessage(path, QString());
    EXPECT_TRUE(error.startsWith(prefix)) << utf8(error);
    EXPECT_GT(error.size(), prefix.size()) << "no reason given";
    EXPECT_EQ(readAll(path), QByteArray("old"));
    EXPECT_EQ(filesIn(dir.path()), QStringList { QStringLiteral("книга.xlsx") });
}

TEST_F(WorkbookFile, AMissingFolderIsSaidInRussian)
{
    const QString nowhere = at(QStringLiteral("нет/книга.xlsx"));
    QString error;
    EXPECT_FALSE(writeWorkbook(nowhere, { people, {}, nullptr }, &error));
    EXPECT_TRUE(error.startsWith(model::writeFailureMessage(nowhere, QString()))) << utf8(error);
    EXPECT_TRUE(error.contains(QStringLiteral("нет папки"))) << utf8(error);
}

TEST_F(WorkbookFile, AFullDiskLeavesTheOldFileWhole)
{
    failing_disk::SmallTmpfs disk(64);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const QString path = disk.filePath(QStringLiteral("книга.xlsx"));
    ASSERT_TRUE(writeBytes(path, "old"));
    // The old file is written before the disk is filled, so it has its room and what fails is the
    // new workbook.
    ASSERT_TRUE(disk.fill());
    QString error;
    EXPECT_FALSE(writeWorkbook(path, { somePeople(400), {}, nullptr }, &error));
    EXPECT_TRUE(error.startsWith(model::writeFailureMessage(path, QString()))) << utf8(error);
    EXPECT_EQ(readAll(path), QByteArray("old"));
    // The file that fills the disk is expected here. Anything else beside the workbook would be a
    // leftover of the failed write.
    QStringList left = filesIn(disk.path());
    left.removeAll(QStringLiteral(".filler"));
    EXPECT_EQ(left, QStringList { QStringLiteral("книга.xlsx") });
}

TEST_F(WorkbookFile, ADeviceIsWrittenInto)
{
    QString error;
    EXPECT_TRUE(writeWorkbook(QStringLiteral("/dev/null"), { people, {}, nullptr }, &error)) << utf8(error);
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/null")).exists());
}

// The cancel flag is set before the job starts. open() still succeeds, and commit() must return
// false with an empty error, which is how a cancel differs from a failed write.
TEST_F(WorkbookFile, ACancelLeavesTheOldFileAndSaysNothing)
{
    const QString path = at(QStringLiteral("книга.xlsx"));
    ASSERT_TRUE(writeBytes(path, "old"));
    FolderSummary folder;
    folder.people = people;
    const SummaryOptions options;
    const PersonFilter everyone;
    const std::atomic<bool> cancel = true;
    const JobContext context { folder, options, everyone, &cancel, {} };
    const std::unique_ptr<JobOutput> output = workbookOutput(path);
    QString error;
    ASSERT_TRUE(output->open(&error)) << utf8(error);
    EXPECT_FALSE(output->commit(context, &error));
    EXPECT_TRUE(error.isEmpty()) << utf8(error);
    EXPECT_EQ(readAll(path), QByteArray("old"));
    EXPECT_EQ(filesIn(dir.path()), QStringList { QStringLiteral("книга.xlsx") });
}
