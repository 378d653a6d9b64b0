#include "ui/SummaryPanel.h"

#include "ui/CompetencyFiguresModel.h"
#include "ui/DistributionView.h"
#include "ui/Fonts.h"
#include "ui/OverlayChartView.h"
#include "ui/PeopleModel.h"
#include "ui/PlainText.h"
#include "ui/SelfOthersWindowView.h"

#include "chart/RadarChart.h"
#include "model/UnitResorce.h"
#include "records/RecordFile.h"
#include "report/Report.h"
#include "session/SafeFileName.h"
#include "summary/Csv.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

using namespace Qt::StringLiterals;

namespace korvel::ui {

namespace {

const QColor Maroon(128, 0, 0);
const QColor Navy(0, 0, 128);

const QString Serif = u"Times New Roman"_s;

// Reading that ends sooner needs no dialog.
constexpr int ProgressDelayMs = 500;
constexpr int SideBySideWidth = 1200;

void setTextColour(QWidget *widget, QColor colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QLabel *plainLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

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
    return model::competencyNames[static_cast<std::size_t>(competency)].trimmed().toString();
}

QString oneLine(QString text)
{
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(u'\n', u' ');
    return text;
}

struct WorkProgress
{
    std::atomic<qsizetype> done { 0 };
    std::atomic<qsizetype> total { 0 };
    std::atomic<bool> cancel { false };
};

// Runs work off the interface thread. The window keeps painting but takes no
// input; once the work takes longer than ProgressDelayMs a window-modal
// dialog says how far it got ("%1 of %2" in countText) and, when the work
// watches progress->cancel, offers Cancel.
template <typename Result>
Result runInBackground(QWidget *parent, const QString &text, const QString &countText, WorkProgress *progress,
    std::function<Result()> work)
{
    QFutureWatcher<Result> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(std::move(work)));
    if (!watcher.isFinished()) {
        QTimer::singleShot(ProgressDelayMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!watcher.isFinished()) {
        QProgressDialog dialog(text, progress ? u"Отмена"_s : QString(), 0, 0, parent);
        dialog.setWindowTitle(u"Сводка"_s);
        dialog.setWindowModality(Qt::WindowModal);
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
        dialog.setMinimumDuration(0);
        QTimer tick;
        tick.setInterval(100);
        if (progress) {
            QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [progress, &dialog, &tick] {
                progress->cancel = true;
                tick.stop();
                dialog.setLabelText(u"Работа прерывается…"_s);
            });
            QObject::connect(&tick, &QTimer::timeout, &dialog, [progress, &dialog, countText] {
                const qsizetype total = progress->total;
                if (total <= 0 || progress->cancel)
                    return;
                const qsizetype done = std::min<qsizetype>(progress->done, total);
                dialog.setLabelText(countText.arg(done).arg(total));
                dialog.setMaximum(
                    static_cast<int>(std::min<qsizetype>(total, std::numeric_limits<int>::max())));
                dialog.setValue(static_cast<int>(std::min<qsizetype>(done, dialog.maximum())));
            });
            tick.start();
        }
        dialog.show();
        if (!watcher.isFinished())
            loop.exec();
        tick.stop();
        dialog.hide();
    }
    return watcher.future().takeResult();
}

} // namespace

SummaryPanel::SummaryPanel(UserDialogs &dialogs, QWidget *parent)
    : QFrame(parent)
    , m_dialogs(dialogs)
{
    setObjectName(u"paSummary"_s);
    setAutoFillBackground(true);
    buildPanel();
    if (parent) {
        // A full panel, like the rating screen: it follows the client area.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    hide();
}

SummaryPanel::~SummaryPanel()
{
    if (m_watcher) {
        m_progressState->cancel = true;
        m_watcher->waitForFinished();
    }
}

void SummaryPanel::setSetup(const Setup &setup)
{
    m_setup = setup;
}

void SummaryPanel::setFolderReader(FolderReader reader)
{
    m_reader = std::move(reader);
}

SummaryPanel::FolderReader SummaryPanel::defaultFolderReader() const
{
    return defaultFolderReader(m_setup.options);
}

SummaryPanel::FolderReader SummaryPanel::defaultFolderReader(const summary::SummaryOptions &options) const
{
    return [key = m_setup.recordKey, options](
               const QStringList &folders, const summary::ReadCallbacks &callbacks) {
        return summary::summarizeFolders(folders, key, options, callbacks);
    };
}

const std::vector<summary::PersonSummary> &SummaryPanel::people() const
{
    return m_peopleModel->people();
}

void SummaryPanel::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // The keyboard starts in the people table: arrows go from person to person.
    tvPeople->setFocus();
}

void SummaryPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    arrangeSides();
}

void SummaryPanel::arrangeSides()
{
    // Side by side the two tables need some 1200 pixels; on a smaller screen
    // the people stand above the person, so that no figure is cut off.
    const Qt::Orientation wanted = width() >= SideBySideWidth ? Qt::Horizontal : Qt::Vertical;
    if (m_splitter->orientation() == wanted && m_arranged)
        return;
    m_arranged = true;
    m_splitter->setOrientation(wanted);
    // Side by side the chart keeps its own size where the screen allows.
    constexpr int chartRoom = chart::ChartWidth + 60;
    if (wanted == Qt::Horizontal)
        m_splitter->setSizes({ std::max(560, width() - chartRoom), std::min(chartRoom, width() - 560) });
    else
        m_splitter->setSizes({ 190, std::max(height() - 250, 400) });
}

bool SummaryPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == chartView && event->type() == QEvent::Resize)
        btnFullChart->setVisible(
            chartView->imageRect().size() != QSize(chart::ChartWidth, chart::ChartHeight));
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QFrame::eventFilter(watched, event);
}

// --- building ---------------------------------------------------------------

void SummaryPanel::buildPanel()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(6);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(10);
    auto *title = new QLabel(u"Сводка по кругу оценивающих"_s, this);
    title->setObjectName(u"laSummaryTitle"_s);
    title->setFont(designFont(Serif, 17));
    setTextColour(title, Maroon);
    bar->addWidget(title);
    bar->addStretch(1);

    btnSaveReport = new QPushButton(u"Сохранить отчёт"_s, this);
    btnSaveReport->setObjectName(u"btnSaveReport"_s);
    btnSaveReport->setAccessibleName(u"Сохранить отчёт в PDF"_s);
    btnSaveReport->setAutoDefault(false);
    connect(btnSaveReport, &QPushButton::clicked, this, &SummaryPanel::saveReport);
    bar->addWidget(btnSaveReport);

    btnExportCsv = new QPushButton(u"Экспорт CSV"_s, this);
    btnExportCsv->setObjectName(u"btnExportCsv"_s);
    btnExportCsv->setAccessibleName(u"Экспорт таблиц в CSV"_s);
    btnExportCsv->setAutoDefault(false);
    connect(btnExportCsv, &QPushButton::clicked, this, &SummaryPanel::exportCsv);
    bar->addWidget(btnExportCsv);
    layout->addLayout(bar);

    auto *sourceRow = new QHBoxLayout;
    sourceRow->setSpacing(10);
    laSource = plainLabel(u"laSource"_s, this);
    // A long folder path gives way to the line of unread files; the tool tip
    // keeps it whole.
    laSource->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    laSource->setMinimumWidth(120);
    sourceRow->addWidget(laSource, 1);

    btnUnreadable = new QPushButton(this);
    btnUnreadable->setObjectName(u"btnUnreadable"_s);
    btnUnreadable->setFlat(true);
    btnUnreadable->setCursor(Qt::PointingHandCursor);
    btnUnreadable->setAccessibleName(u"Список файлов, которые не удалось прочитать"_s);
    {
        QPalette palette = btnUnreadable->palette();
        palette.setColor(QPalette::ButtonText, Maroon);
        btnUnreadable->setPalette(palette);
    }
    QFont underlined = btnUnreadable->font();
    underlined.setUnderline(true);
    btnUnreadable->setFont(underlined);
    btnUnreadable->hide();
    connect(btnUnreadable, &QPushButton::clicked, this, &SummaryPanel::showUnreadableFiles);
    sourceRow->addWidget(btnUnreadable);
    layout->addLayout(sourceRow);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(u"summarySplitter"_s);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(buildPeopleSide());
    m_splitter->addWidget(buildPersonSide());
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // Dragged away, the people give the chart the whole height.
    m_splitter->setCollapsible(0, true);
    layout->addWidget(m_splitter, 1);
    arrangeSides();
}

