// Reading folders of records: which files, in which order, what becomes of
// the ones that cannot be read, progress and cancel.

#include "SummaryFixtures.h"
#include "model/Windows1251.h"
#include "summary/Csv.h"
#include "summary/FolderWalk.h"
#include "summary/Summary.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvel;
using namespace korvel::summary;
using namespace korvel::summary::testing;

namespace {

// Builds trees of record files in a temporary folder, reads them with summarizeFolders and
// compares the FolderSummary and the callback calls with what the tree should give. One test asks
// recordFilesOtherNamesMayReach about links instead. Each test gets a fixture of its own, so no
// tree is shared; a tree is filled first, then changed through links, permissions or file times,
// and only then read. Expected lists are written in path order, because the order of rows,
// unreadable entries and repeats is part of what is checked. The helpers copyRecords and
// repeatLines serve the tests about copies, where one record counts and the others are listed as
// repeats.
class FolderTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to write
    // files under an invalid temporary path.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString at(const QString &relative) const { return dir.filePath(relative); }

    // Readable records, unreadable files, a file and a folder that are no records.
    void makeMixedFolder()
    {
        // The seven names ending in .cry in either case are what filesFound should count: four
        // readable records and three files under c/. The mixed-case y.CRY, the hidden file and the
        // record inside a folder itself named dir.cry are there because a simpler name filter
        // could lose them or take the folder for a file.
        ASSERT_TRUE(writeRecord(
            at(QStringLiteral("a/x.cry")), { session::SelfAssessment, "Иванов", "Мастер", scores(5) }));
        ASSERT_TRUE(writeRecord(
            at(QStringLiteral("a/b/y.CRY")), { session::ByManager, "Иванов", "Мастер", scores(9) }));
        ASSERT_TRUE(writeRecord(
            at(QStringLiteral(".hidden.cry")), { session::ByClient, "Петров", "Мастер", scores(2) }));
        ASSERT_TRUE(writeRecord(
            at(QStringLiteral("dir.cry/z.cry")), { session::ByColleague, "Петров", "Мастер", scores(3) }));
        // Written with a key other than DefaultKey, so it has the form of a record but must end up
        // among the unreadable files.
        ASSERT_TRUE(writeRecord(at(QStringLiteral("c/foreign.cry")),
            { session::SelfAssessment, "Чужой", "Мастер", scores(4) }, QByteArray("another key")));
        ASSERT_TRUE(writeBytes(at(QStringLiteral("c/garbage.cry")), "not a record at all"));
        ASSERT_TRUE(writeBytes(at(QStringLiteral("c/empty.cry")), ""));
        // These two must not be counted at all, not even as unreadable: one has another extension,
        // the other has .cry in the middle of its name but not at the end.
        ASSERT_TRUE(writeBytes(at(QStringLiteral("notes.txt")), "abcdef"));
        ASSERT_TRUE(writeBytes(at(QStringLiteral("a/x.cry.bak")), "abcdef"));
    }

    // Made anew for each test and removed with its content when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(FolderTest, ReadsEveryRecordFileInPathOrderAndKeepsTheUnreadable)
{
    makeMixedFolder();
    QStringList rows;
    std::vector<std::pair<qsizetype, qsizetype>> progress;
    ReadCallbacks callbacks;
    // The callback appends to rows without a lock, so the tests rely on record callbacks coming
    // one at a time and in path order, even when several threads read.
    callbacks.record = [&](const RecordRow &row) { rows << row.relativePath; };
    callbacks.progress = [&](qsizetype done, qsizetype total, bool) { progress.emplace_back(done, total); };

    const FolderSummary s = summarizeFolders({ dir.path() }, DefaultKey, {}, callbacks);

    EXPECT_EQ(s.filesFound, 7);
    EXPECT_EQ(s.recordsRead, 4);
    EXPECT_FALSE(s.cancelled);
    // Only the four readable records get a row. The order is that of the relative paths: the dot
    // of .hidden.cry sorts before the letters, and a/b/ before a/x.cry.
    EXPECT_EQ(rows,
        QStringList({ QStringLiteral(".hidden.cry"), QStringLiteral("a/b/y.CRY"), QStringLiteral("a/x.cry"),
            QStringLiteral("dir.cry/z.cry") }));

    const QStringList unreadable { QStringLiteral("c/empty.cry"), QStringLiteral("c/foreign.cry"),
        QStringLiteral("c/garbage.cry") };
    // The sizes must be equal before the loop indexes s.unreadable by the positions of the
    // expected list; ASSERT ends the test here instead of letting it read past the end.
    ASSERT_EQ(s.unreadable.size(), std::size_t(unreadable.size()));
    for (qsizetype i = 0; i < unreadable.size(); ++i) {
        const QString path = at(unreadable[i]);
        EXPECT_EQ(s.unreadable[std::size_t(i)].path, QDir::toNativeSeparators(path));
        // The record reader's own message, as the viewer would show it.
        const QString message = records::readRecordFile(path, DefaultKey, session::NoForm).error;
        EXPECT_FALSE(message.isEmpty());
        EXPECT_EQ(s.unreadable[std::size_t(i)].message, message);
    }

    ASSERT_FALSE(progress.empty());
    // Unreadable files move the progress on as well: done ends at 7, the number of files found,
    // and not at the 4 records read.
    EXPECT_EQ(progress.back(), std::make_pair(qsizetype(7), qsizetype(7)));
    // Equal neighbours are allowed, so a call may repeat the last count, but the count must not go
    // back.
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1].first, progress[i].first);

    ASSERT_EQ(s.people.size(), 2u);
    EXPECT_EQ(s.people[0].subjectName, QStringLiteral("Иванов"));
    EXPECT_EQ(s.people[0].group(RaterGroup::Self).recordCount, 1);
    EXPECT_EQ(s.people[0].group(RaterGroup::Manager).recordCount, 1);
    EXPECT_EQ(s.people[1].subjectName, QStringLiteral("Петров"));
    // The one client record and the one colleague record are each alone in their group, below the
    // default minimum of three raters, so both are counted as hidden.
    EXPECT_EQ(s.people[1].hiddenRecordCount, 2);
}

