#include "ui/PersonView.h"

#include "ui/CompetencyFiguresModel.h"
#include "ui/DistributionView.h"
#include "ui/FullChartDialog.h"
#include "ui/Look.h"
#include "ui/OverlayChartView.h"
#include "ui/PeopleModel.h"
#include "ui/PlainText.h"
#include "ui/SelfOthersWindowView.h"

#include "chart/RadarChart.h"
#include "model/UnitResorce.h"
#include "report/Report.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvel::ui {

namespace {

QListWidget *shortList(const QString &name, const QString &accessibleName, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->setAccessibleName(accessibleName);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::TabFocus);
    list->setWordWrap(true);
    list->setMinimumHeight(3 * (list->fontMetrics().height() + 4) + 2 * list->frameWidth());
    return list;
}

QWidget *titledBox(const QString &title, QWidget *content, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *caption = new QLabel(title, box);
    caption->setTextFormat(Qt::PlainText);
    setTextColour(caption, Maroon);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    caption->setBuddy(content);
    layout->addWidget(caption);
    content->setParent(box);
    layout->addWidget(content);
    return box;
}

QString penStyleWords(Qt::PenStyle style)
{
    switch (style) {
    case Qt::DashLine:
        return u"штриховая линия"_s;
    case Qt::DotLine:
        return u"пунктирная линия"_s;
    case Qt::DashDotLine:
        return u"штрихпунктирная линия"_s;
    case Qt::DashDotDotLine:
        return u"штрихпунктирная линия с двумя точками"_s;
    default:
        return u"сплошная линия"_s;
    }
}

QPixmap lineSample(const report::SeriesStyle &style)
{
    QPixmap sample(48, 14);
    sample.fill(Qt::transparent);
    QPainter painter(&sample);
    QPen pen(style.color, std::max(2, style.width), style.penStyle, Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(2, 7, 46, 7);
    return sample;
}

// The catalogue's names carry their number: " 1. Широта зрения".
QString competencyName(int competency)
{
    return model::competencyTitle(competency);
}

} // namespace

