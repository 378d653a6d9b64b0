/*
 * Shows one person of a summary: name and notes on top, then tabs with the radar chart and its
 * legend, the table of figures with bars for the chosen cell, lists of gaps and extremes, and a
 * self-against-others window. The constructor builds the widgets once, and setPerson() refills
 * them, for a person or for none. Between those calls, moving to another table cell redraws the
 * bars, and resizing the chart shows or hides the button for the full-size picture. The options of
 * the last setPerson() are kept for the wording of notes and lists.
 */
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

namespace korvel::ui {

namespace {

QListWidget *shortList(const QString &name, const QString &accessibleName, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->setAccessibleName(accessibleName);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    // Nothing can be selected here, but Tab still reaches the list, so it can be scrolled from the
    // keyboard.
    list->setFocusPolicy(Qt::TabFocus);
    list->setWordWrap(true);
    // Room for three lines of text with 4 pixels to spare on each, plus the frame above and below.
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
    // The content was made with the page as its parent; from here on the box owns it, and the box
    // is what goes into the page's layout.
    content->setParent(box);
    layout->addWidget(content);
    return box;
}

// Puts the line style in words for the legend's accessible names; a style without a case of its
// own is called a solid line.
QString penStyleWords(Qt::PenStyle style)
{
    switch (style) {
    case Qt::DashLine:
        return QStringLiteral("штриховая линия");
    case Qt::DotLine:
        return QStringLiteral("пунктирная линия");
    case Qt::DashDotLine:
        return QStringLiteral("штрихпунктирная линия");
    case Qt::DashDotDotLine:
        return QStringLiteral("штрихпунктирная линия с двумя точками");
    default:
        return QStringLiteral("сплошная линия");
    }
}

QPixmap lineSample(const report::SeriesStyle &style)
{
    QPixmap sample(48, 14);
    sample.fill(Qt::transparent);
    QPainter painter(&sample);
    // Thin series are drawn at least 2 pixels wide, to be recognisable in so small a sample. Flat
    // caps keep the gaps of dashed lines open, where square ones would lengthen the dashes into
    // them.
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

    laPersonName = plainLabel(QStringLiteral("laPersonName"), this);
    laPersonName->setFont(designFont(Serif, 17));
    setTextColour(laPersonName, Maroon);
    laPersonName->setWordWrap(true);
    layout->addWidget(laPersonName);
    laPersonJob = plainLabel(QStringLiteral("laPersonJob"), this);
    laPersonJob->setWordWrap(true);
    layout->addWidget(laPersonJob);
    laPersonGroups = plainLabel(QStringLiteral("laPersonGroups"), this);
    laPersonGroups->setWordWrap(true);
    layout->addWidget(laPersonGroups);
    laPersonHidden = plainLabel(QStringLiteral("laPersonHidden"), this);
    laPersonHidden->setWordWrap(true);
    setTextColour(laPersonHidden, Maroon);
    laPersonHidden->hide();
    layout->addWidget(laPersonHidden);

    tabsPerson = new QTabWidget(this);
    tabsPerson->setObjectName(QStringLiteral("tabsPerson"));
    tabsPerson->setAccessibleName(QStringLiteral("Данные выбранного человека"));
    layout->addWidget(tabsPerson, 1);

    auto *chartPage = new QWidget(tabsPerson);
    auto *chartLayout = new QVBoxLayout(chartPage);
    chartLayout->setContentsMargins(4, 4, 4, 4);
    chartView = new OverlayChartView(chartPage);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setAccessibleName(
        QStringLiteral("Диаграмма: средние оценки 16 компетенций по группам оценивающих"));
    // The picture is not enlarged beyond its own size, so more height than this would just be
    // blank.
    chartView->setMaximumHeight(chart::ChartHeight);
    chartLayout->addWidget(chartView, 1);
    legend = new QWidget(chartPage);
    legend->setObjectName(QStringLiteral("legend"));
    legend->setAccessibleName(QStringLiteral("Легенда диаграммы"));
    m_legendLayout = new QGridLayout(legend);
    m_legendLayout->setContentsMargins(0, 0, 0, 0);
    m_legendLayout->setHorizontalSpacing(6);
    m_legendLayout->setVerticalSpacing(2);
    auto *legendRow = new QHBoxLayout;
    legendRow->addStretch(1);
    legendRow->addWidget(legend);
    legendRow->addStretch(1);
    btnFullChart = new QPushButton(QStringLiteral("Крупно…"), chartPage);
    btnFullChart->setObjectName(QStringLiteral("btnFullChart"));
    btnFullChart->setAccessibleName(QStringLiteral("Диаграмма в натуральную величину"));
    btnFullChart->setToolTip(QStringLiteral("Диаграмма в натуральную величину"));
    // In a dialog, an auto-default button could be pressed by an Enter meant for something else.
    btnFullChart->setAutoDefault(false);
    connect(btnFullChart, &QPushButton::clicked, this, &PersonView::showFullChart);
    // The view's size decides whether the button is needed, see eventFilter(), which uses the
    // button and so must not be installed before it exists.
    chartView->installEventFilter(this);
    legendRow->addWidget(btnFullChart, 0, Qt::AlignBottom);
    chartLayout->addLayout(legendRow);
    chartLayout->addStretch(0);
    tabsPerson->addTab(chartPage, QStringLiteral("Диаграмма"));

    auto *figuresPage = new QWidget(tabsPerson);
    auto *figuresLayout = new QVBoxLayout(figuresPage);
    figuresLayout->setContentsMargins(4, 4, 4, 4);
    figuresLayout->setSpacing(4);
    m_figuresModel = new CompetencyFiguresModel(this);
    tvFigures = new QTableView(figuresPage);
    tvFigures->setObjectName(QStringLiteral("tvFigures"));
    tvFigures->setAccessibleName(QStringLiteral("Оценки компетенций по группам оценивающих"));
    // The selection model connected to below comes with setModel(). A later setModel() would bring
    // another one and leave that connection behind.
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
    distributionView->setObjectName(QStringLiteral("distributionView"));
    distributionView->setAccessibleName(QStringLiteral("Распределение оценок выбранной компетенции"));
    figuresLayout->addWidget(distributionView);
    connect(tvFigures->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &cell) { showDistribution(cell); });
    laFiguresNote = plainLabel(QStringLiteral("laFiguresNote"), figuresPage);
    laFiguresNote->setWordWrap(true);
    setTextColour(laFiguresNote, Navy);
    figuresLayout->addWidget(laFiguresNote);