TEST_F(FolderTest, MissingFolderIsListedAndAFileReachedTwiceCountsOnce)
{
    makeMixedFolder();
    const QString missing = at(QStringLiteral("nowhere"));
    // The subfolder a lies inside the first folder, and the last argument is the first folder
    // again with a trailing slash. Neither may add to the seven files. The missing folder adds one
    // entry to the three unreadable files, which makes four.
    const FolderSummary s = summarizeFolders(
        { dir.path(), at(QStringLiteral("a")), missing, dir.path() + QStringLiteral("/") }, DefaultKey, {});
    EXPECT_EQ(s.filesFound, 7);
    EXPECT_EQ(s.recordsRead, 4);
    // In the order of the folders given: the missing one after the files of the first.
    ASSERT_EQ(s.unreadable.size(), 4u);
    EXPECT_EQ(s.unreadable.back().path, QDir::toNativeSeparators(missing));
    EXPECT_TRUE(s.unreadable.back().message.contains(QDir::toNativeSeparators(missing)))
        << utf8(s.unreadable.back().message);
    EXPECT_TRUE(s.unreadable.back().folder);
    EXPECT_EQ(s.unreadableFolders, 1);
}

// A file is one file however it is reached: through a link to its folder,
// a hard link, a folder given inside another.
TEST_F(FolderTest, AFileReachedThroughALinkCountsOnce)
{
    // Three further ways lead to files already reached through the first folder: a symbolic link
    // to the whole folder, a hard link to a/x.cry, and the subfolder a/b given by itself.
    // Comparing path strings would not be enough, since the hard link shares neither folder nor
    // name with a/x.cry.
    makeMixedFolder();
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString linked = other.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(dir.path(), linked));
    const QString hard = other.filePath(QStringLiteral("hard.cry"));
    ASSERT_EQ(::link(QFile::encodeName(at(QStringLiteral("a/x.cry"))).constData(),
                  QFile::encodeName(hard).constData()),
        0);

    QStringList rows;
    ReadCallbacks callbacks;
    callbacks.record = [&](const RecordRow &row) { rows << row.relativePath; };
    // The linked folder is followed here because it is given as an argument. The same link is met
    // again inside other.path(), beside hard.cry, and the totals still have to stay those of the
    // first folder alone.
    const FolderSummary s = summarizeFolders(
        { dir.path(), linked, other.path(), at(QStringLiteral("a/b")) }, DefaultKey, {}, callbacks);
    EXPECT_EQ(s.filesFound, 7);
    EXPECT_EQ(s.recordsRead, 4);
    EXPECT_EQ(s.unreadable.size(), 3u);
    // The first way to a file is the one it is known by.
    EXPECT_EQ(rows,
        QStringList({ QStringLiteral(".hidden.cry"), QStringLiteral("a/b/y.CRY"), QStringLiteral("a/x.cry"),
            QStringLiteral("dir.cry/z.cry") }));
    ASSERT_EQ(s.people.size(), 2u);
    EXPECT_EQ(s.people[0].group(RaterGroup::Self).recordCount, 1);
    EXPECT_EQ(s.people[0].group(RaterGroup::Manager).recordCount, 1);
    EXPECT_EQ(s.people[1].hiddenRecordCount, 2);
}

