#pragma once

#include "summary/Changes.h"
#include "summary/Summary.h"

#include <QWidget>

class QGridLayout;
class QModelIndex;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;

namespace korvel::ui {

class CompetencyFiguresModel;
class DistributionView;
class OverlayChartView;
class SelfOthersWindowView;

// One person of the summary: name, job, records per group and the notes on
// what is hidden, above the tabs of the overlay chart with its legend, the
// competencies by group, and the perception gaps with the highest and lowest.
class PersonView : public QWidget
{
    Q_OBJECT

public:
    explicit PersonView(QWidget *parent);

    // The figures by the options they were summarised with. Without a person
    // the side is empty; with summaryShown it says the filter left no one.
    // With changes, the chart draws the earlier round's line and the figures
    // get the change of each competency since then.
    void setPerson(const summary::PersonSummary *person, const summary::SummaryOptions &options,
        bool summaryShown, const summary::RoundComparison *changes = nullptr);
    // The chart at its own size, for a screen where the side shows it smaller.
    void showFullChart();

    // Its controls, for the window's tests.
    QLabel *laPersonName = nullptr;
    QLabel *laPersonJob = nullptr;
    QLabel *laPersonGroups = nullptr;
    QLabel *laPersonHidden = nullptr;
    QTabWidget *tabsPerson = nullptr;
    OverlayChartView *chartView = nullptr;
    QWidget *legend = nullptr;
    QPushButton *btnFullChart = nullptr;
    QTableView *tvFigures = nullptr;
    QLabel *laFiguresNote = nullptr;
    DistributionView *distributionView = nullptr;
    SelfOthersWindowView *windowView = nullptr;
    QListWidget *lwGaps = nullptr;
    QListWidget *lwTop = nullptr;
    QListWidget *lwBottom = nullptr;

    CompetencyFiguresModel *figuresModel() const { return m_figuresModel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillLegend(const summary::PersonSummary &person, const summary::PersonSummary *earlier);
    void fillLists(const summary::PersonSummary &person);
    void showDistribution(const QModelIndex &cell);

    summary::SummaryOptions m_options;
    CompetencyFiguresModel *m_figuresModel = nullptr;
    QGridLayout *m_legendLayout = nullptr;
};

} // namespace korvel::ui
