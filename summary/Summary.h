#pragma once

// The circle of raters: every record of a set of folders, grouped by the
// person assessed, with the figures of each group of raters.

#include "model/Scale.h"
#include "model/UnitResorce.h"
#include "records/AssessmentRecord.h"
#include "records/ProgramSettings.h"
#include "summary/RatingCounts.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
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
    int changeThreshold = 2; // 1..12 positions since the last assessment
    int readerThreads = 0; // files read at once; 0: as many as there are cores
};

// The options the settings give ([summary] minimumRaters, gapThreshold and changeThreshold).
SummaryOptions summaryOptions(const records::ProgramSettings &settings);

// How far the raters of a group agree on a competency, by r_wg: "высокое"
// from 0,71, "умеренное" from 0,51, "низкое" below (the usual cut-offs).
enum class AgreementLevel { High, Moderate, Low };
QString agreementLevelText(AgreementLevel level);

// The ratings 1..13 of one competency within one group; 0 (not rated) is
// never counted.
struct CompetencyFigures
{
    int count = 0;
    // Hidden by the anonymity rule: in a shown group of subordinates,
    // colleagues or clients, rated but fewer than minimumRaters times. Its
    // figures stay all zero and none of its ratings enters any other figure.
    bool hidden = false;
    double mean = 0; // meaningful only when count > 0
    int minimum = 0;
    int maximum = 0;
    // How many of the ratings are at each scale position: ratings[0] at 1,
    // ratings[12] at 13. They add up to count.
    RatingCounts ratings {};

    // The spread and the agreement need two ratings at least.
    bool hasSpread() const { return count >= 2; }
    // The sample standard deviation (n − 1 in the denominator).
    double standardDeviation() const;
    // r_wg = 1 − s² / 14, limited to 0..1: 14 is the variance of answers
    // spread evenly over the 13 positions, (13² − 1) / 12.
    double agreement() const;
    // r_wg in hundredths, cut down rather than rounded and worked out on
    // whole numbers, so that the figure shown never contradicts the level:
    // 70 ("0,70") is never "высокое", and 100 is only perfect agreement.
    int agreementHundredths() const;
    AgreementLevel agreementLevel() const; // decided on whole numbers
    // The ratings' sum, exactly.
    qint64 sum() const;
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
    bool hasHiddenCompetency() const
    {
        for (const CompetencyFigures &c : competencies) {
            if (c.hidden)
                return true;
        }
        return false;
    }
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
    // No figure of forms 1..4 shown: no shown group, or none of their
    // competencies with a shown rating. The report shows the self-assessment
    // alone, when there is one.
    bool selfOnly() const
    {
        const GroupFigures &all = group(RaterGroup::AllRaters);
        if (!all.shown())
            return true;
        for (const CompetencyFigures &c : all.competencies) {
            if (c.count > 0)
                return false;
        }
        return true;
    }
};

// The window of self and others: each competency rated in the
// self-assessment and by the shown others, placed by its self-rating against
// the person's mean self-rating and by the others' mean against their mean.
enum class WindowField {
    KnownStrength, // both at or above their mean
    Overrated, // self at or above, others below
    Underrated, // self below, others at or above
    KnownWeakness, // both below
};
inline constexpr int WindowFieldCount = 4;
// "Признанные сильные стороны", "Переоценённые", "Недооценённые",
// "Признанные зоны развития".
QString windowFieldName(WindowField field);

struct SelfOthersWindow
{
    // False without a self-assessment or without any shown rating of the
    // others; the fields are empty then.
    bool available = false;
    // CompetencyIndex in catalogue order, by field.
    std::array<std::vector<int>, WindowFieldCount> fields;

    const std::vector<int> &field(WindowField f) const { return fields[static_cast<std::size_t>(f)]; }
};
// Worked out from the ratings of the person's figures, ties decided exactly.
SelfOthersWindow selfOthersWindow(const PersonSummary &person);

// The grouping key of a person: blanks at both ends removed, inner runs of
// blanks made one and blanks after a full stop dropped ("И. И." is "И.И."),
// letter case folded (Cyrillic too), 'ё' made 'е'.
QString personKey(QStringView subjectName, QStringView subjectJob);
// One name folded as the person key folds it: the same person however the
// blanks, letter case and 'ё' of a record spell the name.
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
    qsizetype index = 0; // among the records read, in path order
    bool repeat = false; // another record of the person, form and assessor counts instead
};