// What the tool compares with its outputs before reading: links to files
// deep in the tree, and with everyFile the files as well; never what a
// linked folder holds, nor a link to nothing or to a folder.
TEST_F(FolderTest, FilesOtherNamesMayReachAreFoundInEverySubfolder)
{
    makeMixedFolder();
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("deep/er/est"))));
    // The target is notes.txt, which is no .cry file by its own name. The link is expected in the
    // result because of the link's name, again in upper case.
    ASSERT_TRUE(QFile::link(at(QStringLiteral("notes.txt")), at(QStringLiteral("deep/er/est/to-notes.CRY"))));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("a/x.cry")), at(QStringLiteral("deep/to-x.cry"))));
    // The next three must be left out: a link whose target does not exist, a link to a folder that
    // carries the .cry ending, and one without it. If a link to a were followed, a/x.cry and
    // a/b/y.CRY would turn up a second time under deep/.
    ASSERT_TRUE(QFile::link(at(QStringLiteral("gone")), at(QStringLiteral("deep/er/to-nothing.cry"))));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("a")), at(QStringLiteral("deep/er/to-a.cry"))));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("a")), at(QStringLiteral("deep/er/linked-a"))));

    // Turns the paths found into names relative to the temporary folder, in the order returned.
    // Since lists are compared and not sets, the order must be the same with one thread and with
    // four.
    const auto found = [&](bool everyFile, int threads) {
        QStringList names;
        for (const std::filesystem::path &p : recordFilesOtherNamesMayReach(
                 std::filesystem::path(QFile::encodeName(dir.path()).toStdString()), everyFile, threads))
            names << QDir(dir.path()).relativeFilePath(QFile::decodeName(p.c_str()));
        return names;
    };
    const QStringList links { QStringLiteral("deep/er/est/to-notes.CRY"), QStringLiteral("deep/to-x.cry") };
    const QStringList all { QStringLiteral(".hidden.cry"), QStringLiteral("a/b/y.CRY"),
        QStringLiteral("a/x.cry"), QStringLiteral("c/empty.cry"), QStringLiteral("c/foreign.cry"),
        QStringLiteral("c/garbage.cry"), QStringLiteral("deep/er/est/to-notes.CRY"),
        QStringLiteral("deep/to-x.cry"), QStringLiteral("dir.cry/z.cry") };
    for (const int threads : { 1, 4 }) {
        EXPECT_EQ(found(false, threads), links) << threads;
        EXPECT_EQ(found(true, threads), all) << threads;
    }
}

// Entries named .cry that are no regular file are listed with the reason,
// and none of them holds the reading up: not a FIFO without a writer, not a
// device.
TEST_F(FolderTest, EntriesThatAreNoFileAreListedWithTheReason)
{
    ASSERT_TRUE(writeRecord(
        at(QStringLiteral("good.cry")), { session::SelfAssessment, "Иванов", "Мастер", scores(5) }));
    const QString fifo = at(QStringLiteral("fifo.cry"));
    // Opening a FIFO for reading blocks until some process opens it for writing, and nobody does
    // so here. The reader therefore has to find out what the entry is before it opens it in the
    // ordinary way.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString dangling = at(QStringLiteral("dangling.cry"));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("gone.cry")), dangling));
    const QString device = at(QStringLiteral("device.cry"));
    // Reading /dev/zero never reaches an end, so a reader that followed this link and read the
    // whole file would not come back.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    const QString locked = at(QStringLiteral("locked.cry"));
    ASSERT_TRUE(writeRecord(locked, { session::SelfAssessment, "Петров", "Мастер", scores(5) }));
    ASSERT_TRUE(QFile::setPermissions(locked, {}));
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("folder/inside"))));
    ASSERT_TRUE(QFile::link(at(QStringLiteral("folder")), at(QStringLiteral("linked-folder.cry"))));

    // Runs on a thread of its own so that the test can notice a reading that hangs. The future of
    // std::async waits for its task when it is destroyed, so returning early without releasing the
    // reader would hang the test as well.
    auto reading
        = std::async(std::launch::async, [&] { return summarizeFolders({ dir.path() }, DefaultKey, {}); });
    if (reading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // Blocked on the FIFO: a writer lets it go, and the test fails.
        QFile writer(fifo);
        (void)writer.open(QIODevice::WriteOnly);
        writer.close();
        reading.wait();
        FAIL() << "the reading waited on a FIFO";
    }
    const FolderSummary s = reading.get();

    auto cannotOpen = [](const QString &path, const QString &reason) {
        return QStringLiteral("Cannot open file %1: %2").arg(QDir::toNativeSeparators(path), reason);
    };
    // In path order, as the results are: dangling, device, fifo, and then locked where it applies.
    // good.cry lies between fifo and locked but is readable, so it leaves no entry.
    std::vector<std::pair<QString, QString>> expected {
        { dangling, cannotOpen(dangling, QStringLiteral("ссылка ведёт на файл, которого нет")) },
        { device, cannotOpen(device, QStringLiteral("это устройство, а не файл")) },
        { fifo, cannotOpen(fifo, QStringLiteral("это канал (FIFO), а не файл")) },
    };
    // Permissions do not stop root, so locked.cry is then a second record read instead of a fourth
    // unreadable entry. The total of five files found is the same either way.
    const bool root = ::geteuid() == 0; // root reads any file
    if (!root)
        expected.emplace_back(locked, cannotOpen(locked, QString::fromLocal8Bit(std::strerror(EACCES))));
    // A linked folder is not followed, whatever its name.
    EXPECT_EQ(s.filesFound, 5);
    EXPECT_EQ(s.recordsRead, root ? 2 : 1);
    ASSERT_EQ(s.unreadable.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(utf8(s.unreadable[i].path), utf8(QDir::toNativeSeparators(expected[i].first)));
        EXPECT_EQ(utf8(s.unreadable[i].message), utf8(expected[i].second));
        EXPECT_FALSE(s.unreadable[i].folder);
    }
    EXPECT_EQ(s.unreadableFolders, 0);
}

