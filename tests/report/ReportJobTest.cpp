// The report job: the report's files after the tables, a picture of one
// person only, a cancel in the middle of the PDF, and the people of the
// screen written without reading again.

#include "ReportFixtures.h"

#include "report/ReportJob.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>

using namespace korvel;
using namespace korvel::report;

namespace {

// GoogleTest prints a std::string as it is, and toStdString gives UTF-8, so Cyrillic messages can
// be read in the test output.
std::string utf8(const QString &s)
{
    return s.toStdString();
}

// People made here share the figures of the sample and differ in name and job alone, which is what
// the tests tell them apart by.
summary::PersonSummary personNamed(const QString &name, const QString &job)
{
    summary::PersonSummary p = test::samplePerson();
    p.subjectName = name;
    p.subjectJob = job;
    return p;
}

class ReportJobTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with a directory
    // that was not made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString file(const QString &name) const { return dir.filePath(name); }

    // A job over people the reader makes up, its reads counted.
    summary::SummaryJob job(std::vector<summary::PersonSummary> people)
    {
        summary::SummaryJob j;
        j.folders = QStringList { dir.path() };
        j.files.summaryTable = file(QStringLiteral("summary.csv"));
        // The reader holds its own copy of the people but counts through this, so the job must not
        // be run after the fixture is gone. It ignores the folders and callbacks it is handed.
        j.reader = [this, people](const QStringList &, const summary::ReadCallbacks &) {
            ++reads;
            summary::FolderSummary read;
            read.people = people;
            read.recordsRead = qsizetype(people.size());
            return read;
        };
        return j;
    }

    // GoogleTest makes a new fixture for each test, so every test starts with an empty directory
    // and a read count of 0.
    QTemporaryDir dir;
    int reads = 0;
};

// Keeps the order of the commits, so comparing the result checks the sequence as well as the set.
QStringList namesOf(const std::vector<summary::CommittedOutput> &committed)
{
    QStringList names;
    for (const summary::CommittedOutput &c : committed)
        names << c.output;
    return names;
}

TEST_F(ReportJobTest, ReportFilesFollowTheTablesInOneOrder)
{
    summary::SummaryJob j = job({ personNamed(QStringLiteral("Иванова М.П."), QStringLiteral("Мастер")),
        personNamed(QStringLiteral("Петров П.П."), QStringLiteral("Технолог")) });
    // Differs from the person's name in case and by a space, yet has to select her.
    j.person = QStringLiteral("иванова м. п.");
    ReportFiles files;
    files.pdf = file(QStringLiteral("all.pdf"));
    files.pdfFolder = file(QStringLiteral("each"));
    files.png = file(QStringLiteral("chart.png"));
    // Which files stand when each output begins.
    QStringList seen;
    summary::JobCallbacks callbacks;
    // Each notice records the output's name and what the directory holds at that moment, folders
    // included. An output may send several notices, so only the first and last are compared below.
    callbacks.writing = [&](const QString &output, qsizetype, qsizetype) {
        QStringList there;
        for (const QString &name :
            QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            there << name;
        seen << output + QLatin1Char(':') + there.join(u',');
    };
    const summary::SummaryJobResult result = runReportJob(std::move(j), files, callbacks);

    // The message after << is evaluated only when the check fails, that is, when the list has a
    // front element to show.
    EXPECT_TRUE(result.failures.empty()) << utf8(result.failures.front().message);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(namesOf(result.committed),
        QStringList({ summary::SummaryTableOutput, PdfOutput, PdfFolderOutput, PngOutput }));
    // The table is already in place at the first PDF notice, and the whole PDF at the last folder
    // notice. The last notice being the folder's also shows that the picture sends none after it.
    EXPECT_EQ(seen.first(), QStringLiteral("pdf:summary.csv"));
    EXPECT_EQ(seen.last(), QStringLiteral("pdf-folder:all.pdf,each,summary.csv"));
    // Everything of the one person.
    QFile pdf(files.pdf);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.read(5), QByteArray("%PDF-"));
    // One file, since the other person was not selected. The two dots are the end of the name and
    // the start of the extension.
    EXPECT_EQ(
        QDir(files.pdfFolder).entryList(QDir::Files), QStringList { QStringLiteral("Иванова М.П..pdf") });
    // QImage is null when the file can't be loaded, so this checks for a readable picture and not
    // just for a file.
    EXPECT_FALSE(QImage(files.png).isNull());
}

// The tool's words for it, and said before anything is committed; the other
// files are still made.
TEST_F(ReportJobTest, PictureOfSeveralPeopleIsRefusedBeforeAnyCommit)
{
    // Same name, different jobs: the selection by name finds both, and a picture can show only
    // one.
    summary::SummaryJob j = job({ personNamed(QStringLiteral("Иванова М.П."), QStringLiteral("Мастер")),
        personNamed(QStringLiteral("Иванова М.П."), QStringLiteral("Технолог")) });
    j.person = QStringLiteral("Иванова М.П.");
    ReportFiles files;
    files.pdf = file(QStringLiteral("all.pdf"));
    files.png = file(QStringLiteral("chart.png"));
    // Starts as true so that the check below also fails if the failure callback is never called.
    bool tableThere = true;
    summary::JobCallbacks callbacks;
    callbacks.failed = [&](const summary::OutputFailure &) {
        tableThere = QFileInfo::exists(file(QStringLiteral("summary.csv")));
    };
    const summary::SummaryJobResult result = runReportJob(std::move(j), files, callbacks);

    // Fatal, because the lines after it call front(), which an empty list does not allow.
    ASSERT_EQ(result.failures.size(), std::size_t(1));
    EXPECT_EQ(result.failures.front().output, PngOutput);
    EXPECT_EQ(result.failures.front().stage, summary::JobStage::Checking);
    EXPECT_EQ(result.failures.front().message,
        QStringLiteral(
            "Оцениваемых с именем «Иванова М.П.» несколько (разные должности); рисунок не записан:\n"
            "  Иванова М.П., Мастер\n"
            "  Иванова М.П., Технолог"));
    EXPECT_FALSE(tableThere);
    EXPECT_EQ(namesOf(result.committed), QStringList({ summary::SummaryTableOutput, PdfOutput }));
    EXPECT_FALSE(QFileInfo::exists(files.png));
}

