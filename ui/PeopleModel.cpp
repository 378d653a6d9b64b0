/*
 * Turns a list of person summaries into a read-only table in which a view asks for a cell role by
 * role: text to show, text to read aloud, a tool tip, a sort value. setPeople() replaces the rows
 * and drops the comparison, so setChanges() has to follow it, not precede it. Changes are matched
 * to people by row alone. While compared, one more column stands after the total. Sorting is not
 * done here: SortRole hands out the values for it.
 */
#include "ui/PeopleModel.h"

#include "ui/PlainText.h"

#include <cmath>
#include <cstdlib>

namespace korvel::ui {

namespace {

// Short enough for five count columns beside name and job on a 1024 pixel
// screen; the header's tool tip and accessible text give the whole name.
const std::array<QString, 5> ShortGroupHeaders { QStringLiteral("Сам."), QStringLiteral("Рук."),
    QStringLiteral("Подч."), QStringLiteral("Колл."), QStringLiteral("Клн.") };

// Counts the records of groups 0 to 4, hidden ones too, so the total equals the sum of the counts
// in the row, with or without parentheses.
int totalRecords(const summary::PersonSummary &person)
{
    int total = 0;
    for (int g = 0; g < 5; ++g)
        total += person.groups[static_cast<std::size_t>(g)].recordCount;
    return total;
}

} // namespace

// Columns 2 to 6 give groups 0 to 4. The cast checks nothing, so callers rule out other columns
// first.
summary::RaterGroup groupOfColumn(int column)
{
    return static_cast<summary::RaterGroup>(column - PeopleModel::FirstGroupColumn);
}

// The last digit picks the form, except that 11 to 14 take the third one: 21 gives "запись" but 11
// "записей", 22 gives "записи" but 12 "записей".
QString recordsWord(int count)
{
    const int lastTwo = count % 100;
    const int last = count % 10;
    if (last == 1 && lastTwo != 11)
        return QStringLiteral("запись");
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return QStringLiteral("записи");
    return QStringLiteral("записей");
}

QString hiddenGroupReason(const summary::GroupFigures &group, int minimumRaters)
{
    return QStringLiteral("скрыта — %1 %2, меньше %3 оценивающих; её оценки не входят ни в одну цифру")
        .arg(group.recordCount)
        .arg(recordsWord(group.recordCount))
        .arg(minimumRaters);
}

PeopleModel::PeopleModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void PeopleModel::setPeople(std::vector<summary::PersonSummary> people, int minimumRaters)
{
    beginResetModel();
    m_people = std::move(people);
    m_minimumRaters = minimumRaters;
    m_compared = false; // the comparison was of other people
    m_changes.clear();
    endResetModel();
}

QString PeopleModel::changeText(double change)
{
    // Rounding to whole tenths first keeps sign and digits in step: 1.26 becomes 13 and "+1,3",
    // while -0.04 becomes 0 and "0,0" with no sign. The sign is put back as text, since -5 / 10 is
    // 0 and -0.5 would lose it.
    const long long tenths = std::llround(change * 10);
    const QString magnitude
        = QString::number(std::llabs(tenths) / 10) + u',' + QString::number(std::llabs(tenths) % 10);
    return tenths > 0 ? QStringLiteral("+") + magnitude
        : tenths < 0  ? QStringLiteral("−") + magnitude
                      : magnitude;
}

void PeopleModel::setChanges(bool compared, std::vector<std::optional<double>> changes)
{
    // A full reset, as the number of columns may change with compared.
    beginResetModel();
    m_compared = compared;
    m_changes = std::move(changes);
    // data() indexes this list by row, so it must be as long as the people: missing entries become
    // empty and show a dash, surplus ones are dropped.
    m_changes.resize(m_people.size());
    endResetModel();
}

int PeopleModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_people.size());
}

int PeopleModel::columnCount(const QModelIndex &parent) const
{
    // ChangeColumn equals ColumnCount, so the one extra column has exactly that index.
    return parent.isValid() ? 0 : ColumnCount + (m_compared ? 1 : 0);
}

