// The summary job: one reading of the folders, one order of the commits,
// what a cancel leaves and how a failed output takes the others along or not.

#include "summary/SummaryJob.h"
#include "SummaryFixtures.h"
#include "summary/Changes.h"
#include "summary/Csv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

using namespace korvel;
using namespace korvel::summary;
using namespace korvel::summary::testing;

namespace {

// What every output of a job did, in the order it happened.
struct Log
{
    // The spies, the test's reader and the failure callback all append here, so one list shows
    // their order relative to each other.
    QStringList events;
    QStringList rows; // the relative paths fed to the spy
    // The job gets a pointer to this flag through its callbacks, so the log has to outlive the
    // run. A spy or a reader sets it to cancel from inside the job.
    std::atomic<bool> cancel { false };
};

// An output that writes nothing: it logs what the job asks of it, and fails
// or cancels where it is told to.
class Spy final : public JobOutput
{
public:
    // Names the one step that goes wrong. AtOpen, AtCheck and AtCommit are matched in step();
    // WhileFed shows through streamFailure() and CancelledAtCommit is handled in commit() itself.
    // None matches no step, so such a spy succeeds throughout.
    enum Fault { None, AtOpen, WhileFed, AtCheck, AtCommit, CancelledAtCommit };

    Spy(Log &log, const QString &name, Fault fault = None, QStringList watched = {})
        : JobOutput(name, QStringLiteral("/spy/") + name)
        , m_log(log)
        , m_fault(fault)
        , m_watched(std::move(watched))
    { }
    bool open(QString *error) override { return step(QStringLiteral("open"), AtOpen, error); }
    bool wantsRecords() const override { return true; }
    // Returns nothing, so an output cannot refuse a row here; trouble while being fed is told
    // later through streamFailure().
    void add(const RecordRow &row) override { m_log.rows << row.relativePath; }
    // An empty string means that the feeding went well. The table of failures below expects a text
    // from here to be reported at the Checking stage, before any commit.
    QString streamFailure() const override
    {
        return m_fault == WhileFed ? QStringLiteral("%1 failed while fed").arg(name()) : QString();
    }
    bool check(const JobContext &, QString *error) override
    {
        return step(QStringLiteral("check"), AtCheck, error);
    }
    bool commit(const JobContext &, QString *error) override
    {
        // The files committed before this one are on the disk by now.
        for (const QString &file : m_watched)
            m_log.events << QStringLiteral("%1 sees %2").arg(name(), QFileInfo(file).fileName());
        // A cancelled commit returns false like a failed one but leaves the error untouched. The
        // raised flag is what tells the two apart: the job must report an interruption and no
        // failure.
        if (m_fault == CancelledAtCommit) {
            m_log.events << QStringLiteral("commit %1").arg(name());
            m_log.cancel = true;
            return false;
        }
        return step(QStringLiteral("commit"), AtCommit, error);
    }

private:
    // The step is logged before its outcome is decided, so a failing step still appears in the
    // events. The error is written only when the step fails, in the form "failing failed at open",
    // which the table of failures spells out word for word.
    bool step(const QString &what, Fault failing, QString *error)
    {
        m_log.events << QStringLiteral("%1 %2").arg(what, name());
        if (m_fault != failing)
            return true;
        *error = QStringLiteral("%1 failed at %2").arg(name(), what);
        return false;
    }