    tabsPerson->addTab(figuresPage, QStringLiteral("Компетенции"));

    auto *listsPage = new QWidget(tabsPerson);
    auto *lists = new QVBoxLayout(listsPage);
    lists->setContentsMargins(4, 4, 4, 4);
    lists->setSpacing(6);
    lwGaps = shortList(QStringLiteral("lwGaps"), QStringLiteral("Отмеченные разрывы восприятия"), listsPage);
    lwTop = shortList(
        QStringLiteral("lwTop"), QStringLiteral("Три самые высокие средние всех оценивающих"), listsPage);
    lwBottom = shortList(
        QStringLiteral("lwBottom"), QStringLiteral("Три самые низкие средние всех оценивающих"), listsPage);
    lists->addWidget(titledBox(QStringLiteral("Разрывы восприятия: самооценка против всех оценивающих"),
                         lwGaps, listsPage),
        3);
    lists->addWidget(
        titledBox(QStringLiteral("Три самые высокие средние всех оценивающих"), lwTop, listsPage), 1);
    lists->addWidget(
        titledBox(QStringLiteral("Три самые низкие средние всех оценивающих"), lwBottom, listsPage), 1);
    tabsPerson->addTab(listsPage, QStringLiteral("Разрывы и крайние"));
    windowView = new SelfOthersWindowView(tabsPerson);
    windowView->setObjectName(QStringLiteral("windowView"));
    windowView->setAccessibleName(QStringLiteral("Окно самооценки и оценки окружающих"));
    tabsPerson->addTab(windowView, QStringLiteral("Окно самооценки"));

