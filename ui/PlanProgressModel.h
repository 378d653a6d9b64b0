#pragma once

#include "summary/Plan.h"

#include <QAbstractTableModel>

#include <vector>

namespace korvel::ui {

// The progress of a round against its plan, one row per person and group:
// what is expected, what came, from whom nothing came yet.
class PlanProgressModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        NameColumn,
        GroupColumn,
        ExpectedColumn,
        ReceivedColumn,
        MissingColumn,
        ExtraColumn,
        HiddenColumn,
        ColumnCount
    };
    enum Role {
        SortRole = Qt::UserRole + 1, // numbers as numbers, names folded, groups in their order
    };

    explicit PlanProgressModel(QObject *parent = nullptr);

    void setRows(std::vector<summary::ProgressRow> rows);
    const std::vector<summary::ProgressRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<summary::ProgressRow> m_rows;
};

} // namespace korvel::ui
