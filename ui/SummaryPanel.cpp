#include "ui/SummaryPanel.h"

#include "ui/BackgroundTask.h"
#include "ui/CompetencyFiguresModel.h"
#include "ui/Fonts.h"
#include "ui/OverlayChartView.h"
#include "ui/PeopleModel.h"
#include "ui/PlainText.h"

#include "chart/RadarChart.h"
#include "model/UnitResorce.h"
#include "records/RecordFile.h"
#include "report/Report.h"
#include "report/ReportJob.h"
#include "session/SafeFileName.h"
#include "summary/SummaryJob.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace korvel::ui {

namespace {

const QColor Maroon(128, 0, 0);
const QColor Navy(0, 0, 128);

const QString Serif = u"Times New Roman"_s;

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

// "файлов: 2", "файлов: 2, папок: 1", "папок: 1": a folder that could not be
// listed is no unread file.
QString unreadableCounts(const std::vector<summary::UnreadableFile> &unreadable, QStringView separator)
{
    const auto folders = std::count_if(unreadable.begin(), unreadable.end(),
        [](const summary::UnreadableFile &file) { return file.folder; });
    const auto files = static_cast<qsizetype>(unreadable.size()) - folders;
    QStringList parts;
    if (files > 0 || folders == 0)
        parts << u"файлов%1%2"_s.arg(separator).arg(files);
    if (folders > 0)
        parts << u"папок%1%2"_s.arg(separator).arg(folders);
    return parts.join(u", "_s);
}

} // namespace