TEST_F(FolderTest, AFolderThatCannotBeListedIsCountedAsAFolder)
{
    // Root can list a folder without any permissions, so the case under test could not be set up.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root lists any folder";
    ASSERT_TRUE(
        writeRecord(at(QStringLiteral("a.cry")), { session::SelfAssessment, "Иванов", "Мастер", scores(5) }));
    ASSERT_TRUE(writeBytes(at(QStringLiteral("b.cry")), "not a record"));
    ASSERT_TRUE(writeRecord(
        at(QStringLiteral("closed/c.cry")), { session::ByManager, "Иванов", "Мастер", scores(5) }));
    const QString closed = at(QStringLiteral("closed"));
    ASSERT_TRUE(QFile::setPermissions(closed, {}));
    const FolderSummary s = summarizeFolders({ dir.path() }, DefaultKey, {});
    // Restored straight after the reading and before the assertions, because a failing ASSERT
    // leaves the test at once and the temporary folder could then not be cleared of what closed
    // holds.
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Only a.cry and b.cry are found. The record in the closed folder is unknown to the reader, so
    // it is not counted as a file; the folder itself takes one entry in unreadable and one in
    // unreadableFolders.
    EXPECT_EQ(s.filesFound, 2);
    EXPECT_EQ(s.recordsRead, 1);
    ASSERT_EQ(s.unreadable.size(), 2u);
    EXPECT_FALSE(s.unreadable[0].folder);
    EXPECT_TRUE(s.unreadable[1].folder);
    // The folder is shown with a trailing separator, unlike a missing folder given as an argument,
    // which is listed just as it was given.
    EXPECT_EQ(s.unreadable[1].path, QDir::toNativeSeparators(closed + QStringLiteral("/")));
    EXPECT_EQ(s.unreadableFolders, 1);
}

// As a zip made on Windows unpacks here: the names are Windows-1251 bytes,
// which are no UTF-8. Each file is opened by its bytes and shown with a
// replacement character for every byte that is no text.
TEST_F(FolderTest, NamesThatAreNoTextAreReadAndShownWithReplacementCharacters)
{
    const QString folder = at(QStringLiteral("zip"));
    // QTemporaryDir cannot remove a name that is no text.
    struct RemovedAtEnd
    {
        std::filesystem::path path;
        ~RemovedAtEnd()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } const removed { QFile::encodeName(folder).toStdString() };
    // writeRecord takes its name as text, so the record is first written under a plain name, its
    // bytes are read back, and the file is removed. The same bytes are then stored under the raw
    // name through make.
    ASSERT_TRUE(writeRecord(
        at(QStringLiteral("zip/made.cry")), { session::ByManager, "Иванов И.И.", "Мастер", scores(5) }));
    const QByteArray letters = [&] {
        QFile f(at(QStringLiteral("zip/made.cry")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(letters.isEmpty());
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("zip/made.cry"))));
    // Uses the system calls directly, because the name has to reach the file system as these very
    // bytes. O_EXCL makes the call fail if the name exists already, so two files cannot silently
    // become one.
    auto make = [&](const QString &name, const QByteArray &bytes) {
        const QByteArray path = QFile::encodeName(folder) + '/' + *model::encodeWindows1251(name);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        return fd >= 0 && ::write(fd, bytes.constData(), std::size_t(bytes.size())) == ssize_t(bytes.size())
            && ::close(fd) == 0;
    };
    ASSERT_TRUE(make(QStringLiteral("Иванов И.И..cry"), letters));
    ASSERT_TRUE(make(QStringLiteral("Петров П.П..cry"), "not a record"));

    QStringList rows;
    ReadCallbacks callbacks;
    callbacks.record = [&](const RecordRow &row) { rows << row.relativePath; };
    // The second round gives the same folder twice: files whose names are no text must also be
    // recognised as already seen, with the same counts as in the first round.
    for (const QStringList &folders : { QStringList { folder }, QStringList { folder, folder } }) {
        rows.clear();
        const FolderSummary s = summarizeFolders(folders, DefaultKey, {}, callbacks);
        EXPECT_EQ(s.filesFound, 2);
        EXPECT_EQ(s.recordsRead, 1);
        const QString r = QString(QChar::ReplacementCharacter);
        // Six letters, a space, and two initials with their dots: the eight letters turn into
        // eight replacement characters, while the space, the dots and .cry stay. Both files are
        // shown under this same name, so the shown path cannot be used to open a file or to tell
        // the two apart.
        EXPECT_EQ(rows,
            QStringList { r.repeated(6) + QStringLiteral(" ") + r + QStringLiteral(".") + r
                + QStringLiteral("..cry") });
        ASSERT_EQ(s.unreadable.size(), 1u);
        const QString shown = QDir::toNativeSeparators(folder + QStringLiteral("/") + r.repeated(6)
            + QStringLiteral(" ") + r + QStringLiteral(".") + r + QStringLiteral("..cry"));
        EXPECT_EQ(utf8(s.unreadable[0].path), utf8(shown));
        EXPECT_TRUE(
            s.unreadable[0].message.contains(QStringLiteral("Файл %1 не является записью").arg(shown)))
            << utf8(s.unreadable[0].message);
    }
}

