#pragma once

// The circle of raters: every record of a set of folders, grouped by the
// person assessed, with the figures of each group of raters.

#include "model/UnitResorce.h"
#include "records/AssessmentRecord.h"
#include "records/ProgramSettings.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace korvel::summary {

// The order is the form kind's for the first five.
enum class RaterGroup : int {
    Self = 0, // form 0
    Manager = 1,
    Subordinates = 2,
    Colleagues = 3,
    Clients = 4,
    AllRaters = 5, // the shown groups of forms 1..4 together
};
inline constexpr int RaterGroupCount = 6;

// "Самооценка", "Руководитель", "Подчиненные", "Коллеги", "Клиенты",
// "Все оценивающие".
QString raterGroupName(RaterGroup group);

struct SummaryOptions
{
    int minimumRaters = 3; // 1..99: smaller groups of subordinates, colleagues, clients are hidden
    int gapThreshold = 4; // 1..12 positions
    int readerThreads = 0; // files read at once; 0: as many as there are cores
};

// The options the settings give ([summary] minimumRaters and gapThreshold).
SummaryOptions summaryOptions(const records::ProgramSettings &settings);

// The ratings 1..13 of one competency within one group; 0 (not rated) is
// never counted.
struct CompetencyFigures
{
    int count = 0;
    double mean = 0; // meaningful only when count > 0
    int minimum = 0;
    int maximum = 0;
};

struct GroupFigures
{
    int recordCount = 0; // records of this group for the person; for AllRaters those of the shown groups
    // Hidden by the anonymity rule: recordCount > 0 but below minimumRaters
    // (never Self or Manager). A hidden group's figures stay all zero and
    // none of its ratings enters AllRaters.
    bool hidden = false;
    std::array<CompetencyFigures, model::CompetencyCount> competencies {};

    bool shown() const { return recordCount > 0 && !hidden; }
};

enum class GapMark { None, BlindSpot, HiddenStrength };
// "", "Слепая зона" (self higher), "Скрытая сила" (self lower).
QString gapMarkText(GapMark mark);

struct CompetencyGap
{
    int competency = 0; // CompetencyIndex
    double self = 0; // self mean
    double others = 0; // AllRaters mean
    double gap = 0; // self - others
    GapMark mark = GapMark::None; // |gap| >= gapThreshold
};

struct PersonSummary
{
    QString subjectName; // the most frequent spelling of the person's records
    QString subjectJob;
    std::array<GroupFigures, RaterGroupCount> groups {};
    int hiddenRecordCount = 0; // records left out by the anonymity rule
    // Readable records whose line 3 names no form: they belong to no group
    // and enter no figure, but the person still learns they were there.
    int noFormRecordCount = 0;
    // Every competency with both a self mean and an AllRaters mean, in
    // catalogue order; the marked ones carry their GapMark.
    std::vector<CompetencyGap> gaps;
    // Up to three CompetencyIndex each, by AllRaters mean; ties in catalogue order.
    std::vector<int> top;
    std::vector<int> bottom;

    const GroupFigures &group(RaterGroup g) const { return groups[static_cast<int>(g)]; }
    // No shown group of forms 1..4: the report shows the self-assessment alone.
    bool selfOnly() const { return !group(RaterGroup::AllRaters).shown(); }
};

// The grouping key of a person: blanks at both ends removed, inner runs of
// blanks made one, letter case folded (Cyrillic too).
QString personKey(QStringView subjectName, QStringView subjectJob);
// One name folded as the person key folds it: the same person however the
// blanks and letter case of a record spell the name.
QString foldedName(QStringView name);

// The person a record names: the grouping key, and the name and job with
// blanks at both ends removed and inner runs made one (case kept).
struct PersonSpelling
{
    QString key; // personKey(subjectName, subjectJob)
    QString name;
    QString job;

    static PersonSpelling of(const records::LoadedRecord &record);
};

// One readable record, for the records table.
struct RecordRow
{
    QString relativePath; // to the folder it was found in, with '/'
    records::LoadedRecord record;
};

struct UnreadableFile
{
    QString path; // native path
    QString message; // the record reader's message
};

struct ReadCallbacks
{
    // Files done of files found; called on the calling thread. The files
    // are read while the folders are still walked, so total grows until the
    // walk is over: from the first call with allFound on it is the real
    // total. The last call has done == total.
    std::function<void(qsizetype done, qsizetype total, bool allFound)> progress;
    // Each readable record, in path order, on the calling thread.
    std::function<void(const RecordRow &row)> record;
    // Checked between files; when set, the work stops and the result is
    // marked cancelled.
    const std::atomic<bool> *cancel = nullptr;
};

struct FolderSummary
{
    std::vector<PersonSummary> people; // by name, then job (case folded)
    std::vector<UnreadableFile> unreadable; // by path
    qsizetype filesFound = 0;
    qsizetype recordsRead = 0;
    bool cancelled = false;
};

// Builds the people from records added one by one; memory grows with the
// number of people, not of records.
class SummaryBuilder
{
public:
    explicit SummaryBuilder(SummaryOptions options = {});
    ~SummaryBuilder();
    SummaryBuilder(SummaryBuilder &&) noexcept;
    SummaryBuilder &operator=(SummaryBuilder &&) noexcept;

    void add(const records::LoadedRecord &record);
    // The same, with the record's person already worked out (the folder
    // reader does that on its worker threads).
    void add(const records::LoadedRecord &record, const struct PersonSpelling &person);
    // With the record's place in path order given, for builders filled side
    // by side: where two spellings of a person are equally frequent, the one
    // of the earliest record is shown.
    void add(const records::LoadedRecord &record, const PersonSpelling &person, qsizetype order);
    std::vector<PersonSummary> people() const;

private:
    friend std::vector<PersonSummary> takePeopleOfShards(
        std::vector<SummaryBuilder> &shards, const SummaryOptions &options, int threads);

    struct Data;
    std::unique_ptr<Data> d;
};

// Reads every ".cry" file (the extension in any case, hidden files too) in
// the folders and their subfolders in parallel, each as a session without a
// form would open it (line 3 decides the layout). Linked folders are not
// followed. A folder that is missing or cannot be listed is kept in the
// unreadable list in its place. readerThreads 0: as many as there are cores.
FolderSummary summarizeFolders(const QStringList &folders, QByteArrayView key, const SummaryOptions &options,
    const ReadCallbacks &callbacks = {});

} // namespace korvel::summary
