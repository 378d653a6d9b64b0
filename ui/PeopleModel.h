#pragma once

#include "summary/Summary.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

namespace korvel::ui {

// The people of a summary, one row each: name, job, and the records of each
// group of raters with the total.
class PeopleModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, JobColumn, FirstGroupColumn, TotalColumn = FirstGroupColumn + 5, ColumnCount };
    enum Role {
        SortRole = Qt::UserRole + 1, // numbers as numbers, texts folded as the person key folds them
        SearchRole, // name and job, what the filter field looks in
        PersonRole, // the row in people()
    };

    explicit PeopleModel(QObject *parent = nullptr);

    // A person's name or job in a cell of any table of people: as it stands,
    // and under sortRole folded as the summary orders the people ('Ё' with 'Е').
    static QVariant personTextData(const QString &text, int role, int sortRole);

    void setPeople(std::vector<summary::PersonSummary> people, int minimumRaters);
    const std::vector<summary::PersonSummary> &people() const { return m_people; }
    // After the other columns while compared: the change of all raters since
    // the earlier round, averaged over the competencies, one for each person.
    static constexpr int ChangeColumn = ColumnCount;
    void setChanges(bool compared, std::vector<std::optional<double>> changes);
    bool compared() const { return m_compared; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The record count of a group as the people table shows it: a group left
    // out by the anonymity rule in parentheses.
    static QString countText(const summary::GroupFigures &group);
    // "+1,3", "−0,5", "0,0": one decimal with its sign.
    static QString changeText(double change);

private:
    std::vector<summary::PersonSummary> m_people;
    int m_minimumRaters = 3;
    bool m_compared = false;
    std::vector<std::optional<double>> m_changes; // by row
};

// The groups of forms 0..4 in the order of the columns.
summary::RaterGroup groupOfColumn(int column);
// Why a group is left out: "скрыта — 2 записи, меньше 3 оценивающих; ..."
QString hiddenGroupReason(const summary::GroupFigures &group, int minimumRaters);
// 1, 2, 5 -> "запись", "записи", "записей".
QString recordsWord(int count);

} // namespace korvel::ui
