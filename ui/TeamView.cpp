#include "ui/TeamView.h"

#include "ui/Look.h"
#include "ui/TeamModel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace korvel::ui {

TeamView::TeamView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    laTeam = new QLabel(this);
    laTeam->setObjectName(QStringLiteral("laTeam"));
    laTeam->setTextFormat(Qt::PlainText);
    laTeam->setWordWrap(true);
    layout->addWidget(laTeam);

    m_model = new TeamModel(this);
    m_proxy = new TeamProxyModel(this);
    m_proxy->setSourceModel(m_model);

    tvTeam = new QTableView(this);
    tvTeam->setObjectName(QStringLiteral("tvTeam"));
    tvTeam->setAccessibleName(QStringLiteral("Средние всех оценивающих по людям и компетенциям"));
    tvTeam->setModel(m_proxy);
    setUpPeopleTable(tvTeam);
    tvTeam->sortByColumn(TeamModel::NameColumn, Qt::AscendingOrder);
    QHeaderView *header = tvTeam->horizontalHeader();
    // Narrow enough for the sixteen means beside the names on a 1280 pixel
    // screen; the tool tips give a name or job cut short.
    header->setMinimumSectionSize(8);
    header->resizeSection(TeamModel::NameColumn, 110);
    header->resizeSection(TeamModel::JobColumn, 60);
    const int cell = tvTeam->fontMetrics().horizontalAdvance(QStringLiteral("13,0")) + 8;
    header->resizeSection(
        TeamModel::RecordsColumn, tvTeam->fontMetrics().horizontalAdvance(QStringLiteral("Записей")) + 20);
    for (int column = TeamModel::FirstCompetencyColumn; column < TeamModel::ColumnCount; ++column)
        header->resizeSection(column, cell);
    layout->addWidget(tvTeam, 1);

    auto *note = new QLabel(
        QStringLiteral(
            "В клетке — среднее всех оценивающих; пустая клетка — оценка не показана. Номер столбца — номер "
            "компетенции, её название в подсказке. Щелчок по человеку открывает его данные."),
        this);
    note->setObjectName(QStringLiteral("laTeamNote"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    layout->addWidget(note);

    connect(tvTeam, &QAbstractItemView::clicked, this, &TeamView::chosen);
    connect(tvTeam, &QAbstractItemView::activated, this, &TeamView::chosen);
}

void TeamView::setPeople(const std::vector<summary::PersonSummary> &people)
{
    m_model->setPeople(people);
    const summary::TeamSummary &team = m_model->team();
    laTeam->setText(QStringLiteral(
        "Оцениваемых: %1, записей: %2. «Все оцениваемые» — среднее средних тех, у кого оценка показана.")
                        .arg(team.rows.size())
                        .arg(team.recordCount));
}

void TeamView::setFilterText(const QString &text)
{
    m_proxy->setFilterFixedString(text);
}

void TeamView::chosen(const QModelIndex &index)
{
    const int person = index.isValid() ? index.data(TeamModel::PersonRole).toInt() : -1;
    if (person >= 0)
        Q_EMIT personChosen(person);
}

} // namespace korvel::ui