QWidget *SummaryPanel::buildPeopleSide()
{
    auto *side = new QWidget(this);
    auto *layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    edFilter = new QLineEdit(side);
    edFilter->setObjectName(u"edFilter"_s);
    edFilter->setPlaceholderText(u"Фильтр: фамилия или должность"_s);
    edFilter->setAccessibleName(u"Фильтр людей по фамилии или должности"_s);
    edFilter->setClearButtonEnabled(true);
    layout->addWidget(edFilter);

    m_peopleModel = new PeopleModel(this);
    m_peopleProxy = new QSortFilterProxyModel(this);
    m_peopleProxy->setSourceModel(m_peopleModel);
    m_peopleProxy->setSortRole(PeopleModel::SortRole);
    m_peopleProxy->setSortLocaleAware(true);
    m_peopleProxy->setFilterRole(PeopleModel::SearchRole);
    m_peopleProxy->setFilterKeyColumn(PeopleModel::NameColumn);
    m_peopleProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);

    tvPeople = new QTableView(side);
    tvPeople->setObjectName(u"tvPeople"_s);
    tvPeople->setAccessibleName(u"Люди сводки"_s);
    tvPeople->setModel(m_peopleProxy);
    tvPeople->setSortingEnabled(true);
    tvPeople->sortByColumn(PeopleModel::NameColumn, Qt::AscendingOrder);
    tvPeople->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvPeople->setSelectionMode(QAbstractItemView::SingleSelection);
    tvPeople->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvPeople->setAlternatingRowColors(true);
    tvPeople->setWordWrap(false);
    tvPeople->verticalHeader()->hide();
    tvPeople->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tvPeople->verticalHeader()->setDefaultSectionSize(tvPeople->fontMetrics().height() + 6);
    QHeaderView *header = tvPeople->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    for (int column = PeopleModel::FirstGroupColumn; column <= PeopleModel::TotalColumn; ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(PeopleModel::JobColumn, QHeaderView::Stretch);
    header->resizeSection(PeopleModel::NameColumn, 200);
    layout->addWidget(tvPeople, 1);

    laPeopleNote = plainLabel(u"laPeopleNote"_s, side);
    laPeopleNote->setWordWrap(true);
    setTextColour(laPeopleNote, Navy);
    layout->addWidget(laPeopleNote);

    connect(edFilter, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_peopleProxy->setFilterFixedString(text);
        // The person shown stays while the filter keeps them; otherwise the
        // first one left is shown.
        const QModelIndex current = tvPeople->selectionModel()->currentIndex();
        selectRow(current.isValid() ? current.row() : 0);
    });
    connect(tvPeople->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        &SummaryPanel::currentPersonChanged);
    return side;
}