PersonView::PersonView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->setSpacing(3);

    laPersonName = plainLabel(u"laPersonName"_s, this);
    laPersonName->setFont(designFont(Serif, 17));
    setTextColour(laPersonName, Maroon);
    laPersonName->setWordWrap(true);
    layout->addWidget(laPersonName);
    laPersonJob = plainLabel(u"laPersonJob"_s, this);
    laPersonJob->setWordWrap(true);
    layout->addWidget(laPersonJob);
    laPersonGroups = plainLabel(u"laPersonGroups"_s, this);
    laPersonGroups->setWordWrap(true);
    layout->addWidget(laPersonGroups);
    laPersonHidden = plainLabel(u"laPersonHidden"_s, this);
    laPersonHidden->setWordWrap(true);
    setTextColour(laPersonHidden, Maroon);
    laPersonHidden->hide();
    layout->addWidget(laPersonHidden);

    tabsPerson = new QTabWidget(this);
    tabsPerson->setObjectName(u"tabsPerson"_s);
    tabsPerson->setAccessibleName(u"Данные выбранного человека"_s);
    layout->addWidget(tabsPerson, 1);

    auto *chartPage = new QWidget(tabsPerson);
    auto *chartLayout = new QVBoxLayout(chartPage);
    chartLayout->setContentsMargins(4, 4, 4, 4);
    chartView = new OverlayChartView(chartPage);
    chartView->setObjectName(u"chartView"_s);
    chartView->setAccessibleName(u"Диаграмма: средние оценки 16 компетенций по группам оценивающих"_s);
    chartView->setMaximumHeight(chart::ChartHeight);
    chartLayout->addWidget(chartView, 1);
    legend = new QWidget(chartPage);
    legend->setObjectName(u"legend"_s);
    legend->setAccessibleName(u"Легенда диаграммы"_s);
    m_legendLayout = new QGridLayout(legend);
    m_legendLayout->setContentsMargins(0, 0, 0, 0);
    m_legendLayout->setHorizontalSpacing(6);
    m_legendLayout->setVerticalSpacing(2);
    auto *legendRow = new QHBoxLayout;
    legendRow->addStretch(1);
    legendRow->addWidget(legend);
    legendRow->addStretch(1);
    btnFullChart = new QPushButton(u"Крупно…"_s, chartPage);
    btnFullChart->setObjectName(u"btnFullChart"_s);
    btnFullChart->setAccessibleName(u"Диаграмма в натуральную величину"_s);
    btnFullChart->setToolTip(u"Диаграмма в натуральную величину"_s);
    btnFullChart->setAutoDefault(false);
    connect(btnFullChart, &QPushButton::clicked, this, &PersonView::showFullChart);
    chartView->installEventFilter(this);
    legendRow->addWidget(btnFullChart, 0, Qt::AlignBottom);
    chartLayout->addLayout(legendRow);
    chartLayout->addStretch(0);
    tabsPerson->addTab(chartPage, u"Диаграмма"_s);

    auto *figuresPage = new QWidget(tabsPerson);
    auto *figuresLayout = new QVBoxLayout(figuresPage);
    figuresLayout->setContentsMargins(4, 4, 4, 4);
    figuresLayout->setSpacing(4);
    m_figuresModel = new CompetencyFiguresModel(this);
    tvFigures = new QTableView(figuresPage);
    tvFigures->setObjectName(u"tvFigures"_s);
    tvFigures->setAccessibleName(u"Оценки компетенций по группам оценивающих"_s);
    tvFigures->setModel(m_figuresModel);
    tvFigures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvFigures->setSelectionMode(QAbstractItemView::SingleSelection);
    tvFigures->setWordWrap(false);
    tvFigures->verticalHeader()->hide();
    tvFigures->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tvFigures->verticalHeader()->setDefaultSectionSize(tvFigures->fontMetrics().height() + 5);
    tvFigures->horizontalHeader()->setHighlightSections(false);
    tvFigures->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tvFigures->horizontalHeader()->setStretchLastSection(false);
    figuresLayout->addWidget(tvFigures, 1);
    distributionView = new DistributionView(figuresPage);
    distributionView->setObjectName(u"distributionView"_s);
    distributionView->setAccessibleName(u"Распределение оценок выбранной компетенции"_s);
    figuresLayout->addWidget(distributionView);
    connect(tvFigures->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &cell) { showDistribution(cell); });
    laFiguresNote = plainLabel(u"laFiguresNote"_s, figuresPage);
    laFiguresNote->setWordWrap(true);
    setTextColour(laFiguresNote, Navy);
    figuresLayout->addWidget(laFiguresNote);

    tabsPerson->addTab(figuresPage, u"Компетенции"_s);

    auto *listsPage = new QWidget(tabsPerson);
    auto *lists = new QVBoxLayout(listsPage);
    lists->setContentsMargins(4, 4, 4, 4);
    lists->setSpacing(6);
    lwGaps = shortList(u"lwGaps"_s, u"Отмеченные разрывы восприятия"_s, listsPage);
    lwTop = shortList(u"lwTop"_s, u"Три самые высокие средние всех оценивающих"_s, listsPage);
    lwBottom = shortList(u"lwBottom"_s, u"Три самые низкие средние всех оценивающих"_s, listsPage);
    lists->addWidget(
        titledBox(u"Разрывы восприятия: самооценка против всех оценивающих"_s, lwGaps, listsPage), 3);
    lists->addWidget(titledBox(u"Три самые высокие средние всех оценивающих"_s, lwTop, listsPage), 1);
    lists->addWidget(titledBox(u"Три самые низкие средние всех оценивающих"_s, lwBottom, listsPage), 1);
    tabsPerson->addTab(listsPage, u"Разрывы и крайние"_s);
    windowView = new SelfOthersWindowView(tabsPerson);
    windowView->setObjectName(u"windowView"_s);
    windowView->setAccessibleName(u"Окно самооценки и оценки окружающих"_s);
    tabsPerson->addTab(windowView, u"Окно самооценки"_s);

    setPerson(nullptr, m_options, false);
}

bool PersonView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == chartView && event->type() == QEvent::Resize)
        btnFullChart->setVisible(
            chartView->imageRect().size() != QSize(chart::ChartWidth, chart::ChartHeight));
    return QWidget::eventFilter(watched, event);
}

