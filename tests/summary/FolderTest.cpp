// Reading folders of records: which files, in which order, what becomes of
// the ones that cannot be read, progress and cancel.

#include "SummaryFixtures.h"
#include "summary/Summary.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace korvel;
using namespace korvel::summary;
using namespace korvel::summary::testing;

namespace {

class FolderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString at(const QString &relative) const { return dir.filePath(relative); }

    // Readable records, unreadable files, a file and a folder that are no records.
    void makeMixedFolder()
    {
        ASSERT_TRUE(writeRecord(
            at(QStringLiteral("a/x.cry")), { session::SelfAssessment, "Иванов", "Мастер", scores(5) }));
        ASSERT_TRUE(writeRecord(
            at(QStringLiteral("a/b/y.CRY")), { session::ByManager, "Иванов", "Мастер", scores(9) }));
        ASSERT_TRUE(writeRecord(
            at(QStringLiteral(".hidden.cry")), { session::ByClient, "Петров", "Мастер", scores(2) }));
        ASSERT_TRUE(writeRecord(
            at(QStringLiteral("dir.cry/z.cry")), { session::ByColleague, "Петров", "Мастер", scores(3) }));
        ASSERT_TRUE(writeRecord(at(QStringLiteral("c/foreign.cry")),
            { session::SelfAssessment, "Чужой", "Мастер", scores(4) }, QByteArray("another key")));
        ASSERT_TRUE(writeBytes(at(QStringLiteral("c/garbage.cry")), "not a record at all"));
        ASSERT_TRUE(writeBytes(at(QStringLiteral("c/empty.cry")), ""));
        ASSERT_TRUE(writeBytes(at(QStringLiteral("notes.txt")), "abcdef"));
        ASSERT_TRUE(writeBytes(at(QStringLiteral("a/x.cry.bak")), "abcdef"));
    }

    QTemporaryDir dir;
};

TEST_F(FolderTest, ReadsEveryRecordFileInPathOrderAndKeepsTheUnreadable)
{
    makeMixedFolder();
    QStringList rows;
    std::vector<std::pair<qsizetype, qsizetype>> progress;
    ReadCallbacks callbacks;
    callbacks.record = [&](const RecordRow &row) { rows << row.relativePath; };
    callbacks.progress = [&](qsizetype done, qsizetype total, bool) { progress.emplace_back(done, total); };

    const FolderSummary s = summarizeFolders({ dir.path() }, DefaultKey, {}, callbacks);

    EXPECT_EQ(s.filesFound, 7);
    EXPECT_EQ(s.recordsRead, 4);
    EXPECT_FALSE(s.cancelled);
    EXPECT_EQ(rows,
        QStringList({ QStringLiteral(".hidden.cry"), QStringLiteral("a/b/y.CRY"), QStringLiteral("a/x.cry"),
            QStringLiteral("dir.cry/z.cry") }));

    const QStringList unreadable { QStringLiteral("c/empty.cry"), QStringLiteral("c/foreign.cry"),
        QStringLiteral("c/garbage.cry") };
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
    EXPECT_EQ(progress.back(), std::make_pair(qsizetype(7), qsizetype(7)));
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1].first, progress[i].first);

    ASSERT_EQ(s.people.size(), 2u);
    EXPECT_EQ(s.people[0].subjectName, QStringLiteral("Иванов"));
    EXPECT_EQ(s.people[0].group(RaterGroup::Self).recordCount, 1);
    EXPECT_EQ(s.people[0].group(RaterGroup::Manager).recordCount, 1);
    EXPECT_EQ(s.people[1].subjectName, QStringLiteral("Петров"));
    EXPECT_EQ(s.people[1].hiddenRecordCount, 2);
}

TEST_F(FolderTest, MissingFolderIsListedAndAFileReachedTwiceCountsOnce)
{
    makeMixedFolder();
    const QString missing = at(QStringLiteral("nowhere"));
    const FolderSummary s = summarizeFolders(
        { dir.path(), at(QStringLiteral("a")), missing, dir.path() + QStringLiteral("/") }, DefaultKey, {});
    EXPECT_EQ(s.filesFound, 7);
    EXPECT_EQ(s.recordsRead, 4);
    // In the order of the folders given: the missing one after the files of the first.
    ASSERT_EQ(s.unreadable.size(), 4u);
    EXPECT_EQ(s.unreadable.back().path, QDir::toNativeSeparators(missing));
    EXPECT_TRUE(s.unreadable.back().message.contains(QDir::toNativeSeparators(missing)))
        << utf8(s.unreadable.back().message);
}

TEST_F(FolderTest, ManyFilesGiveTheSameResultOnAnyNumberOfThreads)
{
    constexpr int Count = 600;
    QStringList expectedRows;
    for (int i = 0; i < Count; ++i) {
        const QString relative = QStringLiteral("p%1/r%2.cry").arg(i % 7).arg(i, 4, 10, QLatin1Char('0'));
        const QByteArray name = QStringLiteral("Человек %1").arg(i % 40).toUtf8();
        const PlannedRecord plan { i % 5, name.constData(), "Мастер", scores(1 + i % 13, { { i % 16, 0 } }) };
        ASSERT_TRUE(writeRecord(at(relative), plan));
        expectedRows << relative;
    }
    std::sort(expectedRows.begin(), expectedRows.end());

    std::vector<QStringList> orders;
    std::vector<QByteArray> tables;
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
                for (const CompetencyFigures &f : g.competencies)
                    figures += QByteArray::number(f.count) + ':' + QByteArray::number(f.mean, 'g', 17) + ' ';
            }
        }
        tables.push_back(figures);
    }
    for (const QByteArray &t : tables)
        EXPECT_EQ(t, tables.front());
}

// More files than the reader holds at once: it reports while the folders
// are still walked, and says when the total is the real one.
TEST_F(FolderTest, ProgressSaysWhenTheWalkIsOver)
{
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
    EXPECT_FALSE(calls.front().allFound);
    EXPECT_LT(calls.front().total, Count);
    bool over = false;
    for (const Call &call : calls) {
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
