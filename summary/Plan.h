#pragma once

// The plan of a round: who is to be assessed by whom in which form, read
// from a CSV table, and how far the records found have got with it.

#include "records/AssessmentRecord.h"
#include "summary/Summary.h"
#include "summary/SummaryJob.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace korvel::summary {

struct PlanEntry
{
    int line = 0; // where the row begins, from 1 (the header's line)
    QString subjectName; // blanks at both ends removed, inner runs made one
    QString subjectJob; // may be empty: then any job of the name
    int formKind = 0; // 0..4
    QString assessorName; // empty for the self-assessment
};

struct PlanProblem
{
    int line = 0;
    QString reason; // record text made visible
};

struct Plan
{
    std::vector<PlanEntry> entries; // the rows understood, in file order
    std::vector<PlanProblem> problems; // the rows not understood, in file order
};

// UTF-8 with or without a byte order mark; fields split at commas or at
// semicolons, whichever the header line has more of; quoted fields as in
// RFC 4180 (they may hold the separator, quotes doubled, line breaks); lines
// end with CR LF, LF or CR. The header names the columns "Оцениваемый",
// "Должность" (may be missing), "Форма" and "Оценивающий" in any order.
// Blank rows are passed over; a row that is not understood is kept in the
// problems, and the rows after it are read all the same.
Plan parsePlan(QByteArrayView bytes);
// False with *error (the native path and the reason) when the file cannot be read.
bool readPlanFile(const QString &path, Plan *plan, QString *error);
// "строка 5: не указан оценивающий"
QString planProblemText(const PlanProblem &problem);

// The assessors of the records found, per person and form: what the
// progress needs and the summary keeps no more of.
class AssessorTally
{
public:
    struct Assessor
    {
        QString folded; // foldedName()
        QString spelling; // of the first record
    };
    struct Person
    {
        QString key; // personKey()
        QString nameKey; // personKey(name, {})
        QString name;
        QString job;
        std::array<std::vector<Assessor>, session::FormKindCount> forms {};
    };

    // A record without a form counts for nothing.
    void add(const records::LoadedRecord &record);
    const std::vector<Person> &people() const { return m_people; }

private:
    std::vector<Person> m_people; // in the order first met
    QHash<QString, qsizetype> m_index; // key -> place in people
    // person place and form -> the folded assessors already counted
    std::vector<std::array<QHash<QString, qsizetype>, session::FormKindCount>> m_seen;
};

struct ProgressRow
{
    QString subjectName;
    QString subjectJob;
    RaterGroup group = RaterGroup::Self;
    int expected = 0; // distinct assessors of the plan
    int received = 0; // distinct assessors with a record, in the plan or not
    QStringList missing; // planned, without a record: the plan's spelling
    QStringList extra; // with a record, not planned: the record's spelling
    bool willBeHidden = false; // subordinates, colleagues or clients fewer than minimumRaters
    bool planned = false; // the person is in the plan
};

// The planned people in plan order, each group of theirs with a plan row or
// a record, then the people with records and no plan row, by key. A plan
// person without a job takes the records of every job of the name that no
// planned person with that job takes.
std::vector<ProgressRow> planProgress(const Plan &plan, const AssessorTally &tally, int minimumRaters);

// "Оцениваемый", "Группа", "Ожидается", "Получено", "Не получено от",
// "Лишние", "Будет скрыта", as the other tables; the whole file.
QByteArray progressCsv(const std::vector<ProgressRow> &rows);
bool writeProgressCsv(const QString &path, const std::vector<ProgressRow> &rows, QString *error);
// The progress table of the plan as an output of a summary job
// ("progress-csv"): it gathers the assessors of the records as they are read.
std::unique_ptr<JobOutput> progressTableOutput(const QString &path, Plan plan);

} // namespace korvel::summary