QString PeopleModel::countText(const summary::GroupFigures &group)
{
    const QString count = QString::number(group.recordCount);
    return group.hidden ? QStringLiteral("(%1)").arg(count) : count;
}

QVariant PeopleModel::personTextData(const QString &text, int role, int sortRole)
{
    // The caller passes its own role number, so a model that numbers its roles differently can use
    // this too.
    if (role == sortRole)
        return summary::foldedName(text);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return text;
    case Qt::ToolTipRole:
        return plainToolTip(text);
    default:
        return {};
    }
}

QVariant PeopleModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const summary::PersonSummary &person = m_people[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    // This role and the next are answered before the column is looked at, so they work on any
    // column. The row stays that of people() even when a view shows the rows in another order.
    if (role == PersonRole)
        return index.row();
    // The line break keeps a one-line search from matching across the end of the name and the
    // start of the job.
    if (role == SearchRole)
        return QString(person.subjectName + u'\n' + person.subjectJob);

    if (column == NameColumn || column == JobColumn)
        return personTextData(column == NameColumn ? person.subjectName : person.subjectJob, role, SortRole);
    if (column == ChangeColumn && m_compared) {
        const std::optional<double> &change = m_changes[static_cast<std::size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return change ? changeText(*change) : QStringLiteral("—");
        case Qt::ToolTipRole:
            return change
                ? QStringLiteral("Все оценивающие: изменение с прошлой оценки, среднее по компетенциям")
                : QStringLiteral("Нет в прошлой оценке или сравнивать не с чем");
        case SortRole:
            // A number, not an empty value, so people without a change are compared as doubles
            // with the rest and gather at the low end.
            return change ? QVariant(*change) : QVariant(-1000.0);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    if (column == TotalColumn) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return QString::number(totalRecords(person));
        case SortRole:
            return totalRecords(person);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    // Reached with ChangeColumn too while nothing is compared; the check also keeps
    // groupOfColumn() within the five groups.
    if (column < FirstGroupColumn || column >= TotalColumn)
        return {};
    const summary::RaterGroup group = groupOfColumn(column);
    const summary::GroupFigures &figures = person.group(group);
    switch (role) {
    case Qt::DisplayRole:
        return countText(figures);
    case Qt::AccessibleTextRole:
        return QStringLiteral("%1: %2").arg(summary::raterGroupName(group), countText(figures));
    case Qt::ToolTipRole:
        if (figures.hidden)
            return QStringLiteral("%1: %2").arg(
                summary::raterGroupName(group), hiddenGroupReason(figures, m_minimumRaters));
        return QStringLiteral("%1: %2 %3")
            .arg(summary::raterGroupName(group))
            .arg(figures.recordCount)
            .arg(recordsWord(figures.recordCount));
    case SortRole:
        // The bare count, hidden or not: sorted as text, "10" would come before "9" and "(2)"
        // apart from "2".
        return figures.recordCount;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant PeopleModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == NameColumn) {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return QStringLiteral("Фамилия И.О.");
        return {};
    }
    if (section == JobColumn) {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return QStringLiteral("Должность");
        return {};
    }
    if (section == ChangeColumn && m_compared) {
        if (role == Qt::DisplayRole)
            return QStringLiteral("Изменение");
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return QStringLiteral("Изменение всех оценивающих с прошлой оценки, среднее по компетенциям");
        return {};
    }
    if (section == TotalColumn) {
        if (role == Qt::DisplayRole)
            return QStringLiteral("Всего");
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return QStringLiteral("Всего записей");
        return {};
    }
    // The same guard as in data(); here it also bounds the index into the five short names.
    if (section < FirstGroupColumn || section >= TotalColumn)
        return {};
    const QString name = summary::raterGroupName(groupOfColumn(section));
    switch (role) {
    case Qt::DisplayRole:
        return ShortGroupHeaders[static_cast<std::size_t>(section - FirstGroupColumn)];
    case Qt::ToolTipRole:
        return QStringLiteral("%1: число записей; в скобках — группа скрыта").arg(name);
    case Qt::AccessibleTextRole:
        return name;
    default:
        return {};
    }
}

} // namespace korvel::ui