SummaryPanel::SummaryPanel(UserDialogs &dialogs, QWidget *parent)
    : QFrame(parent)
    , m_dialogs(dialogs)
{
    setObjectName(u"paSummary"_s);
    setAutoFillBackground(true);
    m_task = new BackgroundTask(m_dialogs, this, this);
    buildPanel();
    if (parent) {
        // A full panel, like the rating screen: it follows the client area.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    hide();
}

// The task goes first: its work ends before anything it reports to.
SummaryPanel::~SummaryPanel()
{
    delete m_task;
}

bool SummaryPanel::isBusy() const
{
    return m_task->isRunning();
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
    btnUnreadable->setAccessibleDescription(u"Список файлов, которые не удалось прочитать"_s);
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

    showPerson(nullptr);
    return side;
}

// --- reading ----------------------------------------------------------------

void SummaryPanel::chooseAndReadFolder()
{
    if (isBusy())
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
    if (isBusy())
        return;
    m_folderBeingRead = folder;
    m_optionsBeingRead = m_setup.options;
    const FolderReader reader = m_reader ? m_reader : defaultFolderReader(m_optionsBeingRead);

    BackgroundTask::Texts texts;
    texts.title = u"Сводка"_s;
    texts.start = u"Поиск файлов записей…"_s;
    texts.count = u"Прочитано файлов: %1 из %2"_s;
    // Until the walk is over the files found so far are no total at all.
    texts.growing = u"Поиск файлов записей… Прочитано файлов: %1"_s;
    texts.cancelling = u"Чтение прерывается…"_s;
    auto outcome = std::make_shared<ReadOutcome>();
    BackgroundTask *task = m_task;
    m_reading = true;
    task->start(
        texts,
        [task, reader, folder, outcome] {
            summary::ReadCallbacks callbacks;
            callbacks.progress = [task](qsizetype done, qsizetype total, bool allFound) {
                task->report(done, total, allFound);
            };
            callbacks.cancel = task->cancelFlag();
            outcome->summary = reader(QStringList { folder }, callbacks);
        },
        [this, outcome] { readingDone(std::move(*outcome)); });
}

void SummaryPanel::readingDone(ReadOutcome outcome)
{
    m_reading = false;
    const QString folder = QDir::toNativeSeparators(m_folderBeingRead);
    if (m_task->failed()) {
        m_dialogs.showError(window(),
            u"Не удалось прочитать папку «%1»: не хватило памяти или ресурсов. Сводка не изменилась."_s.arg(
                folder));
    } else if (m_task->wasCancelled() || outcome.summary.cancelled) {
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
        }
        // A folder that could not be listed may be why there is no file.
        constexpr std::size_t shown = 5;
        for (std::size_t i = 0; i < std::min(shown, outcome.summary.unreadable.size()); ++i) {
            const summary::UnreadableFile &file = outcome.summary.unreadable[i];
            text += u"\n%1: %2"_s.arg(QDir::toNativeSeparators(file.path), oneLine(file.message));
        }
        if (outcome.summary.unreadable.size() > shown)
            text += u"\n…"_s;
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
    m_repeats = std::move(outcome.summary.repeats);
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
    if (m_unreadable.empty() && m_repeats.empty()) {
        btnUnreadable->hide();
    } else if (m_repeats.empty()) {
        btnUnreadable->setText(
            u"Не удалось прочитать %1 — список…"_s.arg(unreadableCounts(m_unreadable, u": ")));
        btnUnreadable->show();
    } else if (m_unreadable.empty()) {
        btnUnreadable->setText(u"Повторов: %1 — список…"_s.arg(m_repeats.size()));
        btnUnreadable->show();
    } else {
        btnUnreadable->setText(u"Не удалось прочитать %1, повторов: %2 — список…"_s.arg(
            unreadableCounts(m_unreadable, u": "), QString::number(m_repeats.size())));
        btnUnreadable->show();
    }
    // A screen reader says the name instead of the text: the counts stay in it.
    QString spoken = btnUnreadable->text();
    if (spoken.endsWith(QChar(0x2026)))
        spoken.chop(1);
    btnUnreadable->setAccessibleName(spoken);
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
    if (!person) {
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
    QString note = u"В ячейке — среднее и в скобках число оценок (n); «—» — никто не оценил."_s;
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
    if (!hasSummary() || isBusy() || !preparePictureFolder())
        return;
    const summary::PersonSummary *person = selectedPerson();
    enum Choice { Selected, Everyone, EachOwnFile };
    Choice choice = person ? Selected : Everyone;
    if (person && people().size() > 1) {
        const int answer = m_dialogs.askChoice(window(), u"Сохранение отчёта"_s,
            u"Сохранить отчёт для выбранного человека (%1) или для всех людей сводки (%2): "
            u"одним файлом или каждому отдельный файл?"_s.arg(person->subjectName)
                .arg(people().size()),
            { u"Выбранный человек"_s, u"Все люди"_s, u"Каждому отдельный файл"_s });
        if (answer < 0)
            return;
        choice = static_cast<Choice>(answer);
    }

    QString path;
    if (choice == EachOwnFile) {
        FolderDialogRequest request;
        request.title = u"Папка для отчётов: каждому отдельный файл"_s;
        request.initialFolder = m_setup.pictureFolder;
        path = m_dialogs.chooseFolder(window(), request);
    } else {
        FileDialogRequest request;
        request.title = u"Сохранение отчёта в PDF"_s;
        request.initialFolder = m_setup.pictureFolder;
        const QString folderName = QFileInfo(m_folder).fileName();
        request.fileName = choice == Everyone ? proposedPath(u"Сводка - "_s + folderName, u".pdf"_s)
                                              : proposedPath(person->subjectName, u".pdf"_s);
        request.filter = u"PDF files (*.pdf)"_s;
        request.confirmOverwrite = true;
        path = m_dialogs.chooseFileToSave(window(), request);
    }
    if (path.isEmpty())
        return;

    // What the screen shows is written as it is: nothing is read again.
    auto job = std::make_shared<summary::SummaryJob>();
    summary::FolderSummary shown;
    if (choice == Selected)
        shown.people.push_back(*person);
    else
        shown.people = people();
    job->alreadyRead = std::move(shown);
    job->options = m_options;
    job->afterFailure = summary::AfterFailure::CommitNothingMore;
    report::ReportFiles files;
    if (choice == EachOwnFile)
        files.pdfFolder = path;
    else
        files.pdf = path;
    // A report of thousands of people takes minutes: it counts them and can
    // be cancelled. A cancelled single file is not written; of the folder,
    // the reports already written stay, each a whole file.
    BackgroundTask::Texts texts;
    texts.title = u"Сводка"_s;
    texts.start = u"Запись отчёта…"_s;
    texts.count = u"Записано оцениваемых: %1 из %2"_s;
    texts.growing = texts.count;
    texts.cancelling = u"Работа прерывается…"_s;
    auto outcome = std::make_shared<summary::SummaryJobResult>();
    BackgroundTask *task = m_task;
    task->start(
        texts,
        [task, job, files, outcome] {
            summary::JobCallbacks callbacks;
            callbacks.writing
                = [task](const QString &, qsizetype done, qsizetype total) { task->report(done, total); };
            callbacks.cancel = task->cancelFlag();
            *outcome = report::runReportJob(std::move(*job), files, callbacks);
        },
        [this, task, outcome, path] {
            if (task->failed()) {
                m_dialogs.showError(window(),
                    u"Не удалось записать отчёт %1: не хватило памяти или ресурсов."_s.arg(
                        QDir::toNativeSeparators(path)));
            } else if (!outcome->failures.empty() && !task->wasCancelled()) {
                m_dialogs.showError(window(), outcome->failures.front().message);
            }
            Q_EMIT savingFinished();
        });
}

void SummaryPanel::exportCsv()
{
    if (!hasSummary() || isBusy())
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
    // as it is now. Both or neither, as far as the disk allows.
    auto job = std::make_shared<summary::SummaryJob>();
    job->folders = QStringList { m_folder };
    job->key = m_setup.recordKey;
    job->options = m_options;
    job->files.summaryTable = summaryPath;
    job->files.recordsTable = recordsPath;
    job->afterFailure = summary::AfterFailure::CommitNothingMore;
    job->reader = m_reader;
    const QString folder = m_folder;
    BackgroundTask::Texts texts;
    texts.title = u"Сводка"_s;
    texts.start = u"Запись таблиц…"_s;
    texts.count = u"Записано записей: %1 из %2"_s;
    texts.growing = u"Поиск файлов записей… Записано записей: %1"_s;
    texts.cancelling = u"Работа прерывается…"_s;
    auto outcome = std::make_shared<summary::SummaryJobResult>();
    BackgroundTask *task = m_task;
    task->start(
        texts,
        [task, job, outcome] {
            summary::JobCallbacks callbacks;
            callbacks.cancel = task->cancelFlag();
            callbacks.reading = [task](qsizetype done, qsizetype total, bool allFound) {
                task->report(done, total, allFound);
            };
            *outcome = summary::runSummaryJob(std::move(*job), callbacks);
        },
        [this, task, outcome, folder] {
            const summary::SummaryJobResult &result = *outcome;
            QString error = result.failures.empty() ? QString() : result.failures.front().message;
            const bool cancelled = task->wasCancelled() || result.readingCancelled || result.interrupted;
            const qsizetype records = result.folder.recordsRead;
            const std::size_t peopleRead = result.folder.people.size();
            if (task->failed()) {
                error = u"Не удалось записать таблицы папки %1: не хватило памяти или ресурсов."_s.arg(
                    QDir::toNativeSeparators(folder));
            } else if (!cancelled && error.isEmpty()
                && (records != m_recordsRead || peopleRead != people().size())) {
                error
                    = u"Папка %1 изменилась после того, как сводка была прочитана: таблицы записаны по тому, что в ней есть сейчас (записей %2, людей %3; на экране записей %4, людей %5). Чтобы сводка на экране совпадала с таблицами, прочитайте папку заново."_s
                          .arg(QDir::toNativeSeparators(folder))
                          .arg(records)
                          .arg(peopleRead)
                          .arg(m_recordsRead)
                          .arg(people().size());
            }
            if (!error.isEmpty())
                m_dialogs.showError(window(), error);
            Q_EMIT savingFinished();
        });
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
    if (m_unreadable.empty() && m_repeats.empty())
        return;
    if (m_unreadableDialog) {
        m_unreadableDialog->raise();
        return;
    }
    auto *dialog = new QDialog(window());
    dialog->setObjectName(u"dlgUnreadable"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(
        m_repeats.empty() ? u"Файлы, которые не удалось прочитать"_s : u"Файлы, которые не вошли в сводку"_s);
    dialog->setFont(font());
    auto *layout = new QVBoxLayout(dialog);
    const QString nativeFolder = QDir::toNativeSeparators(m_folder);
    QString captionText;
    if (m_repeats.empty()) {
        captionText = u"Папка %1: не удалось прочитать %2. Они не вошли в сводку."_s.arg(
            nativeFolder, unreadableCounts(m_unreadable, u" — "));
    } else {
        captionText = m_unreadable.empty()
            ? u"Папка %1: повторов — %2."_s.arg(nativeFolder, QString::number(m_repeats.size()))
            : u"Папка %1: не удалось прочитать %2, повторов — %3."_s.arg(
                nativeFolder, unreadableCounts(m_unreadable, u" — "), QString::number(m_repeats.size()));
        captionText += u" Они не вошли в сводку: учтены самая поздняя запись каждого оценивающего по каждой "
                       u"форме и самая поздняя самооценка, остальные — повторы."_s;
    }
    auto *caption = new QLabel(captionText, dialog);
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
    items.reserve(static_cast<qsizetype>(m_unreadable.size() + m_repeats.size()));
    const auto shownPath = [&folder](const QString &path) {
        return QDir::toNativeSeparators(folder.relativeFilePath(QDir::fromNativeSeparators(path)));
    };
    for (const summary::UnreadableFile &file : m_unreadable) {
        auto *item = new QTreeWidgetItem({ shownPath(file.path), oneLine(file.message) });
        item->setToolTip(0, plainToolTip(QDir::toNativeSeparators(file.path)));
        item->setToolTip(1, plainToolTip(file.message));
        items.append(item);
    }
    for (const summary::RepeatedRecord &repeat : m_repeats) {
        auto *item = new QTreeWidgetItem({ u"повтор: %1"_s.arg(shownPath(repeat.path)),
            u"учтена запись %1"_s.arg(shownPath(repeat.countedPath)) });
        item->setToolTip(0, plainToolTip(repeat.path));
        item->setToolTip(1, plainToolTip(repeat.countedPath));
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