TEST_F(FolderTest, ManyFilesGiveTheSameResultOnAnyNumberOfThreads)
{
    constexpr int Count = 600;
    QStringList expectedRows;
    for (int i = 0; i < Count; ++i) {
        // The number is padded to four digits so that sorting the strings gives the same order as
        // the numbers within a folder.
        const QString relative = QStringLiteral("p%1/r%2.cry").arg(i % 7).arg(i, 4, 10, QLatin1Char('0'));
        const QByteArray name = QStringLiteral("Человек %1").arg(i % 40).toUtf8();
        // The form goes by i % 5 and the person by i % 40, so a person has the same form in all of
        // their 15 records. The scores repeat only every 208 files (13 times 16), and together
        // with the person only every 1040, more than the 600 written. No two records are therefore
        // identical copies, and the repeats come from the self-assessments alone.
        const PlannedRecord plan { i % 5, name.constData(), "Мастер", scores(1 + i % 13, { { i % 16, 0 } }) };
        ASSERT_TRUE(writeRecord(at(relative), plan));
        expectedRows << relative;
    }
    std::sort(expectedRows.begin(), expectedRows.end());

    std::vector<QStringList> orders;
    std::vector<QByteArray> tables;
    // Each run gathers its rows and figures anew; afterwards the figures of all runs are compared
    // with those of the first, which uses one thread.
    for (int threads : { 1, 3, 8, 0 }) {
        SummaryOptions options;
        options.readerThreads = threads;
        QStringList rows;
        ReadCallbacks callbacks;
        callbacks.record = [&](const RecordRow &row) { rows << row.relativePath; };
        const FolderSummary s = summarizeFolders({ dir.path() }, DefaultKey, options, callbacks);
        EXPECT_EQ(s.recordsRead, Count) << threads << " threads";
        EXPECT_TRUE(s.unreadable.empty());
        EXPECT_EQ(rows, expectedRows) << threads << " threads";
        ASSERT_EQ(s.people.size(), 40u);
        QByteArray figures;
        for (const PersonSummary &p : s.people) {
            for (const GroupFigures &g : p.groups) {
                figures += QByteArray::number(g.recordCount) + ' ';
                // Seventeen significant digits tell any two different doubles apart, so a mean
                // that changed in its last bit, for instance because values were added in another
                // order, would show up as a difference.
                for (const CompetencyFigures &f : g.competencies)
                    figures += QByteArray::number(f.count) + ':' + QByteArray::number(f.mean, 'g', 17) + ' ';
            }
        }
        // Fifteen self-assessments of each of eight people, one of them counts.
        EXPECT_EQ(s.repeats.size(), 8u * 14) << threads << " threads";
        for (const RepeatedRecord &r : s.repeats)
            figures
                += QByteArray::number(r.index) + ' ' + r.path.toUtf8() + ' ' + r.countedPath.toUtf8() + '\n';
        tables.push_back(figures);
    }
    for (const QByteArray &t : tables)
        EXPECT_EQ(t, tables.front());
}

// Every .cry file under from copied to the same place under to, byte for byte.
void copyRecords(const QString &from, const QString &to)
{
    QDirIterator it(from, { QStringLiteral("*.cry") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The target may lie inside the source, as backup lies inside the data folder, and the
        // iterator may come upon copies just made. Without this check they would be copied again
        // into a deeper backup folder.
        if (path.startsWith(to + u'/'))
            continue;
        const QString copy = to + u'/' + QDir(from).relativeFilePath(path);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).absolutePath()));
        ASSERT_TRUE(QFile::copy(path, copy)) << utf8(copy);
    }
}

// Gives each repeat as "path -> counted path", relative to the folder and with forward slashes, in
// the order of s.repeats, so that a test can compare plain lists.
QStringList repeatLines(const FolderSummary &s, const QString &folder)
{
    QStringList lines;
    const QDir base(folder);
    for (const RepeatedRecord &r : s.repeats)
        lines << base.relativeFilePath(QDir::fromNativeSeparators(r.path)) + QStringLiteral(" -> ")
                + base.relativeFilePath(QDir::fromNativeSeparators(r.countedPath));
    return lines;
}

