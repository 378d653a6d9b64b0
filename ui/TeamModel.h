#pragma once

#include "summary/Team.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <array>
#include <vector>

namespace korvel::ui {

// The team's heat map: one row per person with the mean of all raters of
// each competency, and the team's row "Все оцениваемые" last.
class TeamModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        NameColumn,
        JobColumn,
        RecordsColumn,
        FirstCompetencyColumn,
        ColumnCount = FirstCompetencyColumn + model::CompetencyCount
    };
    enum Role {
        SortRole = Qt::UserRole + 1, // numbers as numbers (a cell not shown below every mean), texts folded
        SearchRole, // name and job, as the people table's filter looks in them
        PersonRole, // the place in the people given; -1 for the team's row
    };

    explicit TeamModel(QObject *parent = nullptr);

    void setPeople(const std::vector<summary::PersonSummary> &people);
    void clear();
    const summary::TeamSummary &team() const { return m_team; }
    int teamRow() const { return static_cast<int>(m_team.rows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant teamData(int column, int role) const;
    QVariant meanData(const std::optional<double> &mean, const QString &text, int c, int role) const;

    summary::TeamSummary m_team;
    // The cells as the person's page writes them, from the exact sums.
    std::vector<std::array<QString, model::CompetencyCount>> m_texts;
};

// Sorts and filters the people of a TeamModel; the team's row stays last
// and is never filtered out.
class TeamProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit TeamProxyModel(QObject *parent = nullptr);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};

} // namespace korvel::ui