    Log &m_log;
    Fault m_fault;
    QStringList m_watched;
};

// Gives each test a temporary folder of its own with five record files for two people, and a job
// set up over them. The outputs go beside the records folder and not into it, so they are not
// among the files read.
class SummaryJobTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on a
    // half-written folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        using namespace session;
        // The order gives the file names: r0 and r1 are Иванов, r2 and r3 are Петров. The person
        // filter test relies on this.
        const PlannedRecord plans[] = {
            { SelfAssessment, "Иванов И.И.", "Мастер", scores(7) },
            { ByManager, "Иванов И.И.", "Мастер", scores(9) },
            { SelfAssessment, "Петров П.П.", "Технолог", scores(5) },
            { ByColleague, "Петров П.П.", "Технолог", scores(6) },
        };
        int i = 0;
        for (const PlannedRecord &plan : plans)
            ASSERT_TRUE(writeRecord(folder() + QStringLiteral("/r%1.cry").arg(i++), plan));
        // A byte copy: a repeat, named in the records table.
        ASSERT_TRUE(QDir().mkpath(folder() + QStringLiteral("/sub")));
        // QFile::copy does not make folders, hence the mkpath before it. The copy brings the files
        // to five while the distinct records stay four.
        ASSERT_TRUE(
            QFile::copy(folder() + QStringLiteral("/r0.cry"), folder() + QStringLiteral("/sub/r0.cry")));
    }

    QString folder() const { return dir.filePath(QStringLiteral("records")); }
    QString file(const QString &name) const { return dir.filePath(name); }

    // The job over the folder, its reads counted.
    SummaryJob job(Log &log)
    {
        SummaryJob j;
        j.folders = QStringList { folder() };
        j.key = DefaultKey;
        j.files.summaryTable = file(QStringLiteral("summary.csv"));
        j.files.recordsTable = file(QStringLiteral("records.csv"));
        // Wraps the real reading to count and log it. It holds the log and the fixture by
        // reference, so both must live until the job has run. A job that reads an earlier round
        // calls it a second time.
        j.reader = [this, &log](const QStringList &folders, const ReadCallbacks &callbacks) {
            ++reads;
            log.events << QStringLiteral("read");
            return summarizeFolders(folders, DefaultKey, {}, callbacks);
        };
        return j;
    }
    JobCallbacks callbacks(Log &log)
    {
        JobCallbacks c;
        // Without this pointer the job would not see a cancel raised in the log.
        c.cancel = &log.cancel;
        // The prefix lets a test pick the announced failures out of the events and see where they
        // fell among the steps.
        c.failed = [&log](const OutputFailure &f) { log.events << QStringLiteral("said: ") + f.message; };
        return c;
    }

    QTemporaryDir dir;
    int reads = 0;
};

// Keeps the order of the commits, which the tests compare as well as the names.
QStringList namesOf(const std::vector<CommittedOutput> &committed)
{
    QStringList names;
    for (const CommittedOutput &c : committed)
        names << c.output;
    return names;
}

QStringList messagesOf(const std::vector<OutputFailure> &failures)
{
    QStringList messages;
    for (const OutputFailure &f : failures)
        messages << f.message;
    return messages;
}

TEST_F(SummaryJobTest, ReadsOnceAndCommitsTheSummaryTableFirst)
{
    Log log;
    SummaryJob j = job(log);
    // The paths are copied into the spy before the job is moved away below; after that j must not
    // be read, so the checks ask file() for the paths again.
    j.moreOutputs.push_back(std::make_unique<Spy>(
        log, QStringLiteral("later"), Spy::None, QStringList { j.files.summaryTable, j.files.recordsTable }));
    const SummaryJobResult result = runSummaryJob(std::move(j), callbacks(log));

    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(result.failures.empty()) << utf8(messagesOf(result.failures).join(u'\n'));
    EXPECT_FALSE(result.interrupted);
    EXPECT_EQ(namesOf(result.committed),
        QStringList({ SummaryTableOutput, RecordsTableOutput, QStringLiteral("later") }));
    // Every output is opened before the reading and checked before any commit.
    EXPECT_EQ(log.events,
        QStringList({ QStringLiteral("open later"), QStringLiteral("read"), QStringLiteral("check later"),
            QStringLiteral("later sees summary.csv"), QStringLiteral("later sees records.csv"),
            QStringLiteral("commit later") }));
    // The rows came while reading, to every output that wants them.
    EXPECT_EQ(log.rows.size(), 5);
    // One line end for the header and one for each of the five files, the repeat included.
    EXPECT_EQ(readAll(file(QStringLiteral("records.csv"))).count("\r\n"), 6);
    EXPECT_TRUE(readAll(file(QStringLiteral("records.csv"))).contains(",да\r\n"));
    // The file must hold exactly what summaryCsv() makes of the people in the result, so the
    // result and the table cannot drift apart.
    EXPECT_EQ(readAll(file(QStringLiteral("summary.csv"))), summaryCsv(result.folder.people));
    EXPECT_EQ(result.folder.filesFound, 5);
    EXPECT_EQ(result.folder.repeats.size(), std::size_t(1));
}

