#include "ui/PlanProgressModel.h"

#include "ui/PlainText.h"

#include <QBrush>
#include <QColor>

using namespace Qt::StringLiterals;

namespace korvel::ui {

namespace {

const QString Titles[] = { u"Оцениваемый"_s, u"Группа"_s, u"Ожидается"_s, u"Получено"_s, u"Не получено от"_s,
    u"Лишние"_s, u"Будет скрыта"_s };

const QColor MissingColour(255, 228, 225);

} // namespace

PlanProgressModel::PlanProgressModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void PlanProgressModel::setRows(std::vector<summary::ProgressRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int PlanProgressModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int PlanProgressModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PlanProgressModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const summary::ProgressRow &row = m_rows[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    QString text;
    QVariant sortKey;
    switch (column) {
    case NameColumn:
        text = row.subjectName;
        sortKey = summary::foldedName(row.subjectName + u'\n' + row.subjectJob);
        break;
    case GroupColumn:
        text = summary::raterGroupName(row.group);
        sortKey = static_cast<int>(row.group);
        break;
    case ExpectedColumn:
        text = QString::number(row.expected);
        sortKey = row.expected;
        break;
    case ReceivedColumn:
        text = QString::number(row.received);
        sortKey = row.received;
        break;
    case MissingColumn:
    case ExtraColumn: {
        const QStringList &names = column == MissingColumn ? row.missing : row.extra;
        text = names.join(u"; "_s);
        // The rows with the most missing come first in a descending sort.
        sortKey = static_cast<int>(names.size());
        break;
    }
    case HiddenColumn:
        text = row.willBeHidden ? u"да"_s : QString();
        sortKey = row.willBeHidden ? 1 : 0;
        break;
    default:
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return text;
    case Qt::AccessibleTextRole:
        // A screen reader says what the column means and reads an empty cell too.
        if (column == NameColumn)
            return row.subjectJob.isEmpty() ? text : u"%1, %2"_s.arg(text, row.subjectJob);
        if (column == MissingColumn)
            return text.isEmpty() ? u"Получено от всех"_s : u"Не получено от: %1"_s.arg(text);
        if (column == ExtraColumn)
            return text.isEmpty() ? u"Лишних нет"_s : u"Лишние: %1"_s.arg(text);
        if (column == HiddenColumn)
            return row.willBeHidden ? u"Будет скрыта: да"_s : u"Будет скрыта: нет"_s;
        return u"%1: %2"_s.arg(Titles[column], text);
    case Qt::ToolTipRole:
        if (column == NameColumn)
            return plainToolTip(row.subjectJob.isEmpty() ? text : u"%1, %2"_s.arg(text, row.subjectJob));
        if (column == HiddenColumn && row.willBeHidden)
            return u"Записей меньше, чем нужно, чтобы группу показать: её оценки не войдут в сводку"_s;
        return plainToolTip(text);
    case SortRole:
        return sortKey;
    case Qt::BackgroundRole:
        if (column == MissingColumn && !row.missing.isEmpty())
            return QBrush(MissingColour);
        return {};
    case Qt::TextAlignmentRole:
        if (column == ExpectedColumn || column == ReceivedColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant PlanProgressModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
        return Titles[section];
    return {};
}

} // namespace korvel::ui