// A record that does not count: of the records of one person and form by one
// assessor (the self-assessment: of one person) only the latest counts, and a
// byte-identical copy is a repeat as well.
struct RepeatedRecord
{
    qsizetype index = 0; // as RecordRow::index
    QString path; // native
    QString countedPath; // native: the record that counts instead
};

struct UnreadableFile
{
    QString path; // native path
    QString message; // the record reader's message
    bool folder = false; // a folder that is missing or cannot be listed
};

struct ReadCallbacks
{
    // Files done of files found; called on the calling thread. The files
    // are read while the folders are still walked, so total grows until the
    // walk is over: from the first call with allFound on it is the real
    // total. The last call has done == total.
    std::function<void(qsizetype done, qsizetype total, bool allFound)> progress;
    // Each readable record, in path order, on the calling thread. Which of
    // them are repeats is known only once all are read: the row's repeat is
    // false, and FolderSummary::repeats names them.
    std::function<void(const RecordRow &row)> record;
    // Checked between files; when set, the work stops and the result is
    // marked cancelled.
    const std::atomic<bool> *cancel = nullptr;
};

struct FolderSummary
{
    std::vector<PersonSummary> people; // by name, then job (case folded)
    std::vector<UnreadableFile> unreadable; // by path
    qsizetype unreadableFolders = 0; // of unreadable; the others are files
    std::vector<RepeatedRecord> repeats; // by path; counted in recordsRead
    qsizetype filesFound = 0;
    qsizetype recordsRead = 0;
    bool cancelled = false;
};

// The day a record's date names, in the short forms the program writes:
// "05.03.2026" or "5 Mar 2026". Invalid when it cannot be read.
QDate recordDate(QStringView dateText);

// Where a record was found, for choosing which of a person's records of one
// form and assessor counts: the latest by its date, by the file's time where
// the date cannot be read.
struct RecordSource
{
    qsizetype order = 0; // place in path order
    int depth = 0; // subfolders between the folder read and the file
    QDateTime modified; // the file's; only needed where recordDate() is invalid
    // For a record without a form: a hash of the file's bytes, so that a
    // byte-identical copy of it is a repeat. 0: it always counts.
    quint64 bytesHash = 0;
};

// A person's figures summed somewhere else (the data files of sites): the
// spellings of the name and the job with how often each came, the records
// that count per form and those without one, and per form and competency how
// many times each rating 1..13 came.
struct PersonFigures
{
    QString key; // personKey of every spelling
    std::vector<std::pair<QString, int>> names; // blanks made one as PersonSpelling has them
    std::vector<std::pair<QString, int>> jobs;
    std::array<int, 5> records {}; // by form 0..4
    int noFormRecords = 0;
    std::array<std::array<std::array<int, 13>, model::CompetencyCount>, 5> ratings {};
};

// Builds the people from records added one by one; memory grows with the
// number of people and a few dozen bytes for each record. Of a person's
// records of one form by one assessor, and of the person's self-assessments,
// only the latest counts (see RecordSource).
class SummaryBuilder
{
public:
    explicit SummaryBuilder(SummaryOptions options = {});
    ~SummaryBuilder();
    SummaryBuilder(SummaryBuilder &&) noexcept;
    SummaryBuilder &operator=(SummaryBuilder &&) noexcept;

    // A record in the order records are added.
    void add(const records::LoadedRecord &record);
    // With the record's person already worked out (the folder reader does
    // that on its worker threads) and where it came from: its place in path
    // order decides, for builders filled side by side, which of two equally
    // frequent spellings is shown, and with its date which of an assessor's
    // records counts.
    void add(const records::LoadedRecord &record, const PersonSpelling &person, const RecordSource &source);
    // Figures summed elsewhere, once per person, summarised as the person's
    // own records would be. Of equally frequent spellings the one that sorts
    // first is shown: the order of their records is no longer known.
    void addFigures(const PersonFigures &figures);
    std::vector<PersonSummary> people() const;

private:
    friend std::vector<PersonSummary> takePeopleOfShards(std::vector<SummaryBuilder> &shards,
        const SummaryOptions &options, int threads, std::vector<std::pair<qsizetype, qsizetype>> *repeats);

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