TEST_F(SummaryJobTest, PersonFilterFeedsAndKeepsOnlyThatPerson)
{
    Log log;
    SummaryJob j = job(log);
    // Case and extra spaces differ from the records on purpose: the filter has to match the name
    // regardless of them.
    j.person = QStringLiteral("  петров   п.п. ");
    j.moreOutputs.push_back(std::make_unique<Spy>(log, QStringLiteral("later")));
    const SummaryJobResult result = runSummaryJob(std::move(j), callbacks(log));
    ASSERT_EQ(result.folder.people.size(), std::size_t(1));
    EXPECT_EQ(result.folder.people.front().subjectName, QStringLiteral("Петров П.П."));
    EXPECT_EQ(log.rows, QStringList({ QStringLiteral("r2.cry"), QStringLiteral("r3.cry") }));
    // The header and the two records of Петров; the rows of the other person are kept from the
    // table just as from the spy.
    EXPECT_EQ(readAll(file(QStringLiteral("records.csv"))).count("\r\n"), 3);
    EXPECT_EQ(result.folder.recordsRead, 5); // the facts are of every file

    // Nobody of that name: the nearest names, and nothing committed.
    Log none;
    SummaryJob other = job(none);
    other.person = QStringLiteral("Петрв");
    // The first job has already made summary.csv, so only a fresh path can show that nothing was
    // written this time.
    other.files.summaryTable = file(QStringLiteral("other.csv"));
    other.files.recordsTable.clear();
    other.moreOutputs.push_back(std::make_unique<Spy>(none, QStringLiteral("later")));
    const SummaryJobResult missing = runSummaryJob(std::move(other), callbacks(none));
    EXPECT_TRUE(missing.personNotFound);
    EXPECT_EQ(missing.nearestNames, QStringList { QStringLiteral("Петров П.П.") });
    EXPECT_TRUE(missing.committed.empty());
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("other.csv"))));
    // The job ends before the checking stage when the person is not found, though its outputs have
    // been opened by then.
    EXPECT_FALSE(none.events.contains(QStringLiteral("check later")));
}

// Where the cancel comes, and what stands afterwards.
TEST_F(SummaryJobTest, CancelCommitsNothingAfterIt)
{
    // Stands for a table from an earlier run. The first two blocks must leave it alone and the
    // third replaces it, so their order matters.
    ASSERT_TRUE(writeBytes(file(QStringLiteral("records.csv")), "old"));
    {
        // While reading: nothing at all, the old table as it was.
        Log log;
        SummaryJob j = job(log);
        // The flag is raised before the folders are gone through, so the cancel meets the reading
        // itself. This reader logs nothing, which is why the opening is the single event expected.
        j.reader = [&log](const QStringList &folders, const ReadCallbacks &callbacks) {
            log.cancel = true;
            return summarizeFolders(folders, DefaultKey, {}, callbacks);
        };
        j.moreOutputs.push_back(std::make_unique<Spy>(log, QStringLiteral("later")));
        const SummaryJobResult result = runSummaryJob(std::move(j), callbacks(log));
        EXPECT_TRUE(result.readingCancelled);
        EXPECT_TRUE(result.committed.empty());
        EXPECT_EQ(log.events, QStringList { QStringLiteral("open later") });
        EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("summary.csv"))));
        EXPECT_EQ(readAll(file(QStringLiteral("records.csv"))), QByteArray("old"));
    }
    {
        // Once read, before the first commit.
        Log log;
        SummaryJob j = job(log);
        JobCallbacks c = callbacks(log);
        bool readShown = false;
        // Called when the reading is complete and before any commit. Seeing both people here
        // proves that the result was already filled, so the cancel falls between the two stages.
        c.read = [&log, &readShown](const SummaryJobResult &read) {
            readShown = read.folder.people.size() == 2;
            log.cancel = true;
        };
        const SummaryJobResult result = runSummaryJob(std::move(j), c);
        EXPECT_TRUE(readShown);
        EXPECT_FALSE(result.readingCancelled);
        // A cancel after the reading is an interruption and not a cancelled reading. The output's
        // name stays empty because none was being committed at that moment.
        EXPECT_TRUE(result.interrupted);
        EXPECT_TRUE(result.interruptedOutput.isEmpty());
        EXPECT_TRUE(result.committed.empty());
        EXPECT_TRUE(result.failures.empty());
        EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("summary.csv"))));
        EXPECT_EQ(readAll(file(QStringLiteral("records.csv"))), QByteArray("old"));
    }
    {
        // In the middle of an output: the ones before it stand, none after it is made.
        Log log;
        SummaryJob j = job(log);
        j.moreOutputs.push_back(
            std::make_unique<Spy>(log, QStringLiteral("stopped"), Spy::CancelledAtCommit));
        j.moreOutputs.push_back(std::make_unique<Spy>(log, QStringLiteral("last")));
        const SummaryJobResult result = runSummaryJob(std::move(j), callbacks(log));
        EXPECT_TRUE(result.interrupted);
        // The interrupted output is named here but is neither among the committed ones nor among
        // the failures. Both tables precede it in the order of commits and therefore stand.
        EXPECT_EQ(result.interruptedOutput, QStringLiteral("stopped"));
        EXPECT_EQ(namesOf(result.committed), QStringList({ SummaryTableOutput, RecordsTableOutput }));
        EXPECT_TRUE(result.failures.empty());
        EXPECT_FALSE(log.events.contains(QStringLiteral("commit last")));
        EXPECT_NE(readAll(file(QStringLiteral("records.csv"))), QByteArray("old"));
    }
}