void PersonView::setPerson(const summary::PersonSummary *person, const summary::SummaryOptions &options,
    bool summaryShown, const summary::RoundComparison *changes)
{
    m_options = options;
    tabsPerson->setEnabled(person != nullptr);
    const QString key = person ? summary::personKey(person->subjectName, person->subjectJob) : QString();
    const summary::PersonSummary *earlier = person && changes ? changes->earlierOf(key) : nullptr;
    chartView->setPerson(person, earlier);
    windowView->setPerson(person);
    if (!person) {
        distributionView->clear();
        laPersonName->setText(summaryShown ? u"Никто не подходит под фильтр"_s : QString());
        laPersonJob->clear();
        laPersonGroups->clear();
        laPersonHidden->clear();
        laPersonHidden->hide();
        m_figuresModel->clear();
        laFiguresNote->clear();
        lwGaps->clear();
        lwTop->clear();
        lwBottom->clear();
        while (QLayoutItem *item = m_legendLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        return;
    }

    laPersonName->setText(person->subjectName);
    laPersonJob->setText(person->subjectJob);
    QStringList counts;
    for (int g = 0; g < summary::RaterGroupCount; ++g) {
        const auto group = static_cast<summary::RaterGroup>(g);
        const summary::GroupFigures &figures = person->group(group);
        counts.append(u"%1 %2%3"_s.arg(summary::raterGroupName(group))
                          .arg(figures.recordCount)
                          .arg(figures.hidden ? u" (скрыта)"_s : QString()));
    }
    laPersonGroups->setText(u"Записей: "_s + counts.join(u", "_s));

    QStringList notes;
    for (int g = 0; g < summary::RaterGroupCount; ++g) {
        const auto group = static_cast<summary::RaterGroup>(g);
        if (person->group(group).hidden)
            notes.append(u"%1: %2."_s.arg(summary::raterGroupName(group),
                hiddenGroupReason(person->group(group), m_options.minimumRaters)));
    }
    if (person->hiddenRecordCount > 0)
        notes.append(u"Всего не учтено записей: %1."_s.arg(person->hiddenRecordCount));
    const bool self = person->group(summary::RaterGroup::Self).recordCount > 0;
    const bool othersGroup = person->group(summary::RaterGroup::AllRaters).shown();
    if (person->selfOnly() && self && !othersGroup)
        notes.append(u"Нет ни одной показанной группы оценивающих: показана только самооценка."_s);
    else if (person->selfOnly() && self)
        notes.append(u"Ни одна оценка других оценивающих не показана: показана только самооценка."_s);
    else if (person->selfOnly() && !othersGroup)
        notes.append(u"Нет ни одной показанной группы и нет самооценки: показано только число записей."_s);
    else if (person->selfOnly())
        notes.append(
            u"Ни одна оценка не показана, самооценки нет: показано только число записей по группам."_s);
    else if (!self)
        notes.append(u"Самооценки нет: разрывы восприятия не считаются."_s);
    laPersonHidden->setText(notes.join(u'\n'));
    laPersonHidden->setVisible(!notes.isEmpty());

    const std::vector<summary::RaterGroup> charted = report::chartedGroups(*person);
    m_figuresModel->setPerson(person, charted, m_options.minimumRaters);
    if (changes) {
        const summary::PersonChange *change = changes->find(key);
        m_figuresModel->setChange(true, change ? change->group(summary::RaterGroup::AllRaters) : nullptr);
    }
    QString note
        = u"В ячейке — среднее, в скобках число оценок (n) и, от двух оценок, согласие rwg: от 0,71 — "
          u"высокое, от 0,51 — умеренное, ниже — низкое; «—» — никто не оценил. Подсказка ячейки "
          u"даёт стандартное отклонение и число оценок на каждой позиции."_s;
    for (const summary::RaterGroup group : charted) {
        if (person->group(group).hasHiddenCompetency()) {
            note += u" «скрыто» — меньше %1 оценок в группе: они не показаны и не входят ни в одну цифру."_s
                        .arg(m_options.minimumRaters);
            break;
        }
    }
    if (m_figuresModel->hasGapColumn()) {
        note
            += u" Разрыв — самооценка минус все оценивающие; от %1 позиций он отмечен цветом и словами: «%2» — самооценка выше, «%3» — ниже."_s
                   .arg(m_options.gapThreshold)
                   .arg(summary::gapMarkText(summary::GapMark::BlindSpot),
                       summary::gapMarkText(summary::GapMark::HiddenStrength));
    }
    if (changes) {
        note
            += u" Изменение — все оценивающие сейчас минус в прошлой оценке; от %1 позиций оно отмечено цветом и словами «%2» или «%3»."_s
                   .arg(changes->changeThreshold)
                   .arg(summary::changeMarkText(summary::ChangeMark::Rose),
                       summary::changeMarkText(summary::ChangeMark::Fell));
        if (!changes->find(key))
            note += u" Этого человека нет в прошлой оценке."_s;
    }
    laFiguresNote->setText(note);
    showDistribution(tvFigures->currentIndex());
    fillLegend(*person, earlier);
    fillLists(*person);
}

void PersonView::fillLegend(const summary::PersonSummary &person, const summary::PersonSummary *earlier)
{
    while (QLayoutItem *item = m_legendLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    constexpr int perRow = 3;
    int index = 0;
    for (const summary::RaterGroup group : report::chartedGroups(person)) {
        const report::SeriesStyle style = report::seriesStyle(group);
        const QString name = summary::raterGroupName(group);
        const int records = person.group(group).recordCount;

        auto *sample = new QLabel(legend);
        sample->setObjectName(u"legendSample%1"_s.arg(static_cast<int>(group)));
        sample->setPixmap(lineSample(style));
        sample->setAccessibleName(u"%1: %2"_s.arg(name, penStyleWords(style.penStyle)));
        auto *text = new QLabel(u"%1 — %2 %3"_s.arg(name).arg(records).arg(recordsWord(records)), legend);
        text->setObjectName(u"legendText%1"_s.arg(static_cast<int>(group)));
        text->setTextFormat(Qt::PlainText);
        text->setBuddy(sample);
        const int row = index / perRow;
        const int column = (index % perRow) * 2;
        m_legendLayout->addWidget(sample, row, column);
        m_legendLayout->addWidget(text, row, column + 1);
        ++index;
    }
    if (earlier && earlier->group(summary::RaterGroup::AllRaters).shown()) {
        const report::SeriesStyle style = report::earlierSeriesStyle();
        const QString name = u"Все оценивающие (ранее)"_s;
        const int records = earlier->group(summary::RaterGroup::AllRaters).recordCount;
        auto *sample = new QLabel(legend);
        sample->setObjectName(u"legendSampleEarlier"_s);
        sample->setPixmap(lineSample(style));
        sample->setAccessibleName(u"%1: %2"_s.arg(name, penStyleWords(style.penStyle)));
        auto *text = new QLabel(u"%1 — %2 %3"_s.arg(name).arg(records).arg(recordsWord(records)), legend);
        text->setObjectName(u"legendTextEarlier"_s);
        text->setTextFormat(Qt::PlainText);
        text->setBuddy(sample);
        m_legendLayout->addWidget(sample, index / perRow, (index % perRow) * 2);
        m_legendLayout->addWidget(text, index / perRow, (index % perRow) * 2 + 1);
    }
}

void PersonView::fillLists(const summary::PersonSummary &person)
{
    lwGaps->clear();
    lwTop->clear();
    lwBottom->clear();
    const summary::GroupFigures &others = person.group(summary::RaterGroup::AllRaters);
    for (const summary::CompetencyGap &gap : person.gaps) {
        if (gap.mark == summary::GapMark::None)
            continue;
        auto *item = new QListWidgetItem(
            u"%1: %2 — %3 (самооценка %4, все оценивающие %5)"_s.arg(competencyName(gap.competency),
                CompetencyFiguresModel::gapText(person, gap.competency), summary::gapMarkText(gap.mark),
                meanText(person.group(summary::RaterGroup::Self)
                             .competencies[static_cast<std::size_t>(gap.competency)]),
                meanText(others.competencies[static_cast<std::size_t>(gap.competency)])),
            lwGaps);
        item->setBackground(CompetencyFiguresModel::markColour(gap.mark));
        item->setForeground(Qt::black);
    }
    if (lwGaps->count() == 0) {
        lwGaps->addItem(person.gaps.empty()
                ? u"Разрывы не считаются: нужны и самооценка, и показанные оценивающие."_s
                : u"Нет разрывов от %1 позиций и больше."_s.arg(m_options.gapThreshold));
    }
    auto fill = [&](QListWidget *list, const std::vector<int> &competencies) {
        for (const int competency : competencies) {
            list->addItem(u"%1 — %2"_s.arg(competencyName(competency),
                meanText(others.competencies[static_cast<std::size_t>(competency)])));
        }
        if (list->count() == 0)
            list->addItem(u"Нет оценок других оценивающих."_s);
    };
    fill(lwTop, person.top);
    fill(lwBottom, person.bottom);
}

void PersonView::showFullChart()
{
    if (chartView->image().isNull())
        return;
    auto *dialog = new FullChartDialog(
        chartView->image(), laPersonName->text(), chartView->accessibleName(), window());
    dialog->open();
}

// The selected cell's group, or all the raters, of the selected competency
// (the first one before any is selected).
void PersonView::showDistribution(const QModelIndex &cell)
{
    const QModelIndex index = cell.isValid() ? cell : m_figuresModel->index(0, 0);
    QString title;
    const summary::CompetencyFigures *figures = m_figuresModel->distributionOf(index, &title);
    distributionView->setFigures(title, figures);
}

} // namespace korvel::ui
