#pragma once

#include "summary/Changes.h"
#include "summary/Summary.h"

#include <QAbstractTableModel>
#include <QColor>

#include <optional>
#include <vector>

namespace korvel::ui {

// The 16 competencies of one person by group of raters: the mean and the
// number of ratings of every charted group, and the perception gap.
class CompetencyFiguresModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CompetencyFiguresModel(QObject *parent = nullptr);

    // Groups in the order of their columns; a person without a self mean or
    // without shown raters has no gap column. minimumRaters is the reason a
    // hidden competency gives.
    void setPerson(
        const summary::PersonSummary *person, std::vector<summary::RaterGroup> groups, int minimumRaters);
    void clear();
    // While compared with an earlier round: after the others, a column of the
    // change of all raters since then (none: nothing to compare with).
    // setPerson leaves the comparison out.
    void setChange(bool compared, const summary::GroupChange *allRaters);
    int changeColumn() const
    {
        return m_compared ? 1 + static_cast<int>(m_groups.size()) + (m_hasGaps ? 1 : 0) : -1;
    }

    const std::vector<summary::RaterGroup> &groups() const { return m_groups; }
    bool hasGapColumn() const { return m_hasGaps; }
    int gapColumn() const { return m_hasGaps ? 1 + static_cast<int>(m_groups.size()) : -1; }

    // The figures behind a cell, for the picture of their distribution: a
    // group's cell its own, any other cell of the row those of all the raters
    // (of the self-assessment when there are none); *title names competency
    // and group. Null without a person.
    const summary::CompetencyFigures *distributionOf(const QModelIndex &index, QString *title) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "7,3 (4)", with r_wg and its level from two ratings on ("7,3 (4) ·
    // 0,85 высокое"), "—" when nobody rated it, "скрыто" when the anonymity
    // rule hides it: the report's figures.
    static QString figureText(const summary::CompetencyFigures &figures);
    // "оценок на позициях 1–13: 0 0 1 …", for the cell's tool tip.
    static QString distributionText(const summary::CompetencyFigures &figures);
    // "+4,5" / "−1,0" / "0,0", as the report prints it.
    static QString gapText(const summary::PersonSummary &person, int competency);
    // The tint of a marked gap; the mark's words stand beside it.
    static QColor markColour(summary::GapMark mark);

private:
    std::optional<summary::CompetencyGap> gapOf(int competency) const;
    QVariant changeData(int competency, int role) const;

    std::optional<summary::PersonSummary> m_person;
    std::vector<summary::RaterGroup> m_groups;
    bool m_hasGaps = false;
    int m_minimumRaters = 0;
    bool m_compared = false;
    std::optional<summary::GroupChange> m_change;
};

// One decimal, as the report prints it.
QString meanText(const summary::CompetencyFigures &figures);

} // namespace korvel::ui