// The cancel seen by the output that is being made: of the PDF nothing
// stays, of the folder the reports written; nothing after it is begun.
TEST_F(ReportJobTest, CancelWhileAReportIsMadeStopsTheJobThere)
{
    struct Case
    {
        QLatin1StringView stopped;
        int people; // the folder is written on all cores: enough to be still at it
    };
    // In the first case both the PDF and the folder are asked for, so the folder's absence shows
    // that the job went no further. In the second the folder is the only report.
    for (const Case c : { Case { PdfOutput, 5 }, Case { PdfFolderOutput, 200 } }) {
        SCOPED_TRACE(c.stopped.data());
        std::vector<summary::PersonSummary> people;
        for (int i = 0; i < c.people; ++i)
            people.push_back(personNamed(QStringLiteral("Человек %1").arg(i), QStringLiteral("Мастер")));
        // Reports go to a directory apart from the table's, so whatever is left over in it comes
        // from them.
        QTemporaryDir out;
        ASSERT_TRUE(out.isValid());
        summary::SummaryJob j = job(people);
        ReportFiles files;
        if (c.stopped == PdfOutput)
            files.pdf = out.filePath(QStringLiteral("all.pdf"));
        files.pdfFolder = out.filePath(QStringLiteral("each"));
        // The job gets only a pointer to the flag, which therefore has to outlive the run.
        std::atomic<bool> cancel { false };
        summary::JobCallbacks callbacks;
        callbacks.cancel = &cancel;
        callbacks.writing = [&](const QString &output, qsizetype done, qsizetype) {
            // Waits for a notice with at least one person done, so the cancel lands inside the
            // output and not before it.
            if (output == c.stopped && done >= 1)
                cancel = true;
        };
        const summary::SummaryJobResult result = runReportJob(std::move(j), files, callbacks);
        EXPECT_TRUE(result.interrupted);
        EXPECT_EQ(result.interruptedOutput, c.stopped);
        EXPECT_TRUE(result.failures.empty()) << utf8(result.failures.front().message);
        // The table was committed before the reports began and stays; the interrupted output is
        // not listed, even where the folder keeps some finished files.
        EXPECT_EQ(namesOf(result.committed), QStringList { summary::SummaryTableOutput });
        EXPECT_FALSE(QFileInfo::exists(files.pdf));
        // Hidden files are listed too, so that leftovers can't escape the checks. If the folder
        // was never made, the list is empty.
        const QStringList written = QDir(files.pdfFolder).entryList(QDir::Files | QDir::Hidden);
        if (c.stopped == PdfOutput) {
            EXPECT_FALSE(QFileInfo::exists(files.pdfFolder));
        } else {
            EXPECT_FALSE(written.isEmpty());
            // Fewer files than people proves that the cancel cut the work short.
            EXPECT_LT(written.size(), c.people);
            // Looks for names that go on after the extension, as a temporary file of an unfinished
            // report would.
            EXPECT_TRUE(written.filter(QStringLiteral(".pdf.")).isEmpty()) << utf8(written.join(u','));
        }
        // Directories are not listed, so the report folder itself does not count here.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList {});
    }
}

// The screen's report of what it shows: the people given, nothing read.
TEST_F(ReportJobTest, PeopleAlreadyReadAreNotReadAgain)
{
    summary::SummaryJob j = job({});
    // Drops the summary table set by job(), which leaves the PDF as the only output.
    j.files = {};
    summary::FolderSummary shown;
    shown.people = { personNamed(QStringLiteral("Иванова М.П."), QStringLiteral("Мастер")) };
    j.alreadyRead = shown;
    j.afterFailure = summary::AfterFailure::CommitNothingMore;
    ReportFiles files;
    // The folder "missing" is never created, so writing the PDF has to fail.
    files.pdf = file(QStringLiteral("missing/one.pdf"));
    const summary::SummaryJobResult failed = runReportJob(std::move(j), files);
    EXPECT_EQ(reads, 0);
    ASSERT_EQ(failed.failures.size(), std::size_t(1));
    // The message must name the path as the platform writes it, with backslashes on Windows.
    EXPECT_TRUE(failed.failures.front().message.contains(QDir::toNativeSeparators(files.pdf)))
        << utf8(failed.failures.front().message);

    // A new job is needed because the first was moved away; shown was copied into it and can be
    // used again.
    summary::SummaryJob again = job({});
    again.files = {};
    again.alreadyRead = shown;
    files.pdf = file(QStringLiteral("one.pdf"));
    const summary::SummaryJobResult written = runReportJob(std::move(again), files);
    // The counter runs over both jobs, so 0 means that neither called the reader.
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(namesOf(written.committed), QStringList { PdfOutput });
    // The result hands back the people given, just as if they had been read.
    EXPECT_EQ(written.folder.people.size(), std::size_t(1));
    EXPECT_TRUE(QFileInfo(files.pdf).size() > 0);
}

} // namespace
