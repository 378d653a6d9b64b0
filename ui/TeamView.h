#pragma once

#include "summary/Summary.h"

#include <QWidget>

#include <vector>

class QLabel;
class QTableView;

namespace korvel::ui {

class TeamModel;
class TeamProxyModel;

// The team at a glance on screen: the heat map of people × competencies,
// sortable by any column, filtered as the people table is; a click on a
// person asks for that person.
class TeamView : public QWidget
{
    Q_OBJECT

public:
    explicit TeamView(QWidget *parent = nullptr);

    void setPeople(const std::vector<summary::PersonSummary> &people);
    void setFilterText(const QString &text);

    TeamModel *model() const { return m_model; }
    TeamProxyModel *proxy() const { return m_proxy; }

    QLabel *laTeam = nullptr;
    QTableView *tvTeam = nullptr;

Q_SIGNALS:
    // The place of the person in the people given.
    void personChosen(int person);

private:
    void chosen(const QModelIndex &index);

    TeamModel *m_model = nullptr;
    TeamProxyModel *m_proxy = nullptr;
};

} // namespace korvel::ui