QWidget *SummaryPanel::buildPersonSide()
{
    auto *side = new QWidget(this);
    auto *layout = new QVBoxLayout(side);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->setSpacing(3);

    laPersonName = plainLabel(u"laPersonName"_s, side);
    laPersonName->setFont(designFont(Serif, 17));
    setTextColour(laPersonName, Maroon);
    laPersonName->setWordWrap(true);
    layout->addWidget(laPersonName);
    laPersonJob = plainLabel(u"laPersonJob"_s, side);
    laPersonJob->setWordWrap(true);
    layout->addWidget(laPersonJob);
    laPersonGroups = plainLabel(u"laPersonGroups"_s, side);
    laPersonGroups->setWordWrap(true);
    layout->addWidget(laPersonGroups);
    laPersonHidden = plainLabel(u"laPersonHidden"_s, side);
    laPersonHidden->setWordWrap(true);
    setTextColour(laPersonHidden, Maroon);
    laPersonHidden->hide();
    layout->addWidget(laPersonHidden);

    tabsPerson = new QTabWidget(side);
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
    connect(btnFullChart, &QPushButton::clicked, this, &SummaryPanel::showFullChart);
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

    showPerson(nullptr);
    return side;
}

// The selected cell's group, or all the raters, of the selected competency
// (the first one before any is selected).
void SummaryPanel::showDistribution(const QModelIndex &cell)
{
    const QModelIndex index = cell.isValid() ? cell : m_figuresModel->index(0, 0);
    QString title;
    const summary::CompetencyFigures *figures = m_figuresModel->distributionOf(index, &title);
    distributionView->setFigures(title, figures);
}

// --- reading ----------------------------------------------------------------

void SummaryPanel::chooseAndReadFolder()
{
    if (isReading())
        return;
    FolderDialogRequest request;
    request.title = u"Папка с записями для сводки"_s;
    request.initialFolder = m_setup.recordFolder;
    const QString folder = m_dialogs.chooseFolder(window(), request);
    if (folder.isEmpty())
        return;
    readFolder(folder);
}

void SummaryPanel::readFolder(const QString &folder)
{
    if (isReading())
        return;
    auto state = std::make_shared<ReadProgress>();
    m_progressState = state;
    m_folderBeingRead = folder;
    m_optionsBeingRead = m_setup.options;
    const FolderReader reader = m_reader ? m_reader : defaultFolderReader(m_optionsBeingRead);

    m_progress = new QProgressDialog(window());
    m_progress->setObjectName(u"summaryProgress"_s);
    m_progress->setWindowTitle(u"Сводка"_s);
    m_progress->setLabelText(u"Поиск файлов записей…"_s);
    m_progress->setCancelButtonText(u"Отмена"_s);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(ProgressDelayMs);
    m_progress->setRange(0, 0);
    m_progress->setValue(0);
    connect(m_progress, &QProgressDialog::canceled, this, [this, state] {
        state->cancel = true;
        if (m_progress)
            m_progress->setLabelText(u"Чтение прерывается…"_s);
    });

    if (!m_progressTimer) {
        m_progressTimer = new QTimer(this);
        m_progressTimer->setInterval(100);
        connect(m_progressTimer, &QTimer::timeout, this, &SummaryPanel::updateProgress);
    }
    m_progressTimer->start();
    m_readingClock.start();

    m_watcher = new QFutureWatcher<ReadOutcome>(this);
    connect(m_watcher, &QFutureWatcherBase::finished, this, &SummaryPanel::readingDone);
    m_watcher->setFuture(QtConcurrent::run([reader, folder, state] {
        ReadOutcome outcome;
        summary::ReadCallbacks callbacks;
        callbacks.progress = [state](qsizetype done, qsizetype total) {
            state->done = done;
            state->total = total;
        };
        callbacks.cancel = &state->cancel;
        outcome.summary = reader(QStringList { folder }, callbacks);
        return outcome;
    }));
}

void SummaryPanel::updateProgress()
{
    if (!m_progress || !m_progressState || m_progressState->cancel)
        return;
    const qsizetype total = m_progressState->total;
    const qsizetype done = m_progressState->done;
    // Before the dialog is due its own estimate could bring it up early.
    if (total <= 0 || m_readingClock.elapsed() < ProgressDelayMs)
        return;
    // While the folders are searched only the files found so far are known.
    if (done == 0) {
        m_progress->setLabelText(u"Найдено файлов записей: %1"_s.arg(total));
        return;
    }
    m_progress->setLabelText(u"Прочитано файлов: %1 из %2"_s.arg(done).arg(total));
    m_progress->setMaximum(static_cast<int>(std::min<qsizetype>(total, std::numeric_limits<int>::max())));
    // Last: on a shown modal dialog it runs the event loop.
    m_progress->setValue(static_cast<int>(std::min<qsizetype>(done, m_progress->maximum())));
}