    // Puts the view into its empty state. It touches widgets from all the tabs, so it has to come
    // after they are built.
    setPerson(nullptr, m_options, false);
}

bool PersonView::eventFilter(QObject *watched, QEvent *event)
{
    // A resize event arrives when the widget already has its new size, so imageRect() describes
    // the picture about to be painted. When that is the full size, the button has nothing to add
    // and is hidden. The event is not swallowed: the chart view still handles it.
    if (watched == chartView && event->type() == QEvent::Resize)
        btnFullChart->setVisible(
            chartView->imageRect().size() != QSize(chart::ChartWidth, chart::ChartHeight));
    return QWidget::eventFilter(watched, event);
}

void PersonView::setPerson(const summary::PersonSummary *person, const summary::SummaryOptions &options,
    bool summaryShown, const summary::RoundComparison *changes)
{
    // Stored before anything else, as the notes below and fillLists() read the thresholds from the
    // member, not from the argument.
    m_options = options;
    tabsPerson->setEnabled(person != nullptr);
    // The same person in the earlier round is found by name and job together. With no person or no
    // comparison, earlier is null and the chart draws the present round alone.
    const QString key = person ? summary::personKey(person->subjectName, person->subjectJob) : QString();
    const summary::PersonSummary *earlier = person && changes ? changes->earlierOf(key) : nullptr;
    chartView->setPerson(person, earlier);
    windowView->setPerson(person);
    // With no person the fields are emptied and the method ends here, as what follows dereferences
    // person. summaryShown picks the wording: with a summary on screen the filter matched nobody,
    // without one the name stays blank.
    if (!person) {
        distributionView->clear();
        laPersonName->setText(summaryShown ? QStringLiteral("Никто не подходит под фильтр") : QString());
        laPersonJob->clear();
        laPersonGroups->clear();
        laPersonHidden->clear();
        laPersonHidden->hide();
        m_figuresModel->clear();
        laFiguresNote->clear();
        lwGaps->clear();
        lwTop->clear();
        lwBottom->clear();
        // takeAt() hands the layout item over to the caller, and a layout does not own its
        // widgets, so both are deleted here, the widget first, while the item can still name it.
        while (QLayoutItem *item = m_legendLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        return;
    }

    laPersonName->setText(person->subjectName);
    laPersonJob->setText(person->subjectJob);
    QStringList counts;
    // Hidden groups are listed with their count as well and marked, so it stays visible that they
    // have records.
    for (int g = 0; g < summary::RaterGroupCount; ++g) {
        const auto group = static_cast<summary::RaterGroup>(g);
        const summary::GroupFigures &figures = person->group(group);
        counts.append(QStringLiteral("%1 %2%3")
                          .arg(summary::raterGroupName(group))
                          .arg(figures.recordCount)
                          .arg(figures.hidden ? QStringLiteral(" (скрыта)") : QString()));
    }
    laPersonGroups->setText(QStringLiteral("Записей: ") + counts.join(QStringLiteral(", ")));

    // Collects the reasons why something is missing, one to a line; with no reason the label is
    // hidden and takes up no room.
    QStringList notes;
    for (int g = 0; g < summary::RaterGroupCount; ++g) {
        const auto group = static_cast<summary::RaterGroup>(g);
        if (person->group(group).hidden)
            notes.append(QStringLiteral("%1: %2.").arg(summary::raterGroupName(group),
                hiddenGroupReason(person->group(group), m_options.minimumRaters)));
    }
    if (person->hiddenRecordCount > 0)
        notes.append(QStringLiteral("Всего не учтено записей: %1.").arg(person->hiddenRecordCount));
    const bool self = person->group(summary::RaterGroup::Self).recordCount > 0;
    const bool othersGroup = person->group(summary::RaterGroup::AllRaters).shown();
    // At most one of these notes is added. The first four divide the self-only case by whether
    // there is a self record and whether the group of all raters is shown; later branches leave
    // out what earlier ones have ruled out. One self record with all other groups hidden gives the
    // first note. The last is reached only when selfOnly() is false and there is no self record.
    if (person->selfOnly() && self && !othersGroup)
        notes.append(
            QStringLiteral("Нет ни одной показанной группы оценивающих: показана только самооценка."));
    else if (person->selfOnly() && self)
        notes.append(
            QStringLiteral("Ни одна оценка других оценивающих не показана: показана только самооценка."));
    else if (person->selfOnly() && !othersGroup)
        notes.append(QStringLiteral(
            "Нет ни одной показанной группы и нет самооценки: показано только число записей."));
    else if (person->selfOnly())
        notes.append(QStringLiteral(
            "Ни одна оценка не показана, самооценки нет: показано только число записей по группам."));
    else if (!self)
        notes.append(QStringLiteral("Самооценки нет: разрывы восприятия не считаются."));
    laPersonHidden->setText(notes.join(u'\n'));
    laPersonHidden->setVisible(!notes.isEmpty());

    // The groups of the chart are handed to the table as well, and fillLegend() asks for the same
    // list, so the tabs speak of the same groups.
    const std::vector<summary::RaterGroup> charted = report::chartedGroups(*person);
    m_figuresModel->setPerson(person, charted, m_options.minimumRaters);
    if (changes) {
        // For a person the earlier round lacks, the model still gets true, with a null change, and
        // the note below says why.
        const summary::PersonChange *change = changes->find(key);
        m_figuresModel->setChange(true, change ? change->group(summary::RaterGroup::AllRaters) : nullptr);
    }
    // The limits 0,71 and 0,51 are fixed in this text, whereas the minimum of raters, the gap
    // threshold and the change threshold further down are filled in from the options and the
    // comparison.
    QString note = QStringLiteral(
        "В ячейке — среднее, в скобках число оценок (n) и, от двух оценок, согласие rwg: от 0,71 — "
        "высокое, от 0,51 — умеренное, ниже — низкое; «—» — никто не оценил. Подсказка ячейки "
        "даёт стандартное отклонение и число оценок на каждой позиции.");
    // One sentence serves the whole table, so the first group with a hidden competency ends the
    // search.
    for (const summary::RaterGroup group : charted) {
        if (person->group(group).hasHiddenCompetency()) {
            note += QStringLiteral(
                " «скрыто» — меньше %1 оценок в группе: они не показаны и не входят ни в одну цифру.")
                        .arg(m_options.minimumRaters);
            break;
        }
    }
    // Asked after the model has got its new person, or the answer would be about the previous one.
    // The first arg() fills %1; the call with two texts then takes the lowest markers left, %2 and
    // %3.
    if (m_figuresModel->hasGapColumn()) {
        note += QStringLiteral(" Разрыв — самооценка минус все оценивающие; от %1 позиций он отмечен цветом "
                               "и словами: «%2» — самооценка выше, «%3» — ниже.")
                    .arg(m_options.gapThreshold)
                    .arg(summary::gapMarkText(summary::GapMark::BlindSpot),
                        summary::gapMarkText(summary::GapMark::HiddenStrength));
    }
    if (changes) {
        note += QStringLiteral(" Изменение — все оценивающие сейчас минус в прошлой оценке; от %1 позиций "
                               "оно отмечено цветом и словами «%2» или «%3».")
                    .arg(changes->changeThreshold)
                    .arg(summary::changeMarkText(summary::ChangeMark::Rose),
                        summary::changeMarkText(summary::ChangeMark::Fell));
        if (!changes->find(key))
            note += QStringLiteral(" Этого человека нет в прошлой оценке.");
    }
    laFiguresNote->setText(note);
    // Called directly: when the current cell stays where it was, no currentChanged arrives, and
    // the bars would still show the previous person.
    showDistribution(tvFigures->currentIndex());
    fillLegend(*person, earlier);
    fillLists(*person);
}

void PersonView::fillLegend(const summary::PersonSummary &person, const summary::PersonSummary *earlier)
{
    // The old entries are deleted at once, not later, so the object names given below are not
    // found twice.
    while (QLayoutItem *item = m_legendLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Three entries to a row and two grid columns to an entry, the line sample and its text. The
    // entry with index 4 goes to row 1, columns 2 and 3.
    constexpr int perRow = 3;
    int index = 0;
    for (const summary::RaterGroup group : report::chartedGroups(person)) {
        const report::SeriesStyle style = report::seriesStyle(group);
        const QString name = summary::raterGroupName(group);
        const int records = person.group(group).recordCount;

        auto *sample = new QLabel(legend);
        sample->setObjectName(QStringLiteral("legendSample%1").arg(static_cast<int>(group)));
        sample->setPixmap(lineSample(style));
        // The sample is a mere picture, so a screen reader gets its line style in words.
        sample->setAccessibleName(QStringLiteral("%1: %2").arg(name, penStyleWords(style.penStyle)));
        auto *text = new QLabel(
            QStringLiteral("%1 — %2 %3").arg(name).arg(records).arg(recordsWord(records)), legend);
        text->setObjectName(QStringLiteral("legendText%1").arg(static_cast<int>(group)));
        text->setTextFormat(Qt::PlainText);
        text->setBuddy(sample);
        const int row = index / perRow;
        const int column = (index % perRow) * 2;
        m_legendLayout->addWidget(sample, row, column);
        m_legendLayout->addWidget(text, row, column + 1);
        ++index;
    }
    // The earlier round takes the next free place: after five charted groups index is 5, which is
    // row 1, columns 4 and 5. It gets no entry when its own group of all raters is not shown.
    if (earlier && earlier->group(summary::RaterGroup::AllRaters).shown()) {
        const report::SeriesStyle style = report::earlierSeriesStyle();
        const QString name = QStringLiteral("Все оценивающие (ранее)");
        const int records = earlier->group(summary::RaterGroup::AllRaters).recordCount;
        auto *sample = new QLabel(legend);
        sample->setObjectName(QStringLiteral("legendSampleEarlier"));
        sample->setPixmap(lineSample(style));
        sample->setAccessibleName(QStringLiteral("%1: %2").arg(name, penStyleWords(style.penStyle)));
        auto *text = new QLabel(
            QStringLiteral("%1 — %2 %3").arg(name).arg(records).arg(recordsWord(records)), legend);
        text->setObjectName(QStringLiteral("legendTextEarlier"));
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
        // The gaps may include ones too small to be marked; those are not listed.
        if (gap.mark == summary::GapMark::None)
            continue;
        auto *item = new QListWidgetItem(
            QStringLiteral("%1: %2 — %3 (самооценка %4, все оценивающие %5)")
                .arg(competencyName(gap.competency), CompetencyFiguresModel::gapText(person, gap.competency),
                    summary::gapMarkText(gap.mark),
                    meanText(person.group(summary::RaterGroup::Self)
                                 .competencies[static_cast<std::size_t>(gap.competency)]),
                    meanText(others.competencies[static_cast<std::size_t>(gap.competency)])),
            lwGaps);
        item->setBackground(CompetencyFiguresModel::markColour(gap.mark));
        // The background follows the mark, not the palette, so the text colour is fixed too: the
        // light text of a dark theme could be hard to read on it.
        item->setForeground(Qt::black);
    }
    // An empty list has two causes, told apart here: no gaps were worked out at all, or there are
    // some and none of them is marked.
    if (lwGaps->count() == 0) {
        lwGaps->addItem(person.gaps.empty()
                ? QStringLiteral("Разрывы не считаются: нужны и самооценка, и показанные оценивающие.")
                : QStringLiteral("Нет разрывов от %1 позиций и больше.").arg(m_options.gapThreshold));
    }
    // The lists hold competency numbers, which index the means of all raters directly. others is
    // captured by reference, so the lambda must not outlive this call.
    auto fill = [&](QListWidget *list, const std::vector<int> &competencies) {
        for (const int competency : competencies) {
            list->addItem(QStringLiteral("%1 — %2").arg(competencyName(competency),
                meanText(others.competencies[static_cast<std::size_t>(competency)])));
        }
        if (list->count() == 0)
            list->addItem(QStringLiteral("Нет оценок других оценивающих."));
    };
    fill(lwTop, person.top);
    fill(lwBottom, person.bottom);
}

void PersonView::showFullChart()
{
    // Without a person the chart view holds no picture, and the dialog would open empty.
    if (chartView->image().isNull())
        return;
    // image() is the chart at its own size, not the reduced copy painted in the tab. open()
    // returns at once and the dialog deletes itself on closing, so the pointer must not be kept.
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
    // The title is written by the same call that finds the figures, so both speak of the same
    // cell; with null figures the bars stay blank.
    const summary::CompetencyFigures *figures = m_figuresModel->distributionOf(index, &title);
    distributionView->setFigures(title, figures);
}

} // namespace korvel::ui
