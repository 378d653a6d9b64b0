/*
 * Serves the progress rows of a plan as a flat, read-only table. setRows replaces the whole list
 * under a model reset; data first picks a cell's text and sort key by column, then answers by role
 * with one of them or with something built from the row. A sorting proxy asks for SortRole, so the
 * order does not depend on the displayed text. Titles feeds both the headers and part of the
 * accessible texts.
 */
#include "ui/PlanProgressModel.h"

#include "ui/PlainText.h"

#include <QBrush>
#include <QColor>

namespace korvel::ui {

namespace {

// In the order of the Column enum, which indexes this array: a column added or moved there needs
// the same change here.
const QString Titles[] = { QStringLiteral("Оцениваемый"), QStringLiteral("Группа"),
    QStringLiteral("Ожидается"), QStringLiteral("Получено"), QStringLiteral("Не получено от"),
    QStringLiteral("Лишние"), QStringLiteral("Будет скрыта") };

const QColor MissingColour(255, 228, 225);

} // namespace

PlanProgressModel::PlanProgressModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void PlanProgressModel::setRows(std::vector<summary::ProgressRow> rows)
{
    // The reset tells views and proxies to drop the indexes and row count they hold, so the list
    // may change in length and content at once.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int PlanProgressModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and the cells of a flat table have no children.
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
        // The job is part of the key, so two people of the same name are ordered by job and their
        // rows do not mix.
        sortKey = summary::foldedName(row.subjectName + u'\n' + row.subjectJob);
        break;
    case GroupColumn:
        text = summary::raterGroupName(row.group);
        sortKey = static_cast<int>(row.group);
        break;
    case ExpectedColumn:
        text = QString::number(row.expected);
        // The key stays a number: compared as text, 10 would come before 9.
        sortKey = row.expected;
        break;
    case ReceivedColumn:
        text = QString::number(row.received);
        sortKey = row.received;
        break;
    case MissingColumn:
    case ExtraColumn: {
        const QStringList &names = column == MissingColumn ? row.missing : row.extra;
        text = names.join(QStringLiteral("; "));
        // The rows with the most missing come first in a descending sort.
        sortKey = static_cast<int>(names.size());
        break;
    }
    case HiddenColumn:
        text = row.willBeHidden ? QStringLiteral("да") : QString();
        sortKey = row.willBeHidden ? 1 : 0;
        break;
    default:
        // An unknown column leaves here, which keeps the Titles[column] lookup below within the
        // array.
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return text;
    case Qt::AccessibleTextRole:
        // A screen reader says what the column means and reads an empty cell too.
        if (column == NameColumn)
            return row.subjectJob.isEmpty() ? text : QStringLiteral("%1, %2").arg(text, row.subjectJob);
        if (column == MissingColumn)
            return text.isEmpty() ? QStringLiteral("Получено от всех")
                                  : QStringLiteral("Не получено от: %1").arg(text);
        if (column == ExtraColumn)
            return text.isEmpty() ? QStringLiteral("Лишних нет") : QStringLiteral("Лишние: %1").arg(text);
        if (column == HiddenColumn)
            return row.willBeHidden ? QStringLiteral("Будет скрыта: да")
                                    : QStringLiteral("Будет скрыта: нет");
        // Reached by the group and the two counts, which read like "Ожидается: 5".
        return QStringLiteral("%1: %2").arg(Titles[column], text);
    case Qt::ToolTipRole:
        if (column == NameColumn)
            return plainToolTip(
                row.subjectJob.isEmpty() ? text : QStringLiteral("%1, %2").arg(text, row.subjectJob));
        if (column == HiddenColumn && row.willBeHidden)
            return QStringLiteral(
                "Записей меньше, чем нужно, чтобы группу показать: её оценки не войдут в сводку");
        return plainToolTip(text);
    case SortRole:
        return sortKey;
    case Qt::BackgroundRole:
        // Only the cell that names someone is coloured, not the whole row.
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
    // Row headers and sections out of range go to the base class, so Titles is read only from 0 to
    // ColumnCount - 1.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
        return Titles[section];
    return {};
}

} // namespace korvel::ui
