#pragma once

// A summary job: folders read once, the people of one person or of all, and
// the files made of them committed one after another, always in the same
// order. The tool and the screen both run their work through it.

#include "summary/Summary.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvel::summary {

struct RoundComparison;

// Only the records and people of one person, the name folded as the person
// key folds it (letter case, blanks, 'ё'); an empty name lets everyone in.
class PersonFilter
{
public:
    explicit PersonFilter(const QString &name = {});
    bool active() const { return !m_key.isEmpty(); }
    bool matches(QStringView subjectName) const;
    const QString &name() const { return m_name; }

private:
    QString m_name;
    QString m_key;
};

// The names nearest to one that matches nobody, a few at most, as the people
// spell them: by edit distance over the folded names, the whole name or as
// many of its first words as the one given has ("Иванв" finds "Иванов
// И.И."); none that differ in more than a third of the letters.
QStringList nearestNames(const QString &wanted, const std::vector<PersonSummary> &people);

// What an output is checked and committed with.
struct JobContext
{
    const FolderSummary &folder; // its people those of the person filter
    const SummaryOptions &options;
    const PersonFilter &filter;
    const std::atomic<bool> *cancel = nullptr;
    // The output's own progress: done of total (people, files).
    std::function<void(qsizetype done, qsizetype total)> progress;
};

// One file (or folder) a job makes. Its name is the tool's option for it.
class JobOutput
{
public:
    JobOutput(QString name, QString path);
    virtual ~JobOutput();
    JobOutput(const JobOutput &) = delete;
    JobOutput &operator=(const JobOutput &) = delete;

    const QString &name() const { return m_name; }
    const QString &path() const { return m_path; }

    // Before anything is read; false with *error when it cannot be made.
    virtual bool open(QString *error);
    // Whether it is fed the person's records while the folders are read.
    virtual bool wantsRecords() const { return false; }
    virtual void add(const RecordRow &row);
    // The first failure while the records came; empty while it is whole.
    virtual QString streamFailure() const { return {}; }
    // Once read, before any output is committed: false with *error when the
    // people read cannot make this output.
    virtual bool check(const JobContext &context, QString *error);
    // False with *error on a failure; false with *error left empty when the
    // cancel stopped it, which leaves nothing of it behind.
    virtual bool commit(const JobContext &context, QString *error) = 0;

private:
    QString m_name;
    QString m_path;
};

inline constexpr QLatin1StringView SummaryTableOutput("summary-csv");
inline constexpr QLatin1StringView RecordsTableOutput("records-csv");

// The tables of the job; an empty path: not made. The summary table comes
// first and the records table is committed only after it, so that a
// records table never stands without the summary it was read with.
struct SummaryFiles
{
    QString summaryTable;
    QString recordsTable;
};

enum class AfterFailure {
    CommitTheRest, // a failed output is named and the others are still made
    CommitNothingMore, // the first failure ends the job: before reading, nothing is read
};

// Reads the folders as summarizeFolders does.
using FolderReader = std::function<FolderSummary(const QStringList &folders, const ReadCallbacks &callbacks)>;

struct SummaryJob
{
    QStringList folders;
    QByteArray key;
    SummaryOptions options;
    QString person; // PersonFilter: only this person's records and figures
    SummaryFiles files;
    // Committed after the tables, in this order: the report's files.
    std::vector<std::unique_ptr<JobOutput>> moreOutputs;
    AfterFailure afterFailure = AfterFailure::CommitTheRest;
    // Empty: summarizeFolders with key and options.
    FolderReader reader;
    // The folders as read before: nothing is read again, and no output may
    // want the records.
    std::optional<FolderSummary> alreadyRead;
    // The last assessment, compared with this one: read by the same reader,
    // key, options and person filter once this round is, before any output
    // is checked. Not with alreadyRead: the assessors come from the records.
    QStringList earlierFolders;
    // Where the comparison is put; the outputs that show it are given this one.
    std::shared_ptr<RoundComparison> comparison;
};

enum class JobStage {
    Opening, // before reading
    Checking, // after reading, before any commit
    Committing,
};

struct OutputFailure
{
    QString output; // JobOutput::name
    QString path;
    QString message; // the native path and the reason, ready to be shown
    JobStage stage = JobStage::Committing;
};

struct CommittedOutput
{
    QString output;
    QString path;
};

struct SummaryJobResult
{
    FolderSummary folder; // its people those of the person filter, the facts of every file
    bool personNotFound = false; // the person filter matched nobody: nothing committed
    QStringList nearestNames; // then, the names nearest to the one given
    bool readingCancelled = false; // the cancel came while reading: nothing committed
    // The cancel came after reading: only the outputs committed before it stand.
    bool interrupted = false;
    QString interruptedOutput; // whose making the cancel stopped; empty between outputs
    std::vector<OutputFailure> failures; // in the order they came
    std::vector<CommittedOutput> committed; // in the order they were committed
    // With earlierFolders: the facts of the earlier round's files, its
    // people (those of the person filter) handed to the comparison.
    std::optional<FolderSummary> earlier;

    bool wasCommitted(const QString &output) const;
};

struct JobCallbacks
{
    // The reading's progress, as ReadCallbacks::progress.
    std::function<void(qsizetype done, qsizetype total, bool allFound)> reading;
    // Once read and the people filtered, before any output is checked; not
    // after a cancelled reading.
    std::function<void(const SummaryJobResult &read)> read;
    // With earlierFolders, once the earlier round is read and compared, and
    // only then: its files' facts (its people are the comparison's).
    std::function<void(const FolderSummary &earlier, const RoundComparison &comparison)> compared;
    // Each failure as it comes; the result lists them all as well.
    std::function<void(const OutputFailure &failure)> failed;
    // An output's progress, as JobContext::progress.
    std::function<void(const QString &output, qsizetype done, qsizetype total)> writing;
    // Checked between files and between outputs, and by the outputs.
    const std::atomic<bool> *cancel = nullptr;
};

// Opens every output, reads the folders once (the records go to the
// outputs that want them as they come), filters the people, reads and
// compares the earlier round, checks every output and commits them: the
// tables first, then moreOutputs. All on the
// calling thread but the reading's own workers.
SummaryJobResult runSummaryJob(SummaryJob job, const JobCallbacks &callbacks = {});

} // namespace korvel::summary
