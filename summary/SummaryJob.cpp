/*
 * Runs a summary job from start to end: it opens the outputs, reads the folders, keeps the people
 * the filter lets through, compares an earlier round if one is given, then checks the outputs and
 * commits them one by one. Records reach the outputs that want them during the reading; the
 * figures reach them through the context at the check and the commit. An output that fails one of
 * these steps leaves the usable list, and the job's failure mode decides whether the others go on.
 * A cancel ends the job without undoing what is already committed.
 */
#include "SummaryJob.h"

#include "Changes.h"
#include "Csv.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace korvel::summary {

// The key is made with an empty job, so people of one name pass whatever their jobs. An empty name
// must leave the key empty, because active() tests nothing else.
PersonFilter::PersonFilter(const QString &name)
    : m_name(name)
    , m_key(name.isEmpty() ? QString() : personKey(name, {}))
{ }

bool PersonFilter::matches(QStringView subjectName) const
{
    return !active() || personKey(subjectName, {}) == m_key;
}

namespace {

// The fewest letters to insert, drop or replace to turn a into b, kept in one row of the table
// instead of all: "иванв" to "иванов" is 1.
qsizetype editDistance(QStringView a, QStringView b)
{
    std::vector<qsizetype> row(std::size_t(b.size()) + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[std::size_t(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        // Keeps the previous row's value one column to the left, which this pass has already
        // overwritten in the row by the time it is needed.
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[std::size_t(j)];
            row[std::size_t(j)] = std::min(
                { above + 1, row[std::size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }
    return row[std::size_t(b.size())];
}

class SummaryTable final : public JobOutput
{
public:
    explicit SummaryTable(const QString &path)
        : JobOutput(SummaryTableOutput, path)
    { }
    // Nothing is opened ahead for this table: it is made whole here, from the people left after
    // the filter.
    bool commit(const JobContext &context, QString *error) override
    {
        return writeSummaryCsv(path(), context.folder.people, error, context.cancel);
    }
};

// Fed row by row while the folders are read; the repeats are known at the commit.
class RecordsTable final : public JobOutput
{
public:
    explicit RecordsTable(const QString &path)
        : JobOutput(RecordsTableOutput, path)
        , m_writer(path)
    { }
    bool open(QString *error) override
    {
        if (m_writer.open())
            return true;
        *error = m_writer.errorString();
        return false;
    }
    bool wantsRecords() const override { return true; }
    // The writer's call stands first in the condition, so it gets every row, and one failure keeps
    // m_whole false for good.
    void add(const RecordRow &row) override
    {
        // After the first failure every call fails: it is said at the commit.
        m_whole = m_writer.add(row) && m_whole;
    }
    QString streamFailure() const override { return m_whole ? QString() : m_writer.errorString(); }
    bool commit(const JobContext &context, QString *error) override
    {
        // The repeats come from the whole reading, while the filter may have let only some rows
        // through, so a repeat may have no row here.
        if (m_writer.commit(context.folder.repeats))
            return true;
        *error = m_writer.errorString();
        return false;
    }

private:
    RecordsCsvWriter m_writer;
    bool m_whole = true;
};

} // namespace

QStringList nearestNames(const QString &wanted, const std::vector<PersonSummary> &people)
{
    constexpr std::size_t Shown = 3;
    const QString folded = foldedName(wanted);
    const qsizetype words = folded.count(QLatin1Char(' ')) + 1;
    // Two edits are allowed however short the name: 5 letters give max(2, 1) = 2, 12 letters give
    // 4.
    const qsizetype allowed = std::max<qsizetype>(2, folded.size() / 3);
    std::vector<std::pair<qsizetype, QString>> candidates;
    QSet<QString> seen;
    for (const PersonSummary &person : people) {
        const QString name = foldedName(person.subjectName);
        // People of one name with different jobs would otherwise take up several of the few
        // places.
        if (seen.contains(name))
            continue;
        seen.insert(name);
        // Lets a surname alone find a full name: "иванв" is 6 edits from "иванов и.и." but 1 from
        // its first word.
        const QString firstWords = name.section(QLatin1Char(' '), 0, int(words - 1));
        const qsizetype distance = std::min(editDistance(folded, name), editDistance(folded, firstWords));
        if (distance <= allowed)
            candidates.emplace_back(distance, person.subjectName);
    }
    // Stable, so names equally far away stay in the order of the people.
    std::stable_sort(
        candidates.begin(), candidates.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList names;
    for (std::size_t i = 0; i < std::min(Shown, candidates.size()); ++i)
        names << candidates[i].second;
    return names;
}

JobOutput::JobOutput(QString name, QString path)
    : m_name(std::move(name))
    , m_path(std::move(path))
{ }

JobOutput::~JobOutput() = default;

bool JobOutput::open(QString *)
{
    return true;
}

void JobOutput::add(const RecordRow &)
{ }

bool JobOutput::check(const JobContext &, QString *)
{
    return true;
}

bool SummaryJobResult::wasCommitted(const QString &output) const
{
    return std::any_of(committed.cbegin(), committed.cend(),
        [&output](const CommittedOutput &c) { return c.output == output; });
}

SummaryJobResult runSummaryJob(SummaryJob job, const JobCallbacks &callbacks)
{
    SummaryJobResult result;
    const PersonFilter filter(job.person);
    const bool stopAtFailure = job.afterFailure == AfterFailure::CommitNothingMore;
    const auto cancelled = [&callbacks] { return callbacks.cancel && callbacks.cancel->load(); };

    // The one order of every commit.
    std::vector<std::unique_ptr<JobOutput>> outputs;
    if (!job.files.summaryTable.isEmpty())
        outputs.push_back(std::make_unique<SummaryTable>(job.files.summaryTable));
    if (!job.files.recordsTable.isEmpty())
        outputs.push_back(std::make_unique<RecordsTable>(job.files.recordsTable));
    // The job's own list is left with null pointers; from here outputs owns every output until the
    // function returns.
    for (std::unique_ptr<JobOutput> &output : job.moreOutputs)
        outputs.push_back(std::move(output));

    std::vector<JobOutput *> usable;
    // Erases from usable, so a loop that goes on after a failure must not run over usable itself.
    // The callback gets the failure before it is moved into the result.
    const auto fail = [&](JobOutput &output, const QString &message, JobStage stage) {
        usable.erase(std::remove(usable.begin(), usable.end(), &output), usable.end());
        OutputFailure failure { output.name(), output.path(), message, stage };
        if (callbacks.failed)
            callbacks.failed(failure);
        result.failures.push_back(std::move(failure));
    };

    for (const std::unique_ptr<JobOutput> &output : outputs) {
        // Listed before it is opened, so that fail() can take it out again.
        usable.push_back(output.get());
        QString error;
        if (!output->open(&error)) {
            fail(*output, error, JobStage::Opening);
            if (stopAtFailure)
                return result;
        }
    }

    const bool comparing = !job.earlierFolders.isEmpty();
    // The comparison needs the assessors, who are tallied from the records as they are read;
    // figures read earlier bring no records.
    Q_ASSERT(!comparing || (job.comparison && !job.alreadyRead));
    const auto read = [&job](const QStringList &folders, const ReadCallbacks &reading) {
        return job.reader ? job.reader(folders, reading)
                          : summarizeFolders(folders, job.key, job.options, reading);
    };
    AssessorTally currentAssessors;
    if (job.alreadyRead) {
        Q_ASSERT(
            std::none_of(usable.cbegin(), usable.cend(), [](JobOutput *o) { return o->wantsRecords(); }));
        result.folder = std::move(*job.alreadyRead);
    } else {
        // Collected after the opening, so an output that could not be opened is fed nothing.
        std::vector<JobOutput *> fed;
        std::copy_if(usable.cbegin(), usable.cend(), std::back_inserter(fed),
            [](JobOutput *o) { return o->wantsRecords(); });
        ReadCallbacks reading;
        reading.progress = callbacks.reading;
        reading.cancel = callbacks.cancel;
        // Without a taker for the rows the callback stays empty.
        if (!fed.empty() || comparing) {
            reading.record = [&fed, &filter, &currentAssessors, comparing](const RecordRow &row) {
                if (filter.matches(row.record.subjectName)) {
                    for (JobOutput *output : fed)
                        output->add(row);
                    if (comparing)
                        currentAssessors.add(row.record);
                }
            };
        }
        result.folder = read(job.folders, reading);
    }
    if (result.folder.cancelled) {
        result.readingCancelled = true;
        return result;
    }

    // In place: a person's figures are kilobytes, and there may be tens of
    // thousands of people.
    std::vector<PersonSummary> &people = result.folder.people;
    if (filter.active()) {
        const auto other = [&filter](const PersonSummary &p) { return !filter.matches(p.subjectName); };
        // The near names must be gathered before the erase below, which would leave nobody to
        // choose from.
        if (std::all_of(people.cbegin(), people.cend(), other))
            result.nearestNames = nearestNames(filter.name(), people);
        people.erase(std::remove_if(people.begin(), people.end(), other), people.end());
        result.personNotFound = people.empty();
    }
    if (callbacks.read)
        callbacks.read(result);
    // Returns only after the read callback, so the caller still hears of a person not found.
    // Without a filter an empty list of people goes on to the commits.
    if (result.personNotFound)
        return result;

    if (comparing) {
        AssessorTally earlierAssessors;
        ReadCallbacks reading;
        reading.progress = callbacks.reading;
        reading.cancel = callbacks.cancel;
        reading.record = [&filter, &earlierAssessors](const RecordRow &row) {
            if (filter.matches(row.record.subjectName))
                earlierAssessors.add(row.record);
        };
        FolderSummary &earlier = result.earlier.emplace(read(job.earlierFolders, reading));
        if (earlier.cancelled) {
            result.readingCancelled = true;
            return result;
        }
        // Nobody left here is no failure: the person may simply be missing from the earlier round.
        std::erase_if(
            earlier.people, [&filter](const PersonSummary &p) { return !filter.matches(p.subjectName); });
        *job.comparison = compareRounds(std::move(earlier.people), earlierAssessors, result.folder.people,
            currentAssessors, job.options.changeThreshold);
        // The people were passed on as movable, so the list is emptied explicitly to have a known
        // state for the callback and the result.
        earlier.people.clear();
        if (callbacks.compared)
            callbacks.compared(earlier, *job.comparison);
    }

    // Holds references to the result's folder, the job's options and the filter, so it sees the
    // people as already filtered.
    JobContext context { result.folder, job.options, filter, callbacks.cancel, {} };
    // Runs over outputs, not usable, because a failed check shortens usable while the loop goes
    // on.
    for (const std::unique_ptr<JobOutput> &output : outputs) {
        QString error;
        const bool stillUsable = std::find(usable.cbegin(), usable.cend(), output.get()) != usable.cend();
        if (stillUsable && !output->check(context, &error)) {
            fail(*output, error, JobStage::Checking);
            if (stopAtFailure)
                return result;
        }
    }
    if (stopAtFailure) {
        // An output that failed while the records came takes the others with it.
        for (JobOutput *output : usable) {
            // Asked only in this mode; otherwise a broken stream comes out at that output's own
            // commit, and the others are still made. Returning at once also matters because fail()
            // has just changed the list being looped over.
            if (const QString failure = output->streamFailure(); !failure.isEmpty()) {
                fail(*output, failure, JobStage::Checking);
                return result;
            }
        }
    }

    // A copy, since a failed commit removes its output from usable and the loop may continue.
    for (JobOutput *output : std::vector<JobOutput *>(usable)) {
        if (cancelled()) {
            result.interrupted = true;
            return result;
        }
        // Set anew for each output, because the callback carries that output's name.
        context.progress = {};
        if (callbacks.writing) {
            context.progress = [&callbacks, output](qsizetype done, qsizetype total) {
                callbacks.writing(output->name(), done, total);
            };
        }
        QString error;
        if (output->commit(context, &error)) {
            // Three outcomes: true is committed; false with no message while the cancel is set is
            // an interruption; any other false is a failure, even if the cancel came meanwhile.
            result.committed.push_back({ output->name(), output->path() });
        } else if (error.isEmpty() && cancelled()) {
            result.interrupted = true;
            result.interruptedOutput = output->name();
            return result;
        } else {
            fail(*output, error, JobStage::Committing);
            if (stopAtFailure)
                return result;
        }
    }
    // A cancel that comes during the last commit still marks the job interrupted, although that
    // output may be committed; interruptedOutput then stays empty.
    result.interrupted = cancelled();
    return result;
}

} // namespace korvel::summary