// One row of the table: where the first output fails, what the job was told to do then, and what
// must come of it. The message has to equal the spy's own text exactly.
struct FailureCase
{
    const char *name;
    Spy::Fault fault;
    AfterFailure after;
    JobStage stage;
    const char *message;
    bool read; // the folders were read
    bool otherCommitted;
};

// GoogleTest finds this through the argument's namespace and prints the case's name in its
// messages; without it the struct would be shown as raw bytes.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class OutputFailureTest : public SummaryJobTest, public ::testing::WithParamInterface<FailureCase>
{
};

// The failing output first, another behind it.
TEST_P(OutputFailureTest, IsSaidOnceAndTheOthersGoOnOrStop)
{
    const FailureCase &c = GetParam();
    Log log;
    SummaryJob j = job(log);
    // Drops both tables, so the two spies are the job's only outputs and the failing one comes
    // first.
    j.files = {};
    j.moreOutputs.push_back(std::make_unique<Spy>(log, QStringLiteral("failing"), c.fault));
    j.moreOutputs.push_back(std::make_unique<Spy>(log, QStringLiteral("after")));
    j.afterFailure = c.after;
    const SummaryJobResult result = runSummaryJob(std::move(j), callbacks(log));

    ASSERT_EQ(result.failures.size(), std::size_t(1));
    EXPECT_EQ(result.failures.front().output, QStringLiteral("failing"));
    EXPECT_EQ(result.failures.front().path, QStringLiteral("/spy/failing"));
    EXPECT_EQ(result.failures.front().message, QString::fromUtf8(c.message));
    EXPECT_EQ(result.failures.front().stage, c.stage);
    // The list must hold exactly one entry, so a failure announced again at a later stage would
    // break this.
    EXPECT_EQ(log.events.filter(QStringLiteral("said: ")),
        QStringList { QStringLiteral("said: ") + QString::fromUtf8(c.message) });
    // Only a failure at opening combined with CommitNothingMore spares the reading; in the other
    // rows the failure comes later or the job goes on.
    EXPECT_EQ(reads, c.read ? 1 : 0);
    EXPECT_FALSE(result.wasCommitted(QStringLiteral("failing")));
    EXPECT_EQ(result.wasCommitted(QStringLiteral("after")), c.otherCommitted);
    // A failed output is neither checked nor committed after its failure.
    const qsizetype failedAt = log.events.indexOf(QStringLiteral("said: ") + QString::fromUtf8(c.message));
    // The events end with the output's name, as in "check failing" or "commit failing". The
    // leading space belongs to the match, and the announcement itself does not end that way.
    for (qsizetype i = failedAt + 1; i < log.events.size(); ++i)
        EXPECT_FALSE(log.events[i].endsWith(QStringLiteral(" failing"))) << utf8(log.events[i]);
}