TEST_F(FolderTest, CopiesInASubfolderCountOnceAndAreListedAsRepeats)
{
    using namespace session;
    const QString data = at(QStringLiteral("Данные"));
    const PlannedRecord plans[] = { { SelfAssessment, "Иванов", "Мастер", scores(5) },
        { ByManager, "Иванов", "Мастер", scores(9) }, { ByClient, "Иванов", "Мастер", scores(2) },
        { ByClient, "Иванов", "Мастер", scores(3) }, { ByClient, "Иванов", "Мастер", scores(4) } };
    const char *files[] = { "self.cry", "m/manager.cry", "c1.cry", "c2.cry", "z/c3.cry" };
    for (std::size_t i = 0; i < std::size(plans); ++i)
        ASSERT_TRUE(writeRecord(data + u'/' + QString::fromUtf8(files[i]), plans[i]));
    // Read before the copies exist. Its table is the measure for the reading with copies, and its
    // empty list of repeats shows that three client records without a name, with different scores,
    // are not taken for one another.
    const FolderSummary alone = summarizeFolders({ data }, DefaultKey, {});
    ASSERT_TRUE(alone.repeats.empty());

    copyRecords(data, data + QStringLiteral("/backup"));
    QStringList rows;
    std::vector<qsizetype> indexes;
    ReadCallbacks callbacks;
    callbacks.record = [&](const RecordRow &row) {
        rows << row.relativePath;
        indexes.push_back(row.index);
        EXPECT_FALSE(row.repeat) << "known only once all are read";
    };
    const FolderSummary s = summarizeFolders({ data }, DefaultKey, {}, callbacks);

    EXPECT_EQ(s.filesFound, 10);
    EXPECT_EQ(s.recordsRead, 10);
    EXPECT_TRUE(s.unreadable.empty());
    ASSERT_EQ(s.people.size(), 1u);
    EXPECT_EQ(s.people[0].group(RaterGroup::Self).recordCount, 1);
    EXPECT_EQ(s.people[0].group(RaterGroup::Clients).recordCount, 3);
    // All ten files are read, yet the table must be the same as from the five originals: the
    // copies change neither the counts nor the figures.
    EXPECT_EQ(summaryCsv(s.people), summaryCsv(alone.people));
    // The copies are the repeats, in path order, with the index of their rows.
    EXPECT_EQ(repeatLines(s, data),
        QStringList({ QStringLiteral("backup/c1.cry -> c1.cry"), QStringLiteral("backup/c2.cry -> c2.cry"),
            QStringLiteral("backup/m/manager.cry -> m/manager.cry"),
            QStringLiteral("backup/self.cry -> self.cry"), QStringLiteral("backup/z/c3.cry -> z/c3.cry") }));
    ASSERT_EQ(rows.size(), 10);
    for (std::size_t i = 0; i < indexes.size(); ++i)
        EXPECT_EQ(indexes[i], qsizetype(i));
    // The index of a repeat is its position among the record callbacks, counted from 0, so looking
    // it up in rows must lead to the repeat's own path and not to that of the record counted
    // instead.
    for (const RepeatedRecord &r : s.repeats) {
        ASSERT_GE(r.index, 0);
        ASSERT_LT(r.index, rows.size());
        EXPECT_EQ(at(QStringLiteral("Данные/") + rows[r.index]), QDir::fromNativeSeparators(r.path));
    }

    // Read as two folders, the one nearer the top of its folder counts, even
    // in the second folder.
    const FolderSummary two
        = summarizeFolders({ data + QStringLiteral("/backup"), data + QStringLiteral("/m") }, DefaultKey, {});
    ASSERT_EQ(two.repeats.size(), 1u);
    EXPECT_EQ(
        QDir::fromNativeSeparators(two.repeats[0].path), data + QStringLiteral("/backup/m/manager.cry"));
    EXPECT_EQ(
        QDir::fromNativeSeparators(two.repeats[0].countedPath), data + QStringLiteral("/m/manager.cry"));
    EXPECT_EQ(two.repeats[0].index, 2); // after backup/c1.cry and backup/c2.cry
}

// Files that are no record among the records, a missing folder before them:
// a repeat still names its own row and path and the record counted instead.
TEST_F(FolderTest, RepeatsAmongUnreadableFilesNameTheirOwnRows)
{
    using namespace session;
    const QString data = at(QStringLiteral("Данные"));
    ASSERT_TRUE(writeRecord(data + QStringLiteral("/b.cry"), { ByClient, "Иванов", "Мастер", scores(3) }));
    ASSERT_TRUE(writeRecord(data + QStringLiteral("/d.cry"), { ByManager, "Иванов", "Мастер", scores(9) }));
    copyRecords(data, data + QStringLiteral("/z"));
    for (const char *bad : { "/a.cry", "/c.cry", "/z/a.cry", "/z/c.cry", "/z/e.cry" })
        ASSERT_TRUE(writeBytes(data + QString::fromUtf8(bad), "not a record"));

    QStringList rows;
    ReadCallbacks callbacks;
    callbacks.record = [&](const RecordRow &row) { rows << row.relativePath; };
    // The index counts rows and not files. z/b.cry is the sixth file of the data folder, after a,
    // b, c, d and z/a, but only the third record, so its index is 2. The missing folder takes no
    // row either; with the five bad files it makes six unreadable entries.
    const FolderSummary s
        = summarizeFolders({ at(QStringLiteral("missing")), data }, DefaultKey, {}, callbacks);
    EXPECT_EQ(s.unreadable.size(), 6u);
    ASSERT_EQ(rows,
        QStringList({ QStringLiteral("b.cry"), QStringLiteral("d.cry"), QStringLiteral("z/b.cry"),
            QStringLiteral("z/d.cry") }));
    ASSERT_EQ(s.repeats.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const RepeatedRecord &r = s.repeats[i];
        EXPECT_EQ(r.index, qsizetype(2 + i));
        EXPECT_EQ(QDir::fromNativeSeparators(r.path), data + u'/' + rows[r.index]);
        EXPECT_EQ(QDir::fromNativeSeparators(r.countedPath), data + u'/' + rows[qsizetype(i)]);
    }
}

