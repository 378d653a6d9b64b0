/*
 * Shows a round's progress against its plan as a line of totals above a table. The constructor
 * chains model, sorting proxy and table and leaves the table disabled; showProgress computes the
 * rows, hands them to the model, enables the table and rewrites the line. It can be called again
 * for new data, since each call replaces both the rows and the text.
 */
#include "ui/PlanView.h"

#include "ui/Look.h"
#include "ui/PlanProgressModel.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace korvel::ui {

PlanView::PlanView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    laPlan = new QLabel(
        QStringLiteral("План оценки не загружен: команда «План…» читает его из таблицы CSV."), this);
    laPlan->setObjectName(QStringLiteral("laPlan"));
    laPlan->setTextFormat(Qt::PlainText);
    laPlan->setWordWrap(true);
    layout->addWidget(laPlan);

    m_model = new PlanProgressModel(this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    // Sorting compares the model's keys instead of the cell texts; the locale setting matters for
    // the names, as the other keys are integers.
    m_proxy->setSortRole(PlanProgressModel::SortRole);
    m_proxy->setSortLocaleAware(true);

    tvPlan = new QTableView(this);
    tvPlan->setObjectName(QStringLiteral("tvPlan"));
    tvPlan->setAccessibleName(QStringLiteral("Ход оценки по плану"));
    tvPlan->setModel(m_proxy);
    setUpPeopleTable(tvPlan);
    QHeaderView *header = tvPlan->horizontalHeader();
    // A header has sections only once the table has its model, so the widths come after setModel.
    header->resizeSection(PlanProgressModel::NameColumn, 130);
    header->resizeSection(PlanProgressModel::GroupColumn, 100);
    // These columns hold short values, so the caption in the table's font, plus 28 pixels, decides
    // their width.
    for (int column : { PlanProgressModel::ExpectedColumn, PlanProgressModel::ReceivedColumn,
             PlanProgressModel::HiddenColumn })
        header->resizeSection(column,
            tvPlan->fontMetrics().horizontalAdvance(m_model->headerData(column, Qt::Horizontal).toString())
                + 28);
    header->resizeSection(PlanProgressModel::MissingColumn, 200);
    header->resizeSection(PlanProgressModel::ExtraColumn, 160);
    header->setStretchLastSection(false);
    // In the plan's order until a header is clicked.
    tvPlan->sortByColumn(-1, Qt::AscendingOrder);
    layout->addWidget(tvPlan, 1);
    tvPlan->setEnabled(false);
}

void PlanView::showProgress(const QString &planFile, const summary::Plan &plan,
    const summary::AssessorTally &assessors, int minimumRaters)
{
    std::vector<summary::ProgressRow> rows = summary::planProgress(plan, assessors, minimumRaters);
    int missing = 0;
    // Names are added up over the rows, so a person missing in two groups counts twice: rows with
    // 2, 0 and 3 names give 5.
    for (const summary::ProgressRow &row : rows)
        missing += static_cast<int>(row.missing.size());
    // Taken before the move below, after which the size of rows can no longer be relied on.
    const qsizetype groups = static_cast<qsizetype>(rows.size());
    m_model->setRows(std::move(rows));
    tvPlan->setEnabled(true);
    QString text = QStringLiteral("План: %1 — строк плана: %2, групп: %3, записей ещё не получено: %4.")
                       .arg(QDir::toNativeSeparators(planFile))
                       .arg(plan.entries.size())
                       .arg(groups)
                       .arg(missing);
    if (!plan.problems.empty())
        text += QStringLiteral(" Не понято строк: %1 — они не учтены.").arg(plan.problems.size());
    laPlan->setText(text);
}

} // namespace korvel::ui