INSTANTIATE_TEST_SUITE_P(Table, OutputFailureTest,
    ::testing::Values(FailureCase { "OpenGoesOn", Spy::AtOpen, AfterFailure::CommitTheRest, JobStage::Opening,
                          "failing failed at open", true, true },
        FailureCase { "OpenStopsBeforeReading", Spy::AtOpen, AfterFailure::CommitNothingMore,
            JobStage::Opening, "failing failed at open", false, false },
        FailureCase { "CheckGoesOn", Spy::AtCheck, AfterFailure::CommitTheRest, JobStage::Checking,
            "failing failed at check", true, true },
        FailureCase { "CheckStops", Spy::AtCheck, AfterFailure::CommitNothingMore, JobStage::Checking,
            "failing failed at check", true, false },
        FailureCase { "CommitGoesOn", Spy::AtCommit, AfterFailure::CommitTheRest, JobStage::Committing,
            "failing failed at commit", true, true },
        FailureCase { "CommitStops", Spy::AtCommit, AfterFailure::CommitNothingMore, JobStage::Committing,
            "failing failed at commit", true, false },
        FailureCase { "WhileFedStopsBeforeAnyCommit", Spy::WhileFed, AfterFailure::CommitNothingMore,
            JobStage::Checking, "failing failed while fed", true, false }),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// The tables' own rule: the records table is committed only once the summary
// table stands, and with CommitNothingMore not without it.
TEST_F(SummaryJobTest, ASummaryTableThatFailsKeepsTheRecordsTableOnlyWhenTheRestIsCommitted)
{
    for (const AfterFailure after : { AfterFailure::CommitTheRest, AfterFailure::CommitNothingMore }) {
        // Written anew in each pass, because the first pass, with CommitTheRest, replaces it with
        // a real table.
        ASSERT_TRUE(writeBytes(file(QStringLiteral("records.csv")), "old"));
        Log log;
        SummaryJob j = job(log);
        // The folders in this path do not exist and the job does not make them, so the table
        // cannot be written.
        j.files.summaryTable = file(QStringLiteral("no/such/folder/summary.csv"));
        j.afterFailure = after;
        const SummaryJobResult result = runSummaryJob(std::move(j), callbacks(log));
        ASSERT_EQ(result.failures.size(), std::size_t(1));
        EXPECT_EQ(result.failures.front().output, SummaryTableOutput);
        EXPECT_TRUE(result.failures.front().message.contains(
            QDir::toNativeSeparators(file(QStringLiteral("no/such/folder/summary.csv")))))
            << utf8(result.failures.front().message);
        const bool rest = after == AfterFailure::CommitTheRest;
        EXPECT_EQ(result.wasCommitted(RecordsTableOutput), rest);
        // The file on the disk must agree with the result: replaced when the rest is committed,
        // still "old" when it is not.
        EXPECT_EQ(readAll(file(QStringLiteral("records.csv"))) == QByteArray("old"), !rest);
    }
}

// A records table that cannot be opened is said before anything is read.
TEST_F(SummaryJobTest, ARecordsTableThatCannotBeOpenedIsSaidBeforeReading)
{
    Log log;
    SummaryJob j = job(log);
    // afterFailure keeps its default here. The reading that follows and the committed summary
    // table show that by default the job goes on with the rest.
    j.files.recordsTable = file(QStringLiteral("no/such/folder/records.csv"));
    const SummaryJobResult result = runSummaryJob(std::move(j), callbacks(log));
    ASSERT_EQ(result.failures.size(), std::size_t(1));
    EXPECT_EQ(result.failures.front().stage, JobStage::Opening);
    // Fatal, because the lines below index the list and a shorter one would be read out of range.
    ASSERT_GE(log.events.size(), 2);
    EXPECT_TRUE(log.events[0].startsWith(QStringLiteral("said: "))) << utf8(log.events.join(u'\n'));
    EXPECT_EQ(log.events[1], QStringLiteral("read"));
    EXPECT_EQ(namesOf(result.committed), QStringList { SummaryTableOutput });
}

// An output that notes how far the comparison had come when it was checked.
class ComparisonWatcher final : public JobOutput
{
public:
    ComparisonWatcher(Log &log, const RoundComparison *comparison)
        : JobOutput(QStringLiteral("watcher"), QStringLiteral("/spy/watcher"))
        , m_log(log)
        , m_comparison(comparison)
    { }
    bool check(const JobContext &, QString *) override
    {
        // The size is taken at the moment of the check. A comparison filled in later would be
        // logged as 0 compared.
        m_log.events << QStringLiteral("check: %1 compared").arg(m_comparison->people.size());
        return true;
    }
    bool commit(const JobContext &, QString *) override { return true; }

private:
    Log &m_log;
    // Not owned: the test keeps a shared pointer to the comparison for as long as the job runs.
    const RoundComparison *m_comparison;
};

// The earlier round is read after this one by the same reader, with the same
// person filter, and compared before any output is checked.
TEST_F(SummaryJobTest, TheEarlierRoundIsComparedBeforeAnyOutputIsChecked)
{
    using namespace session;
    // The two rounds overlap in Иванов alone. Сидоров is only in the earlier one and Петров only
    // in the current one, and the broken file brings the earlier files to four with one
    // unreadable.
    const QString earlierFolder = dir.filePath(QStringLiteral("earlier"));
    ASSERT_TRUE(writeRecord(
        earlierFolder + QStringLiteral("/e0.cry"), { SelfAssessment, "Иванов И.И.", "Мастер", scores(5) }));
    ASSERT_TRUE(writeRecord(
        earlierFolder + QStringLiteral("/e1.cry"), { ByManager, "Иванов И.И.", "Мастер", scores(8) }));
    ASSERT_TRUE(writeRecord(
        earlierFolder + QStringLiteral("/e2.cry"), { SelfAssessment, "Сидоров С.С.", "Инженер", scores(4) }));
    ASSERT_TRUE(writeBytes(earlierFolder + QStringLiteral("/broken.cry"), "not a record"));

    // An empty person means no filter. The events are the same in both passes, since Иванов is the
    // one person compared either way.
    for (const QString &person : { QString(), QStringLiteral("иванов и.и.") }) {
        SCOPED_TRACE(utf8(person));
        Log log;
        SummaryJob j = job(log);
        j.person = person;
        j.earlierFolders = QStringList { earlierFolder };
        j.comparison = std::make_shared<RoundComparison>();
        // The job fills this object while it runs and takes j with it, so a second owner is kept
        // here to read the outcome afterwards.
        const std::shared_ptr<const RoundComparison> comparison = j.comparison;
        j.moreOutputs.push_back(std::make_unique<ComparisonWatcher>(log, comparison.get()));
        JobCallbacks c = callbacks(log);
        c.compared = [&log](const FolderSummary &earlier, const RoundComparison &) {
            log.events << QStringLiteral("compared: %1 files").arg(earlier.filesFound);
        };
        const SummaryJobResult result = runSummaryJob(std::move(j), c);

        // Two readings, then the comparison, then the check. The file count of 4 is the same with
        // a filter, which narrows the people and not the files found.
        EXPECT_EQ(log.events,
            QStringList({ QStringLiteral("read"), QStringLiteral("read"), QStringLiteral("compared: 4 files"),
                QStringLiteral("check: 1 compared") }));
        ASSERT_EQ(comparison->people.size(), std::size_t(1));
        // The comparison refers to a current person by position in result.folder.people, so it is
        // meaningful only together with that list.
        EXPECT_EQ(result.folder.people[std::size_t(comparison->people[0].current)].subjectName,
            QStringLiteral("Иванов И.И."));
        ASSERT_TRUE(result.earlier.has_value());
        EXPECT_EQ(result.earlier->unreadable.size(), std::size_t(1));
        EXPECT_TRUE(result.earlier->people.empty()); // they are the comparison's
        // The person filter holds in the earlier round as well.
        EXPECT_EQ(comparison->earlierPeople.size(), std::size_t(person.isEmpty() ? 2 : 1));
        EXPECT_EQ(comparison->onlyEarlier.size(), std::size_t(person.isEmpty() ? 1 : 0));
        EXPECT_EQ(comparison->onlyCurrent.size(), std::size_t(person.isEmpty() ? 1 : 0));
        EXPECT_TRUE(result.wasCommitted(SummaryTableOutput));
    }
}

// A cancel while the earlier round is read commits nothing.
TEST_F(SummaryJobTest, ACancelWhileTheEarlierRoundIsReadCommitsNothing)
{
    ASSERT_TRUE(writeRecord(dir.filePath(QStringLiteral("earlier/e0.cry")),
        { session::SelfAssessment, "Иванов И.И.", "Мастер", scores(5) }));
    Log log;
    SummaryJob j = job(log);
    j.earlierFolders = QStringList { dir.filePath(QStringLiteral("earlier")) };
    j.comparison = std::make_shared<RoundComparison>();
    j.reader = [&log](const QStringList &folders, const ReadCallbacks &callbacks) {
        log.events << QStringLiteral("read");
        // The event was logged just above, so the count is 1 during the first reading and 2 during
        // the second. The current round is thus read to its end and the cancel falls in the
        // earlier one.
        log.cancel = log.events.count(QStringLiteral("read")) == 2;
        return summarizeFolders(folders, DefaultKey, {}, callbacks);
    };
    bool compared = false;
    JobCallbacks c = callbacks(log);
    c.compared = [&compared](const FolderSummary &, const RoundComparison &) { compared = true; };
    const SummaryJobResult result = runSummaryJob(std::move(j), c);
    EXPECT_TRUE(result.readingCancelled);
    // A comparison with a partly read round would be misleading, so the callback must not run at
    // all.
    EXPECT_FALSE(compared);
    // The current round was complete, yet its tables are held back too: a cancel in either reading
    // ends the job before the commits.
    EXPECT_TRUE(result.committed.empty());
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("summary.csv"))));
}

} // namespace