TEST_F(FolderTest, TheLatestRecordOfAnAssessorCountsByDateOrElseByFileTime)
{
    using namespace session;
    // Three copies of one client's record: one client, below the minimum.
    const PlannedRecord client { ByClient, "Петров", "Мастер", scores(13), "ООО Заря" };
    for (const char *file : { "client-a.cry", "client-b.cry", "client-c.cry" })
        ASSERT_TRUE(writeRecord(at(QString::fromUtf8(file)), client));
    ASSERT_TRUE(writeRecord(at(QStringLiteral("manager.cry")), { ByManager, "Петров", "Мастер", scores(4) }));
    // Two self-assessments: the later one counts, though it comes first.
    ASSERT_TRUE(writeRecord(at(QStringLiteral("a-self.cry")),
        { SelfAssessment, "Петров", "Мастер", scores(8), nullptr, "5 Mar 2027" }));
    ASSERT_TRUE(writeRecord(at(QStringLiteral("b-self.cry")),
        { SelfAssessment, "Петров", "Мастер", scores(2), nullptr, "06.03.2026" }));
    // Dates that cannot be read: the file written last counts.
    ASSERT_TRUE(writeRecord(at(QStringLiteral("x-colleague.cry")),
        { ByColleague, "Петров", "Мастер", scores(6), "Сидоров", "весной" }));
    ASSERT_TRUE(writeRecord(at(QStringLiteral("y-colleague.cry")),
        { ByColleague, "Петров", "Мастер", scores(10), "СИДОРОВ", "3/5/26" }));
    // The file has to be open for setFileTime to work. Setting the times explicitly keeps the
    // result independent of how fast the test writes its files.
    const auto setTime = [this](const char *file, const QDateTime &time) {
        QFile f(at(QString::fromUtf8(file)));
        return f.open(QIODevice::ReadWrite) && f.setFileTime(time, QFileDevice::FileModificationTime);
    };
    // One second apart, with the file that comes first by path being the later one. The two
    // spellings of the assessor differ only in case and must be taken as one person.
    ASSERT_TRUE(setTime("x-colleague.cry", QDateTime(QDate(2026, 3, 5), QTime(12, 0, 1))));
    ASSERT_TRUE(setTime("y-colleague.cry", QDateTime(QDate(2026, 3, 5), QTime(12, 0, 0))));

    SummaryOptions options;
    options.minimumRaters = 1;
    FolderSummary s = summarizeFolders({ dir.path() }, DefaultKey, options);
    ASSERT_EQ(s.people.size(), 1u);
    const PersonSummary &p = s.people[0];
    EXPECT_EQ(p.group(RaterGroup::Clients).recordCount, 1);
    EXPECT_EQ(p.group(RaterGroup::Self).recordCount, 1);
    EXPECT_EQ(p.group(RaterGroup::Self).competencies[0].mean, 8);
    EXPECT_EQ(p.group(RaterGroup::Colleagues).recordCount, 1);
    EXPECT_EQ(p.group(RaterGroup::Colleagues).competencies[0].mean, 6);
    // One client, one manager and one colleague make three; the self-assessment is not among the
    // raters.
    EXPECT_EQ(p.group(RaterGroup::AllRaters).recordCount, 3);
    EXPECT_EQ(repeatLines(s, dir.path()),
        QStringList({ QStringLiteral("b-self.cry -> a-self.cry"),
            QStringLiteral("client-b.cry -> client-a.cry"), QStringLiteral("client-c.cry -> client-a.cry"),
            QStringLiteral("y-colleague.cry -> x-colleague.cry") }));

    // The other file written later turns it round.
    ASSERT_TRUE(setTime("y-colleague.cry", QDateTime(QDate(2026, 3, 5), QTime(12, 0, 2))));
    s = summarizeFolders({ dir.path() }, DefaultKey, options);
    EXPECT_EQ(s.people[0].group(RaterGroup::Colleagues).competencies[0].mean, 10);

    // At the minimum of three the one client is hidden.
    s = summarizeFolders({ dir.path() }, DefaultKey, {});
    EXPECT_TRUE(s.people[0].group(RaterGroup::Clients).hidden);
    EXPECT_EQ(s.people[0].hiddenRecordCount, 2);
}