void SummaryPanel::readingDone()
{
    QFutureWatcher<ReadOutcome> *watcher = std::exchange(m_watcher, nullptr);
    if (!watcher)
        return;
    watcher->deleteLater();
    m_progressTimer->stop();
    if (m_progress) {
        m_progress->hide();
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    const bool cancelled = m_progressState->cancel;
    m_progressState.reset();

    ReadOutcome outcome;
    bool failed = false;
    try {
        outcome = watcher->future().takeResult();
    } catch (...) {
        failed = true;
    }
    const QString folder = QDir::toNativeSeparators(m_folderBeingRead);
    if (failed) {
        m_dialogs.showError(window(),
            u"Не удалось прочитать папку «%1»: не хватило памяти или ресурсов. Сводка не изменилась."_s.arg(
                folder));
    } else if (cancelled || outcome.summary.cancelled) {
        // The user stopped it: the screen stays as it was.
    } else if (outcome.summary.people.empty()) {
        QString text;
        if (outcome.summary.filesFound == 0) {
            text = u"В папке «%1» и в её вложенных папках нет файлов записей (*.cry)."_s.arg(folder);
        } else {
            text
                = u"В папке «%1» нет ни одной записи, которую удалось бы прочитать: файлов найдено %2, прочитать не удалось ни одного."_s
                      .arg(folder)
                      .arg(outcome.summary.filesFound);
            constexpr std::size_t shown = 5;
            for (std::size_t i = 0; i < std::min(shown, outcome.summary.unreadable.size()); ++i) {
                const summary::UnreadableFile &file = outcome.summary.unreadable[i];
                text += u"\n%1: %2"_s.arg(QDir::toNativeSeparators(file.path), oneLine(file.message));
            }
            if (outcome.summary.unreadable.size() > shown)
                text += u"\n…"_s;
        }
        m_dialogs.showError(window(), text + u"\nСводка не изменилась."_s);
    } else {
        takeSummary(m_folderBeingRead, std::move(outcome), m_optionsBeingRead);
        Q_EMIT summaryShown();
    }
    Q_EMIT readingFinished();
}

void SummaryPanel::takeSummary(
    const QString &folder, ReadOutcome outcome, const summary::SummaryOptions &options)
{
    m_folder = folder;
    m_options = options;
    m_unreadable = std::move(outcome.summary.unreadable);
    m_recordsRead = outcome.summary.recordsRead;
    m_filesFound = outcome.summary.filesFound;
    const qsizetype recordsRead = outcome.summary.recordsRead;
    const std::size_t peopleCount = outcome.summary.people.size();

    {
        const QSignalBlocker blocker(edFilter);
        edFilter->clear();
        m_peopleProxy->setFilterFixedString({});
    }
    m_selected = -1;
    m_peopleModel->setPeople(std::move(outcome.summary.people), options.minimumRaters);

    const QString nativeFolder = QDir::toNativeSeparators(folder);
    laSource->setText(u"Папка: %1 — файлов: %2, записей прочитано: %3, людей: %4"_s.arg(nativeFolder)
                          .arg(m_filesFound)
                          .arg(recordsRead)
                          .arg(peopleCount));
    laSource->setToolTip(plainToolTip(nativeFolder));
    if (m_unreadable.empty()) {
        btnUnreadable->hide();
    } else {
        btnUnreadable->setText(u"Не удалось прочитать файлов: %1 — список…"_s.arg(m_unreadable.size()));
        btnUnreadable->show();
    }
    laPeopleNote->setText(u"(n) — группа скрыта: меньше %1 оценивающих"_s.arg(options.minimumRaters));
    laPeopleNote->setToolTip(
        u"Группа подчиненных, коллег или клиентов, в которой меньше %1 оценивающих, не показана, и её оценки не входят ни в одну цифру сводки."_s
            .arg(options.minimumRaters));
    selectRow(0);
}

// --- the selected person ------------------------------------------------------

const summary::PersonSummary *SummaryPanel::selectedPerson() const
{
    if (m_selected < 0 || m_selected >= static_cast<int>(people().size()))
        return nullptr;
    return &people()[static_cast<std::size_t>(m_selected)];
}

void SummaryPanel::selectRow(int row)
{
    if (row < 0 || row >= m_peopleProxy->rowCount()) {
        tvPeople->selectionModel()->clear();
        currentPersonChanged();
        return;
    }
    const QModelIndex index = m_peopleProxy->index(row, PeopleModel::NameColumn);
    tvPeople->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tvPeople->scrollTo(index);
    currentPersonChanged();
}

void SummaryPanel::currentPersonChanged()
{
    const QModelIndex current = tvPeople->selectionModel()->currentIndex();
    const int person = current.isValid() ? current.data(PeopleModel::PersonRole).toInt() : -1;
    if (person == m_selected)
        return;
    m_selected = person;
    showPerson(selectedPerson());
}

void SummaryPanel::showPerson(const summary::PersonSummary *person)
{
    btnSaveReport->setEnabled(hasSummary());
    btnExportCsv->setEnabled(hasSummary());
    tabsPerson->setEnabled(person != nullptr);
    chartView->setPerson(person);
    windowView->setPerson(person);
    if (!person) {
        distributionView->clear();
        laPersonName->setText(hasSummary() ? u"Никто не подходит под фильтр"_s : QString());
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
    laFiguresNote->setText(note);
    showDistribution(tvFigures->currentIndex());
    fillLegend(*person);
    fillLists(*person);
}

void SummaryPanel::fillLegend(const summary::PersonSummary &person)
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
}

void SummaryPanel::fillLists(const summary::PersonSummary &person)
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

// --- saving -----------------------------------------------------------------

QString SummaryPanel::proposedPath(const QString &base, const QString &extension) const
{
    QString name = base.trimmed();
    if (name.isEmpty())
        name = u"Без имени"_s;
    name = session::safeFileName(name.left(records::MaxFileNameBaseLength));
    return QDir(m_setup.pictureFolder).filePath(name + extension);
}

bool SummaryPanel::preparePictureFolder()
{
    QString error;
    if (!m_setup.preparePictureFolder || m_setup.preparePictureFolder(&error))
        return true;
    m_dialogs.showError(window(), error);
    return false;
}

void SummaryPanel::saveReport()
{
    // A reading that ends meanwhile would replace what is being written.
    if (!hasSummary() || isReading() || !preparePictureFolder())
        return;
    const summary::PersonSummary *person = selectedPerson();
    bool everyone = person == nullptr;
    if (person && people().size() > 1) {
        const int answer = m_dialogs.askChoice(window(), u"Сохранение отчёта"_s,
            u"Сохранить отчёт для выбранного человека (%1) или для всех людей сводки (%2)?"_s
                .arg(person->subjectName)
                .arg(people().size()),
            { u"Выбранный человек"_s, u"Все люди"_s });
        if (answer < 0)
            return;
        everyone = answer == 1;
    }

    FileDialogRequest request;
    request.title = u"Сохранение отчёта в PDF"_s;
    request.initialFolder = m_setup.pictureFolder;
    const QString folderName = QFileInfo(m_folder).fileName();
    request.fileName = everyone ? proposedPath(u"Сводка - "_s + folderName, u".pdf"_s)
                                : proposedPath(person->subjectName, u".pdf"_s);
    request.filter = u"PDF files (*.pdf)"_s;
    request.confirmOverwrite = true;
    const QString path = m_dialogs.chooseFileToSave(window(), request);
    if (path.isEmpty())
        return;

    std::vector<summary::PersonSummary> chosen;
    if (everyone)
        chosen = people();
    else
        chosen.push_back(*person);
    const summary::SummaryOptions options = m_options;
    // A report of thousands of people takes minutes: it counts them and can
    // be cancelled, which writes nothing.
    WorkProgress progress;
    const auto [written, error] = runInBackground<std::pair<bool, QString>>(window(), u"Запись отчёта…"_s,
        u"Записано оцениваемых: %1 из %2"_s, &progress,
        [&progress, path, chosen = std::move(chosen), options] {
            report::ReportProgress reporting;
            reporting.progress = [&progress](qsizetype done, qsizetype total) {
                progress.total = total;
                progress.done = done;
            };
            reporting.cancel = &progress.cancel;
            QString message;
            const bool ok = report::writePdfReport(path, chosen, options, &message, reporting);
            return std::make_pair(ok, message);
        });
    if (!written && !progress.cancel)
        m_dialogs.showError(window(), error);
}

void SummaryPanel::exportCsv()
{
    if (!hasSummary() || isReading())
        return;
    if (!preparePictureFolder())
        return;
    const QString folderName = QFileInfo(m_folder).fileName();
    FileDialogRequest request;
    request.initialFolder = m_setup.pictureFolder;
    request.filter = u"CSV files (*.csv)"_s;
    request.confirmOverwrite = true;

    request.title = u"Экспорт CSV: таблица записей"_s;
    request.fileName = proposedPath(folderName + u" - записи"_s, u".csv"_s);
    const QString recordsPath = m_dialogs.chooseFileToSave(window(), request);
    if (recordsPath.isEmpty())
        return;
    request.title = u"Экспорт CSV: сводная таблица"_s;
    request.fileName = proposedPath(folderName + u" - сводка"_s, u".csv"_s);
    const QString summaryPath = m_dialogs.chooseFileToSave(window(), request);
    if (summaryPath.isEmpty())
        return;
    if (QFileInfo(recordsPath).absoluteFilePath() == QFileInfo(summaryPath).absoluteFilePath()) {
        m_dialogs.showError(window(),
            u"Таблица записей и сводная таблица не могут быть записаны в один файл: %1"_s.arg(
                QDir::toNativeSeparators(summaryPath)));
        return;
    }

    // The records are read once more and written as they come, so that the
    // window never holds the whole folder; both tables then show the folder
    // as it is now.
    struct Outcome
    {
        bool cancelled = false;
        QString error;
        qsizetype records = 0;
        std::size_t people = 0;
    };
    const FolderReader reader = m_reader ? m_reader : defaultFolderReader(m_options);
    WorkProgress progress;
    const QString folder = m_folder;
    const Outcome outcome = runInBackground<Outcome>(window(), u"Запись таблиц…"_s,
        u"Записано записей: %1 из %2"_s, &progress, [&progress, reader, folder, recordsPath, summaryPath] {
            Outcome result;
            summary::RecordsCsvWriter records(recordsPath);
            if (!records.open()) {
                result.error = records.errorString();
                return result;
            }
            bool writing = true;
            summary::ReadCallbacks callbacks;
            callbacks.cancel = &progress.cancel;
            callbacks.progress = [&progress](qsizetype done, qsizetype total) {
                progress.done = done;
                progress.total = total;
            };
            callbacks.record = [&](const summary::RecordRow &row) {
                if (writing)
                    writing = records.add(row);
            };
            const summary::FolderSummary fresh = reader(QStringList { folder }, callbacks);
            if (progress.cancel || fresh.cancelled) {
                result.cancelled = true;
                return result;
            }
            result.records = fresh.recordsRead;
            result.people = fresh.people.size();
            // The summary first: a records table is committed only beside it.
            if (!writing || !summary::writeSummaryCsv(summaryPath, fresh.people, &result.error)) {
                if (!writing)
                    result.error = records.errorString();
                return result;
            }
            if (!records.commit())
                result.error = records.errorString();
            return result;
        });
    QString error = outcome.error;
    if (!outcome.cancelled && error.isEmpty()
        && (outcome.records != m_recordsRead || outcome.people != people().size())) {
        error
            = u"Папка %1 изменилась после того, как сводка была прочитана: таблицы записаны по тому, что в ней есть сейчас (записей %2, людей %3; на экране записей %4, людей %5). Чтобы сводка на экране совпадала с таблицами, прочитайте папку заново."_s
                  .arg(QDir::toNativeSeparators(folder))
                  .arg(outcome.records)
                  .arg(outcome.people)
                  .arg(m_recordsRead)
                  .arg(people().size());
    }
    if (!error.isEmpty())
        m_dialogs.showError(window(), error);
}

// --- the chart at its own size -------------------------------------------------

void SummaryPanel::showFullChart()
{
    if (chartView->image().isNull())
        return;
    auto *dialog = new QDialog(window());
    dialog->setObjectName(u"dlgChart"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(laPersonName->text());
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *picture = new QLabel(dialog);
    picture->setObjectName(u"laFullChart"_s);
    picture->setPixmap(QPixmap::fromImage(chartView->image()));
    picture->setAccessibleName(chartView->accessibleName());
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidget(picture);
    scroll->setAlignment(Qt::AlignCenter);
    layout->addWidget(scroll, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    if (QPushButton *close = buttons->button(QDialogButtonBox::Close))
        close->setText(u"Закрыть"_s);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // As large as the chart, within the window.
    const QSize wanted = chartView->image().size()
        + QSize(
            2 * scroll->frameWidth() + 8, 2 * scroll->frameWidth() + 8 + buttons->sizeHint().height() + 6);
    dialog->resize(wanted.boundedTo(window()->size()));
    dialog->open();
}

// --- files that could not be read -----------------------------------------------

void SummaryPanel::showUnreadableFiles()
{
    if (m_unreadable.empty())
        return;
    if (m_unreadableDialog) {
        m_unreadableDialog->raise();
        return;
    }
    auto *dialog = new QDialog(window());
    dialog->setObjectName(u"dlgUnreadable"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"Файлы, которые не удалось прочитать"_s);
    dialog->setFont(font());
    auto *layout = new QVBoxLayout(dialog);
    auto *caption = new QLabel(u"Папка %1: не удалось прочитать файлов — %2. Они не вошли в сводку."_s
                                   .arg(QDir::toNativeSeparators(m_folder))
                                   .arg(m_unreadable.size()),
        dialog);
    caption->setTextFormat(Qt::PlainText);
    caption->setWordWrap(true);
    layout->addWidget(caption);

    auto *list = new QTreeWidget(dialog);
    list->setObjectName(u"twUnreadable"_s);
    list->setAccessibleName(u"Файлы, которые не удалось прочитать, и причины"_s);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setHeaderLabels({ u"Файл"_s, u"Причина"_s });
    const QDir folder(m_folder);
    QList<QTreeWidgetItem *> items;
    items.reserve(static_cast<qsizetype>(m_unreadable.size()));
    for (const summary::UnreadableFile &file : m_unreadable) {
        auto *item = new QTreeWidgetItem(
            { QDir::toNativeSeparators(folder.relativeFilePath(QDir::fromNativeSeparators(file.path))),
                oneLine(file.message) });
        item->setToolTip(0, plainToolTip(QDir::toNativeSeparators(file.path)));
        item->setToolTip(1, plainToolTip(file.message));
        items.append(item);
    }
    list->addTopLevelItems(items);
    list->resizeColumnToContents(0);
    list->setColumnWidth(0, std::min(list->columnWidth(0) + 16, 420));
    layout->addWidget(list, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    if (QPushButton *close = buttons->button(QDialogButtonBox::Close))
        close->setText(u"Закрыть"_s);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);

    const QSize room = window()->size() - QSize(80, 80);
    dialog->resize(QSize(900, 460).boundedTo(room.expandedTo(QSize(480, 300))));
    m_unreadableDialog = dialog;
    dialog->open();
}

} // namespace korvel::ui
