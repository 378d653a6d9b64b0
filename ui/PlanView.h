#pragma once

#include "summary/Plan.h"

#include <QWidget>

class QLabel;
class QSortFilterProxyModel;
class QTableView;

namespace korvel::ui {

class PlanProgressModel;

// The progress of a round against the plan loaded: per person and group
// what is expected, what came, and from whom nothing came yet.
class PlanView : public QWidget
{
    Q_OBJECT

public:
    explicit PlanView(QWidget *parent = nullptr);

    void showProgress(const QString &planFile, const summary::Plan &plan,
        const summary::AssessorTally &assessors, int minimumRaters);

    PlanProgressModel *model() const { return m_model; }
    QSortFilterProxyModel *proxy() const { return m_proxy; }

    QLabel *laPlan = nullptr;
    QTableView *tvPlan = nullptr;

private:
    PlanProgressModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
};

} // namespace korvel::ui