TEST_F(FolderTest, ByteIdenticalCopiesOfARecordWithoutAFormAreRepeats)
{
    // A session without a form says nothing about who assessed, so such records can be matched
    // only by their content. The letters are built once and written three times, which makes the
    // files equal byte for byte.
    session::AssessmentSession noForm = sessionOf({ session::SelfAssessment, "Петров", "Мастер", scores(3) });
    noForm.formKind = session::NoForm;
    QString error;
    const std::optional<QByteArray> letters = records::recordLetters(noForm, DefaultKey, &error);
    ASSERT_TRUE(letters) << utf8(error);
    ASSERT_TRUE(writeBytes(at(QStringLiteral("a.cry")), *letters));
    ASSERT_TRUE(writeBytes(at(QStringLiteral("sub/a.cry")), *letters));
    ASSERT_TRUE(writeBytes(at(QStringLiteral("b.cry")), *letters));
    // Another record without a form: counted beside them, as before.
    noForm.scores[0] = 9;
    const std::optional<QByteArray> other = records::recordLetters(noForm, DefaultKey, &error);
    ASSERT_TRUE(other) << utf8(error);
    ASSERT_TRUE(writeBytes(at(QStringLiteral("c.cry")), *other));

    const FolderSummary s = summarizeFolders({ dir.path() }, DefaultKey, {});
    EXPECT_EQ(s.recordsRead, 4);
    ASSERT_EQ(s.people.size(), 1u);
    // Three equal files count as one and the record with the changed score as another, so two of
    // the four records read are counted.
    EXPECT_EQ(s.people[0].noFormRecordCount, 2);
    EXPECT_EQ(repeatLines(s, dir.path()),
        QStringList({ QStringLiteral("b.cry -> a.cry"), QStringLiteral("sub/a.cry -> a.cry") }));
}

// More files than the reader holds at once: it reports while the folders
// are still walked, and says when the total is the real one.
TEST_F(FolderTest, ProgressSaysWhenTheWalkIsOver)
{
    // That is 4196 files. Their content is no record, which does not matter here: an unreadable
    // file counts towards done just like a readable one.
    constexpr int Count = 64 * 64 + 100;
    for (int i = 0; i < Count; ++i)
        ASSERT_TRUE(writeBytes(at(QStringLiteral("d%1/f%2.cry").arg(i % 3).arg(i)), "x"));
    struct Call
    {
        qsizetype done, total;
        bool allFound;
    };
    std::vector<Call> calls;
    ReadCallbacks callbacks;
    callbacks.progress = [&](qsizetype done, qsizetype total, bool allFound) {
        calls.push_back({ done, total, allFound });
    };
    SummaryOptions options;
    options.readerThreads = 1;

    const FolderSummary s = summarizeFolders({ dir.path() }, DefaultKey, options, callbacks);

    ASSERT_EQ(s.filesFound, Count);
    ASSERT_FALSE(calls.empty());
    // The first call has to come while the walk still goes on, with a total that is only what was
    // found so far and therefore below 4196.
    EXPECT_FALSE(calls.front().allFound);
    EXPECT_LT(calls.front().total, Count);
    bool over = false;
    for (const Call &call : calls) {
        // Once allFound has been true it must stay true. Until then total may grow from call to
        // call; from then on it must be 4196 in each call.
        EXPECT_TRUE(call.allFound || !over) << "the walk began again at " << call.done;
        over = call.allFound;
        if (call.allFound) {
            EXPECT_EQ(call.total, Count) << call.done;
        }
        EXPECT_LE(call.done, call.total);
    }
    EXPECT_TRUE(calls.back().allFound);
    EXPECT_EQ(calls.back().done, Count);
}

TEST_F(FolderTest, CancelStopsBetweenFiles)
{
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(writeRecord(at(QStringLiteral("r%1.cry").arg(i, 3, 10, QLatin1Char('0'))),
            { session::ByManager, "Иванов", "Мастер", scores(5) }));
    std::atomic<bool> cancel { false };
    int seen = 0;
    ReadCallbacks callbacks;
    callbacks.cancel = &cancel;
    callbacks.record = [&](const RecordRow &) {
        // The flag is set from inside the tenth callback. Whatever other threads may have read
        // ahead by then must be dropped, because exactly ten records may be reported and counted
        // out of 300.
        if (++seen == 10)
            cancel = true;
    };
    const FolderSummary s = summarizeFolders({ dir.path() }, DefaultKey, {}, callbacks);
    EXPECT_TRUE(s.cancelled);
    EXPECT_EQ(s.recordsRead, 10);
    EXPECT_EQ(seen, 10);

    // Cancelled before the start: nothing is read.
    const FolderSummary none = summarizeFolders({ dir.path() }, DefaultKey, {}, callbacks);
    EXPECT_TRUE(none.cancelled);
    EXPECT_EQ(none.recordsRead, 0);
}

} // namespace
