/*
 * Supplies a table with one row per rated person, holding their record count and competency means,
 * followed by one row for the team as a whole, and sorts and filters it. The figures are worked
 * out once in setPeople, and data() then picks from them by row, column and role. PersonRole ties
 * the two classes together: it gives a person's index in the vector passed to setPeople, and -1
 * for the team row. The proxy reads that -1 to keep the team row last and visible whatever the
 * sort order or filter.
 */
#include "ui/TeamModel.h"

#include "report/Report.h"
#include "report/ReportText.h"
#include "ui/PeopleModel.h"

#include <QBrush>

namespace korvel::ui {

namespace {

QString competencyTitle(int c)
{
    return model::competencyNames[static_cast<std::size_t>(c)].trimmed().toString();
}

// Picks the word form that agrees with the number before it: the singular for numbers ending in 1
// but not in 11. So 1, 21 and 101 take the singular, while 11 and 111 take the plural.
QString peopleWord(int count)
{
    const int lastTwo = count % 100;
    const int last = count % 10;
    if (last == 1 && lastTwo != 11)
        return QStringLiteral("оцениваемому");
    return QStringLiteral("оцениваемым");
}

} // namespace

TeamModel::TeamModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

// Rebuilds all rows inside a model reset, so indexes held by views and proxies become invalid. Row
// i of m_team and of m_texts must both describe people[i], because data() uses one row number for
// all of them.
void TeamModel::setPeople(const std::vector<summary::PersonSummary> &people)
{
    beginResetModel();
    m_team = summary::teamSummary(people);
    m_texts.assign(people.size(), {});
    for (std::size_t i = 0; i < people.size(); ++i) {
        const summary::GroupFigures &all = people[i].group(summary::RaterGroup::AllRaters);
        for (int c = 0; c < model::CompetencyCount; ++c) {
            // A mean that is absent keeps its empty text, so the cell is drawn blank.
            if (m_team.rows[i].means[static_cast<std::size_t>(c)])
                m_texts[i][static_cast<std::size_t>(c)]
                    = report::formatMean(all.competencies[static_cast<std::size_t>(c)]);
        }
    }
    endResetModel();
}

void TeamModel::clear()
{
    setPeople({});
}

int TeamModel::rowCount(const QModelIndex &parent) const
{
    // No team row without people.
    return parent.isValid() || m_team.rows.empty() ? 0 : teamRow() + 1;
}

int TeamModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Serves competency cells of both person rows and the team row. The caller passes text already
// formatted, and it should be empty when there is no mean, since DisplayRole returns it unchecked.
QVariant TeamModel::meanData(const std::optional<double> &mean, const QString &text, int c, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return text;
    case Qt::AccessibleTextRole:
        return QStringLiteral("%1: %2").arg(competencyTitle(c), mean ? text : QStringLiteral("не показана"));
    case Qt::ToolTipRole:
        return mean
            ? QStringLiteral("%1: %2").arg(competencyTitle(c), text)
            : QStringLiteral("%1: оценка не показана — нет оценок или группа скрыта").arg(competencyTitle(c));
    case SortRole:
        // A missing mean sorts as -1.0, below any mean of zero or more.
        return mean ? *mean : -1.0;
    case Qt::BackgroundRole:
        // An invalid QVariant leaves the view's own colours in place for a cell without a mean.
        return mean ? QVariant(QBrush(report::teamHeatColor(*mean))) : QVariant();
    case Qt::ForegroundRole:
        return mean ? QVariant(QBrush(report::teamHeatTextColor(*mean))) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant TeamModel::teamData(int column, int role) const
{
    // Answered before the column is looked at, so any cell of the row identifies it as the team's.
    if (role == PersonRole)
        return -1;
    if (role == SearchRole)
        return QString();
    if (column == NameColumn || column == JobColumn) {
        const QString text
            = column == NameColumn ? QStringLiteral("Все оцениваемые") : QStringLiteral("среднее средних");
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return text;
        if (role == Qt::ToolTipRole)
            return QStringLiteral("Среднее средних тех оцениваемых, у кого оценка показана");
        return {};
    }
    if (column == RecordsColumn) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QString::number(m_team.recordCount);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    const int c = column - FirstCompetencyColumn;
    const std::optional<double> &mean = m_team.teamMeans[static_cast<std::size_t>(c)];
    const int counted = m_team.peopleCounted[static_cast<std::size_t>(c)];
    const QString text = mean ? report::formatTeamMean(mean) : QString();
    // With a mean present, these roles also tell how many people it rests on, for example 21
    // followed by the singular word. Without one, meanData supplies the wording for a figure not
    // shown.
    if (mean && (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole))
        return QStringLiteral("%1: %2 — среднее по %3 %4")
            .arg(competencyTitle(c), text)
            .arg(counted)
            .arg(peopleWord(counted));
    return meanData(mean, text, c, role);
}

QVariant TeamModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // Must come before m_team.rows is indexed: the team row follows the last person and has no
    // entry there.
    if (index.row() == teamRow())
        return teamData(index.column(), role);
    const std::size_t row = static_cast<std::size_t>(index.row());
    const summary::TeamRow &person = m_team.rows[row];
    if (role == PersonRole)
        return index.row();
    // Name and job are joined so that one filter searches both. The line break between them stops
    // a single-line search text from matching across the end of one and the start of the other.
    if (role == SearchRole)
        return QString(person.subjectName + u'\n' + person.subjectJob);
    const int column = index.column();
    if (column == NameColumn || column == JobColumn)
        return PeopleModel::personTextData(
            column == NameColumn ? person.subjectName : person.subjectJob, role, SortRole);
    if (column == RecordsColumn) {
        switch (role) {
        case Qt::DisplayRole:
            return QString::number(person.recordCount);
        case Qt::AccessibleTextRole:
            return QStringLiteral("Записей: %1").arg(person.recordCount);
        case SortRole:
            // Returned as a number, not as text, so that 10 sorts after 9.
            return person.recordCount;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    const int c = column - FirstCompetencyColumn;
    return meanData(
        person.means[static_cast<std::size_t>(c)], m_texts[row][static_cast<std::size_t>(c)], c, role);
}

QVariant TeamModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == NameColumn || section == JobColumn || section == RecordsColumn) {
        // Indexed directly by section, so the name, job and records columns must stay 0, 1 and 2
        // in this order.
        static const QString titles[]
            = { QStringLiteral("Фамилия И.О."), QStringLiteral("Должность"), QStringLiteral("Записей") };
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return titles[section];
        return {};
    }
    if (section < FirstCompetencyColumn || section >= ColumnCount)
        return {};
    const int c = section - FirstCompetencyColumn;
    switch (role) {
    case Qt::DisplayRole:
        // The narrow heading is a number counted from 1; the tooltip and accessible text carry the
        // full title.
        return QString::number(c + 1);
    case Qt::ToolTipRole:
        return QStringLiteral("%1 — среднее всех оценивающих").arg(competencyTitle(c));
    case Qt::AccessibleTextRole:
        return competencyTitle(c);
    default:
        return {};
    }
}

TeamProxyModel::TeamProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(TeamModel::SortRole);
    setSortLocaleAware(true);
    setFilterRole(TeamModel::SearchRole);
    // One key column is enough, because SearchRole gives the same name and job text for every
    // column of a row.
    setFilterKeyColumn(TeamModel::NameColumn);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
}

bool TeamProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // The team's row last in either order: the view reverses what this says
    // for a descending sort.
    const bool leftTeam = left.data(TeamModel::PersonRole).toInt() < 0;
    const bool rightTeam = right.data(TeamModel::PersonRole).toInt() < 0;
    // Ascending, a person against the team row gives true and the reverse gives false; descending
    // swaps the two answers. Two team rows compare as false either way, which keeps the ordering
    // strict.
    if (leftTeam || rightTeam)
        return sortOrder() == Qt::AscendingOrder ? rightTeam && !leftTeam : leftTeam && !rightTeam;
    return QSortFilterProxyModel::lessThan(left, right);
}

// The team row passes every filter, even one that matches nobody. Its figures still cover all the
// people given to setPeople, not just those left visible.
bool TeamProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, TeamModel::NameColumn, sourceParent);
    if (index.data(TeamModel::PersonRole).toInt() < 0)
        return true;
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

} // namespace korvel::ui
