/*
 * Compares two assessment rounds person by person and writes the result as CSV. compareRounds
 * pairs summaries by person key, takes the change in means for groups shown in both rounds, and
 * lists people found in just one round separately. It keeps positions in the two vectors of people
 * rather than copies, so changesCsv and the job output need the same current vector, in the same
 * order, that the comparison was made from. Differences are weighed against the threshold on whole
 * numbers, so a change exactly at the threshold gets its mark.
 */
#include "Changes.h"

#include "model/UnitResorce.h"
#include "summary/Csv.h"

#include <QSet>

#include <cmath>
#include <cstdlib>

namespace korvel::summary {

namespace {

using AssessorSets = std::array<QSet<QString>, session::FormKindCount>;

// The array position is the form kind, so slot 1 holds those who filled in form 1. Being a set of
// folded names, it counts an assessor who appears twice once and ignores order.
QHash<QString, AssessorSets> assessorSets(const AssessorTally &tally)
{
    QHash<QString, AssessorSets> sets;
    for (const AssessorTally::Person &person : tally.people()) {
        AssessorSets &forms = sets[person.key];
        for (std::size_t f = 0; f < forms.size(); ++f) {
            for (const AssessorTally::Assessor &assessor : person.forms[f])
                forms[f].insert(assessor.folded);
        }
    }
    return sets;
}

// All raters are the shown groups of forms 1..4 of that round.
QSet<QString> allRaterSet(const PersonSummary &person, const AssessorSets *sets)
{
    QSet<QString> all;
    if (!sets)
        return all;
    // Group numbers double as form positions here, so the groups from Manager up to the one before
    // AllRaters must keep the numbers of form kinds 1 to 4.
    for (int g = int(RaterGroup::Manager); g < int(RaterGroup::AllRaters); ++g) {
        if (person.groups[std::size_t(g)].shown())
            all.unite((*sets)[std::size_t(g)]);
    }
    return all;
}

// The means are sums of whole ratings over counts: the sum comes back exactly.
qint64 sumOf(const CompetencyFigures &figures)
{
    // For ratings 7, 8 and 8 the mean is 7.666…, and times 3 it may land a hair off 23; rounding
    // restores 23.
    return std::llround(figures.mean * figures.count);
}

CompetencyChange competencyChange(
    int competency, const CompetencyFigures &earlier, const CompetencyFigures &current, int threshold)
{
    CompetencyChange change;
    change.competency = competency;
    change.earlierCount = earlier.count;
    change.earlierMean = earlier.mean;
    change.count = current.count;
    change.mean = current.mean;
    // Without ratings in both rounds, change stays empty and the mark keeps its default. Example:
    // 7 and 8 earlier (sum 15), 8, 8 and 9 now (sum 25) give 25·2 − 15·3 = 5 over 3·2 = 6, a
    // change of about 0.83. With a threshold of 1 the limit is 6, so neither branch sets a mark.
    if (earlier.count > 0 && current.count > 0) {
        // current - earlier = difference / (count * earlierCount), on whole numbers.
        const qint64 difference = sumOf(current) * earlier.count - sumOf(earlier) * current.count;
        const qint64 denominator = qint64(current.count) * earlier.count;
        change.change = double(difference) / double(denominator);
        const qint64 limit = qint64(threshold) * denominator;
        if (difference >= limit)
            change.mark = ChangeMark::Rose;
        else if (-difference >= limit)
            change.mark = ChangeMark::Fell;
    }
    return change;
}

} // namespace

QString changeMarkText(ChangeMark mark)
{
    switch (mark) {
    case ChangeMark::None:
        break;
    case ChangeMark::Rose:
        return QStringLiteral("выросло");
    case ChangeMark::Fell:
        return QStringLiteral("снизилось");
    }
    return {};
}

const GroupChange *PersonChange::group(RaterGroup g) const
{
    for (const GroupChange &change : groups) {
        if (change.group == g)
            return &change;
    }
    return nullptr;
}

const PersonChange *RoundComparison::find(const QString &key) const
{
    const auto found = m_index.constFind(key);
    // The pointer goes into people and holds only while that vector is left unchanged.
    return found == m_index.cend() ? nullptr : &people[std::size_t(*found)];
}

const PersonSummary *RoundComparison::earlierOf(const QString &key) const
{
    const PersonChange *change = find(key);
    return change ? &earlierPeople[std::size_t(change->earlier)] : nullptr;
}

RoundComparison compareRounds(std::vector<PersonSummary> earlier, const AssessorTally &earlierAssessors,
    const std::vector<PersonSummary> &current, const AssessorTally &currentAssessors, int changeThreshold)
{
    RoundComparison result;
    // Moved in first, because the indexes and references below refer to the result's own vector,
    // not to the parameter.
    result.earlierPeople = std::move(earlier);
    result.changeThreshold = changeThreshold;
    const QHash<QString, AssessorSets> earlierSets = assessorSets(earlierAssessors);
    const QHash<QString, AssessorSets> currentSets = assessorSets(currentAssessors);

    QHash<QString, qsizetype> earlierIndex;
    for (std::size_t i = 0; i < result.earlierPeople.size(); ++i) {
        const PersonSummary &p = result.earlierPeople[i];
        earlierIndex.insert(personKey(p.subjectName, p.subjectJob), qsizetype(i));
    }
    QSet<qsizetype> matched;
    for (std::size_t i = 0; i < current.size(); ++i) {
        const PersonSummary &now = current[i];
        const QString key = personKey(now.subjectName, now.subjectJob);
        const auto found = earlierIndex.constFind(key);
        if (found == earlierIndex.cend()) {
            result.onlyCurrent.push_back({ now.subjectName, now.subjectJob });
            continue;
        }
        // Remembered by position so that the last loop can list the earlier people nobody was
        // paired with.
        matched.insert(*found);
        const PersonSummary &before = result.earlierPeople[std::size_t(*found)];
        const auto setsBefore = earlierSets.constFind(key);
        const auto setsNow = currentSets.constFind(key);
        const AssessorSets *before_ = setsBefore == earlierSets.cend() ? nullptr : &*setsBefore;
        const AssessorSets *now_ = setsNow == currentSets.cend() ? nullptr : &*setsNow;

        PersonChange person;
        person.key = key;
        person.current = qsizetype(i);
        person.earlier = *found;
        for (int g = 0; g < RaterGroupCount; ++g) {
            const GroupFigures &a = before.groups[std::size_t(g)];
            const GroupFigures &b = now.groups[std::size_t(g)];
            // A group withheld in either round has no comparison, so groups can hold fewer entries
            // than RaterGroupCount; look one up with group(), not by position.
            if (!a.shown() || !b.shown())
                continue;
            GroupChange group;
            group.group = RaterGroup(g);
            if (group.group == RaterGroup::AllRaters) {
                // Each round contributes the assessors of its own shown groups, so a group shown
                // in just one round can by itself make this true.
                group.assessorsChanged = allRaterSet(before, before_) != allRaterSet(now, now_);
            } else if (group.group != RaterGroup::Self) {
                const QSet<QString> none;
                // A person missing from a tally counts as having no assessors in that round.
                group.assessorsChanged = (before_ ? (*before_)[std::size_t(g)] : none)
                    != (now_ ? (*now_)[std::size_t(g)] : none);
            }
            for (int c = 0; c < model::CompetencyCount; ++c) {
                const CompetencyFigures &x = a.competencies[std::size_t(c)];
                const CompetencyFigures &y = b.competencies[std::size_t(c)];
                // Skipping leaves gaps, so a position in this list is not the competency's number;
                // read the competency field.
                if (x.hidden || y.hidden)
                    continue;
                group.competencies.push_back(competencyChange(c, x, y, changeThreshold));
            }
            person.groups.push_back(std::move(group));
        }
        // Changes of +1 and −0.5 beside a competency without a change give 0.5 / 2 = 0.25: each
        // counted competency weighs the same, however many rated it. With none counted, meanChange
        // is not set.
        if (const GroupChange *all = person.group(RaterGroup::AllRaters)) {
            double total = 0;
            int counted = 0;
            for (const CompetencyChange &c : all->competencies) {
                if (c.change) {
                    total += *c.change;
                    ++counted;
                }
            }
            if (counted > 0)
                person.meanChange = total / counted;
        }
        result.m_index.insert(key, qsizetype(result.people.size()));
        result.people.push_back(std::move(person));
    }
    for (std::size_t i = 0; i < result.earlierPeople.size(); ++i) {
        if (!matched.contains(qsizetype(i))) {
            const PersonSummary &p = result.earlierPeople[i];
            result.onlyEarlier.push_back({ p.subjectName, p.subjectJob });
        }
    }
    return result;
}

QByteArray changesCsv(const RoundComparison &comparison, const std::vector<PersonSummary> &current)
{
    QByteArray out = csvByteOrderMark();
    out += csvLine({ QStringLiteral("Оцениваемый"), QStringLiteral("Должность"), QStringLiteral("Группа"),
        QStringLiteral("Номер компетенции"), QStringLiteral("Компетенция"),
        QStringLiteral("Число оценок ранее"), QStringLiteral("Среднее ранее"), QStringLiteral("Число оценок"),
        QStringLiteral("Среднее"), QStringLiteral("Изменение"), QStringLiteral("Оценивающие сменились") });
    for (const PersonChange &person : comparison.people) {
        const PersonSummary &now = current[std::size_t(person.current)];
        for (const GroupChange &group : person.groups) {
            // An unset answer, as for self-assessment, is neither yes nor no and gives an empty
            // field.
            const QString changed = !group.assessorsChanged ? QString()
                : *group.assessorsChanged                   ? QStringLiteral("да")
                                                            : QStringLiteral("нет");
            for (const CompetencyChange &c : group.competencies) {
                // The numbers as they are: the formula guard would take a
                // fall's minus for the start of a formula.
                const auto number = [](bool given, double value) {
                    return given ? csvNumber(value).toLatin1() : QByteArray();
                };
                QByteArray line = csvLine({ now.subjectName, now.subjectJob, raterGroupName(group.group),
                    QString::number(c.competency + 1), model::competencyTitle(c.competency),
                    QString::number(c.earlierCount) });
                // Takes off the line end that csvLine wrote, so that five more fields can follow
                // the first six; together they must match the eleven headings in order.
                line.chop(2);
                line += ',' + number(c.earlierCount > 0, c.earlierMean) + ',' + QByteArray::number(c.count)
                    + ',' + number(c.count > 0, c.mean) + ',' + number(bool(c.change), c.change.value_or(0))
                    + ',' + csvField(changed) + "\r\n";
                out += line;
            }
        }
    }
    return out;
}

bool writeChangesCsv(const QString &path, const RoundComparison &comparison,
    const std::vector<PersonSummary> &current, QString *error)
{
    return writeCsvBytes(path, changesCsv(comparison, current), error);
}

namespace {

class ChangesTable final : public JobOutput
{
public:
    ChangesTable(const QString &path, const RoundComparison *comparison,
        const std::vector<PersonSummary> *comparedWith)
        : JobOutput(QStringLiteral("changes-csv"), path)
        , m_comparison(comparison)
        , m_comparedWith(comparedWith)
    { }
    bool commit(const JobContext &context, QString *error) override
    {
        // Without m_comparedWith the people of the job's folder are used, and they must be the
        // ones the comparison indexed.
        return writeChangesCsv(
            path(), *m_comparison, m_comparedWith ? *m_comparedWith : context.folder.people, error);
    }

private:
    // Both are borrowed and read only in commit, so what they point to must live until then.
    const RoundComparison *m_comparison;
    const std::vector<PersonSummary> *m_comparedWith;
};

} // namespace

std::unique_ptr<JobOutput> changesTableOutput(
    const QString &path, const RoundComparison *comparison, const std::vector<PersonSummary> *comparedWith)
{
    return std::make_unique<ChangesTable>(path, comparison, comparedWith);
}

} // namespace korvel::summary
