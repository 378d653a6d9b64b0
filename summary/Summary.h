#pragma once

// The circle of raters: every record of a set of folders, grouped by the
// person assessed, with the figures of each group of raters.

#include "model/UnitResorce.h"
#include "records/AssessmentRecord.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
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
};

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
    // Files done of files found; called on the calling thread.
    std::function<void(qsizetype done, qsizetype total)> progress;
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
    std::vector<PersonSummary> people() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// Reads every ".cry" file in the folders and their subfolders in parallel,
// each as a session without a form would open it (line 3 decides the layout).
FolderSummary summarizeFolders(const QStringList &folders, QByteArrayView key,
    const SummaryOptions &options, const ReadCallbacks &callbacks = {});

} // namespace korvel::summary
