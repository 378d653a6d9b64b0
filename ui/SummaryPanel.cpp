/*
 * Shows the summary of a folder of rating records and starts the work around it: reading,
 * comparing with an earlier round, checking a plan, and writing PDF, CSV and Excel files. Long
 * work goes through the single BackgroundTask, and a second piece is refused while one runs. Its
 * work function fills a shared outcome, and its completion function brings the result to the
 * screen or reports why there is none. takeSummary replaces the folder, options, people and
 * assessors together, so the tables, the person's pages, the plan and the comparison describe the
 * same reading.
 */
#include "ui/SummaryPanel.h"

#include "ui/BackgroundTask.h"
#include "ui/Look.h"
#include "ui/PeopleModel.h"
#include "ui/PersonView.h"
#include "ui/PlainText.h"
#include "ui/PlanView.h"
#include "ui/TeamView.h"
#include "ui/UnreadableFilesDialog.h"

#include "chart/RadarChart.h"
#include "records/RecordFile.h"
#include "report/Report.h"
#include "report/ReportJob.h"
#include "session/SafeFileName.h"
#include "summary/SummaryJob.h"
#include "summary/Workbook.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace korvel::ui {

namespace {

// Inclusive: at a width of 1200 the two sides stand next to each other, at 1199 the people go
// above the person.
constexpr int SideBySideWidth = 1200;

} // namespace

// buildPanel() must come before the first resize event, since resizeEvent() goes straight to
// m_splitter. The dialogs are held by reference and have to outlive the panel.
SummaryPanel::SummaryPanel(UserDialogs &dialogs, QWidget *parent)
    : QFrame(parent)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("paSummary"));
    setAutoFillBackground(true);
    m_task = new BackgroundTask(m_dialogs, this, this);
    buildPanel();
    if (parent) {
        // A full panel, like the rating screen: it follows the client area.
        parent->installEventFilter(this);
        // The filter reports later resizes of the parent only, so the size it has now is taken
        // here.
        setGeometry(parent->rect());
    }
    // A child widget not hidden explicitly would appear together with its parent; the panel waits
    // until it is asked for.
    hide();
}

// The task goes first: its work ends before anything it reports to.
SummaryPanel::~SummaryPanel()
{
    // QObject deletes its children after this class's members are gone, while the completion
    // functions still use those members, the model and the dialogs. Deleting the task explicitly
    // keeps that order right.
    delete m_task;
}

// True for readings, comparisons and exports alike, as they share one task. m_reading is set for
// the first two only.
bool SummaryPanel::isBusy() const
{
    return m_task->isRunning();
}

// The options given here apply from the next readFolder(). The summary on the screen keeps
// m_options, the ones it was read with, while the folders and the record key are looked up in
// m_setup when an action starts.
void SummaryPanel::setSetup(const Setup &setup)
{
    m_setup = setup;
}

// The reader set here is used by readFolder(), compareWith() and, through folderJob(), the
// exports. With an empty one, the first two fall back to defaultFolderReader().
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
    // The key and the options are captured by value and the panel not at all, so the reader can
    // run in the background task and is not affected by a later setSetup().
    return [key = m_setup.recordKey, options](
               const QStringList &folders, const summary::ReadCallbacks &callbacks) {
        return summary::summarizeFolders(folders, key, options, callbacks);
    };
}

// The people live in the table model. Pointers to single persons, such as the one from
// selectedPerson(), hold only until takeSummary() gives the model a new list.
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

// Also reached when the parent changes size: eventFilter() sets the panel's geometry, and the
// resize event that follows rearranges the splitter.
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
    // Once arranged, the sizes are set again only when the orientation changes, so a splitter the
    // user has dragged is not reset by each small resize. m_arranged forces the first pass, when
    // the orientation may already be the wanted one but no sizes have been given.
    if (m_splitter->orientation() == wanted && m_arranged)
        return;
    m_arranged = true;
    m_splitter->setOrientation(wanted);
    // Side by side the chart keeps its own size where the screen allows.
    constexpr int chartRoom = chart::ChartWidth + 60;
    // The two widths add up to width(). The chart gets chartRoom as long as 560 pixels remain for
    // the people; below that the people keep 560 and the chart takes the rest, 640 at the
    // narrowest width of 1200.
    if (wanted == Qt::Horizontal)
        m_splitter->setSizes({ std::max(560, width() - chartRoom), std::min(chartRoom, width() - 560) });
    else
        m_splitter->setSizes({ 190, std::max(height() - 250, 400) });
}

// The parent is only watched. The event is passed on to the base class and not swallowed here, so
// the parent still handles its own resize.
bool SummaryPanel::eventFilter(QObject *watched, QEvent *event)
{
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
    auto *title = new QLabel(QStringLiteral("Сводка по кругу оценивающих"), this);
    title->setObjectName(QStringLiteral("laSummaryTitle"));
    title->setFont(designFont(Serif, 17));
    setTextColour(title, Maroon);
    bar->addWidget(title);
    bar->addStretch(1);

    btnSaveReport = new QPushButton(QStringLiteral("Сохранить отчёт"), this);
    btnSaveReport->setObjectName(QStringLiteral("btnSaveReport"));
    btnSaveReport->setAccessibleName(QStringLiteral("Сохранить отчёт в PDF"));
    btnSaveReport->setAutoDefault(false);
    connect(btnSaveReport, &QPushButton::clicked, this, &SummaryPanel::saveReport);
    bar->addWidget(btnSaveReport);

    btnExportCsv = new QPushButton(QStringLiteral("Экспорт CSV"), this);
    btnExportCsv->setObjectName(QStringLiteral("btnExportCsv"));
    btnExportCsv->setAccessibleName(QStringLiteral("Экспорт таблиц в CSV"));
    btnExportCsv->setAutoDefault(false);
    connect(btnExportCsv, &QPushButton::clicked, this, &SummaryPanel::exportCsv);
    bar->addWidget(btnExportCsv);

    btnExportExcel = new QPushButton(QStringLiteral("Экспорт Excel"), this);
    btnExportExcel->setObjectName(QStringLiteral("btnExportExcel"));
    btnExportExcel->setAccessibleName(QStringLiteral("Экспорт книги Excel"));
    btnExportExcel->setAutoDefault(false);
    connect(btnExportExcel, &QPushButton::clicked, this, &SummaryPanel::exportExcel);
    bar->addWidget(btnExportExcel);

    btnPlan = new QPushButton(QStringLiteral("План…"), this);
    btnPlan->setObjectName(QStringLiteral("btnPlan"));
    btnPlan->setAccessibleName(QStringLiteral("Загрузить план оценки и показать, чьих записей ещё нет"));
    btnPlan->setAutoDefault(false);
    connect(btnPlan, &QPushButton::clicked, this, &SummaryPanel::choosePlan);
    bar->addWidget(btnPlan);
    btnCompare = new QPushButton(QStringLiteral("Сравнить с прошлой оценкой…"), this);
    btnCompare->setObjectName(QStringLiteral("btnCompare"));
    btnCompare->setAccessibleName(QStringLiteral("Сравнить с прошлой оценкой: выбрать папку её записей"));
    btnCompare->setAutoDefault(false);
    connect(btnCompare, &QPushButton::clicked, this, &SummaryPanel::chooseAndCompare);
    bar->addWidget(btnCompare);
    layout->addLayout(bar);
    laCompared = plainLabel(QStringLiteral("laCompared"), this);
    laCompared->setWordWrap(true);
    // Hidden until showComparison() has a comparison to describe.
    laCompared->hide();
    layout->addWidget(laCompared);

    auto *sourceRow = new QHBoxLayout;
    sourceRow->setSpacing(10);
    laSource = plainLabel(QStringLiteral("laSource"), this);
    // A long folder path gives way to the line of unread files; the tool tip
    // keeps it whole.
    laSource->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    laSource->setMinimumWidth(120);
    sourceRow->addWidget(laSource, 1);

    // Has no text yet: takeSummary() writes the counts of unreadable files and repeats into it and
    // shows it when there is at least one of them.
    btnUnreadable = new QPushButton(this);
    btnUnreadable->setObjectName(QStringLiteral("btnUnreadable"));
    btnUnreadable->setFlat(true);
    btnUnreadable->setCursor(Qt::PointingHandCursor);
    btnUnreadable->setAccessibleDescription(QStringLiteral("Список файлов, которые не удалось прочитать"));
    setTextColour(btnUnreadable, Maroon, QPalette::ButtonText);
    QFont underlined = btnUnreadable->font();
    underlined.setUnderline(true);
    btnUnreadable->setFont(underlined);
    btnUnreadable->hide();
    connect(btnUnreadable, &QPushButton::clicked, this, &SummaryPanel::showUnreadableFiles);
    sourceRow->addWidget(btnUnreadable);
    layout->addLayout(sourceRow);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("summarySplitter"));
    m_splitter->setChildrenCollapsible(false);
    // The people must be added first: index 0 in setCollapsible(), setStretchFactor() and the
    // sizes of arrangeSides() means their side, index 1 the person's.
    m_splitter->addWidget(buildPeopleSide());
    m_personView = new PersonView(this);
    m_splitter->addWidget(m_personView);
    // The team and the plan are the whole summary's, shown beside the person's pages.
    QTabWidget *tabs = m_personView->tabsPerson;
    teamView = new TeamView(tabs);
    teamView->setObjectName(QStringLiteral("teamView"));
    // A person chosen in the team view goes through openPerson(), which selects the row in the
    // people table, so that table stays the one place where the current person is decided.
    connect(teamView, &TeamView::personChosen, this, &SummaryPanel::openPerson);
    tabs->addTab(teamView, QStringLiteral("Коллектив"));
    planView = new PlanView(tabs);
    planView->setObjectName(QStringLiteral("planView"));
    tabs->addTab(planView, QStringLiteral("План"));
    m_splitter->setStretchFactor(0, 0);
    // With factors 0 and 1, extra width or height goes to the person's side and the people keep
    // their size.
    m_splitter->setStretchFactor(1, 1);
    // Dragged away, the people give the chart the whole height.
    m_splitter->setCollapsible(0, true);
    layout->addWidget(m_splitter, 1);
    // The window may not have its final size yet; this gives the splitter a first arrangement,
    // which resizeEvent() corrects later.
    arrangeSides();
    // Comes last because it touches the five buttons and the person view made above. With no
    // summary read yet it leaves the buttons disabled.
    showPerson(nullptr);
}

QWidget *SummaryPanel::buildPeopleSide()
{
    auto *side = new QWidget(this);
    auto *layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    edFilter = new QLineEdit(side);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setPlaceholderText(QStringLiteral("Фильтр: фамилия или должность"));
    edFilter->setAccessibleName(QStringLiteral("Фильтр людей по фамилии или должности"));
    edFilter->setClearButtonEnabled(true);
    layout->addWidget(edFilter);

    m_peopleModel = new PeopleModel(this);
    m_peopleProxy = new QSortFilterProxyModel(this);
    // Rows in the table are rows of this proxy, sorted and filtered, and not positions in
    // people(). PeopleModel::PersonRole translates from one to the other; currentPersonChanged()
    // and openPerson() depend on it.
    m_peopleProxy->setSourceModel(m_peopleModel);
    m_peopleProxy->setSortRole(PeopleModel::SortRole);
    m_peopleProxy->setSortLocaleAware(true);
    m_peopleProxy->setFilterRole(PeopleModel::SearchRole);
    // Only the cell in the name column is tested, by its SearchRole text, so the filter does not
    // run over the figures of the other columns.
    m_peopleProxy->setFilterKeyColumn(PeopleModel::NameColumn);
    m_peopleProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);

    tvPeople = new QTableView(side);
    tvPeople->setObjectName(QStringLiteral("tvPeople"));
    tvPeople->setAccessibleName(QStringLiteral("Люди сводки"));
    tvPeople->setModel(m_peopleProxy);
    setUpPeopleTable(tvPeople);
    tvPeople->sortByColumn(PeopleModel::NameColumn, Qt::AscendingOrder);
    tvPeople->setAlternatingRowColors(true);
    QHeaderView *header = tvPeople->horizontalHeader();
    header->setStretchLastSection(false);
    // The bounds are inclusive: the columns from the first group to the total take the width of
    // their contents, and the job column absorbs what is left.
    for (int column = PeopleModel::FirstGroupColumn; column <= PeopleModel::TotalColumn; ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(PeopleModel::JobColumn, QHeaderView::Stretch);
    header->resizeSection(PeopleModel::NameColumn, 200);
    layout->addWidget(tvPeople, 1);

    laPeopleNote = plainLabel(QStringLiteral("laPeopleNote"), side);
    laPeopleNote->setWordWrap(true);
    setTextColour(laPeopleNote, Navy);
    layout->addWidget(laPeopleNote);

    connect(edFilter, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The text is matched literally, so a dot or a bracket typed into the field has no special
        // meaning.
        m_peopleProxy->setFilterFixedString(text);
        teamView->setFilterText(text);
        // The person shown stays while the filter keeps them; otherwise the
        // first one left is shown.
        const QModelIndex current = tvPeople->selectionModel()->currentIndex();
        // The row is looked up after the filter has been applied, since the same person may now
        // stand in another row. Selecting it again also scrolls it into view. If the filter leaves
        // nobody, selectRow(0) finds no such row and clears the person shown.
        selectRow(current.isValid() ? current.row() : 0);
    });
    // setModel() gives the view a new selection model, so this connection has to be made after it;
    // made earlier, it would belong to an object the table no longer uses.
    connect(tvPeople->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        &SummaryPanel::currentPersonChanged);
    return side;
}

// --- reading ----------------------------------------------------------------

void SummaryPanel::chooseAndReadFolder()
{
    // Checked before the dialog, so that no folder is asked for in vain, and again in readFolder()
    // after the dialog has closed.
    if (isBusy())
        return;
    FolderDialogRequest request;
    request.title = QStringLiteral("Папка с записями для сводки");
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
    // The folder and options of a running reading are kept apart from m_folder and m_options. If
    // it fails, is cancelled or finds nobody, the summary on the screen still has the values it
    // was made with.
    m_folderBeingRead = folder;
    m_optionsBeingRead = m_setup.options;
    // A copy of the reader goes into the task, so a setFolderReader() call during the reading
    // takes effect with the next one.
    const FolderReader reader = m_reader ? m_reader : defaultFolderReader(m_optionsBeingRead);

    BackgroundTask::Texts texts;
    texts.title = QStringLiteral("Сводка");
    texts.start = QStringLiteral("Поиск файлов записей…");
    texts.count = QStringLiteral("Прочитано файлов: %1 из %2");
    // Until the walk is over the files found so far are no total at all.
    texts.growing = QStringLiteral("Поиск файлов записей… Прочитано файлов: %1");
    texts.cancelling = QStringLiteral("Чтение прерывается…");
    // Shared by the work function, which fills both objects, and the completion function, which
    // empties them. They belong to neither the panel nor this call, which returns while the
    // reading goes on.
    auto outcome = std::make_shared<summary::FolderSummary>();
    auto assessors = std::make_shared<summary::AssessorTally>();
    BackgroundTask *task = m_task;
    // Set for readings but not for exports. readingDone() clears it, as comparisonDone() does for
    // a comparison.
    m_reading = true;
    task->start(
        texts,
        [task, reader, folder, outcome, assessors] {
            summary::ReadCallbacks callbacks;
            callbacks.progress = [task](qsizetype done, qsizetype total, bool allFound) {
                task->report(done, total, allFound);
            };
            callbacks.cancel = task->cancelFlag();
            // A plan may be loaded once the folder is read: its assessors are kept.
            callbacks.record = [assessors](const summary::RecordRow &row) { assessors->add(row.record); };
            *outcome = reader(QStringList { folder }, callbacks);
        },
        [this, outcome, assessors] {
            // The tally has to be in place before readingDone(), because takeSummary() picks it up
            // from this member. If the reading brings no summary, m_assessors stays untouched and
            // the plan goes on being counted against the old one.
            m_assessorsBeingRead = std::move(*assessors);
            readingDone(std::move(*outcome));
        });
}

void SummaryPanel::readingDone(summary::FolderSummary outcome)
{
    // Cleared before any message or signal below, so whoever reacts to them finds the reading
    // over.
    m_reading = false;
    const QString folder = QDir::toNativeSeparators(m_folderBeingRead);
    // The order of the cases matters. After a failure or a cancellation the outcome may be empty
    // or half filled, and without these two tests first it would be reported as a folder without
    // records or shown as a complete summary.
    if (m_task->failed()) {
        m_dialogs.showError(window(),
            QStringLiteral(
                "Не удалось прочитать папку «%1»: не хватило памяти или ресурсов. Сводка не изменилась.")
                .arg(folder));
    } else if (m_task->wasCancelled() || outcome.cancelled) {
        // The user stopped it: the screen stays as it was.
    } else if (outcome.people.empty()) {
        QString text;
        // Two different answers: no record files were found at all, or files were found and none
        // of them gave a person.
        if (outcome.filesFound == 0) {
            text = QStringLiteral("В папке «%1» и в её вложенных папках нет файлов записей (*.cry).")
                       .arg(folder);
        } else {
            text = QStringLiteral("В папке «%1» нет ни одной записи, которую удалось бы прочитать: файлов "
                                  "найдено %2, прочитать не удалось ни одного.")
                       .arg(folder)
                       .arg(outcome.filesFound);
        }
        // A folder that could not be listed may be why there is no file.
        constexpr std::size_t shown = 5;
        // At most five reasons are listed, with an ellipsis when there are more: seven unreadable
        // files give five lines and "…", exactly five give five lines and no ellipsis.
        for (std::size_t i = 0; i < std::min(shown, outcome.unreadable.size()); ++i) {
            const summary::UnreadableFile &file = outcome.unreadable[i];
            text
                += QStringLiteral("\n%1: %2").arg(QDir::toNativeSeparators(file.path), oneLine(file.message));
        }
        if (outcome.unreadable.size() > shown)
            text += QStringLiteral("\n…");
        m_dialogs.showError(window(), text + QStringLiteral("\nСводка не изменилась."));
    } else {
        takeSummary(m_folderBeingRead, std::move(outcome), m_optionsBeingRead);
        // summaryShown is emitted only for a new summary, and before readingFinished, which
        // follows in every case, including failure and cancellation.
        Q_EMIT summaryShown();
    }
    Q_EMIT readingFinished();
}

void SummaryPanel::takeSummary(
    const QString &folder, summary::FolderSummary outcome, const summary::SummaryOptions &options)
{
    // The options go in with the folder because what follows reads them: showPlanProgress() and
    // showPerson() use m_options, and a later comparison or export must apply the same rules as
    // this summary.
    m_folder = folder;
    m_options = options;
    m_unreadable = std::move(outcome.unreadable);
    m_repeats = std::move(outcome.repeats);
    m_recordsRead = outcome.recordsRead;
    m_filesFound = outcome.filesFound;
    const qsizetype recordsRead = outcome.recordsRead;
    // Counted before the list is moved into the model below; afterwards outcome.people can no
    // longer be relied on.
    const std::size_t peopleCount = outcome.people.size();

    {
        // With its signals blocked, clearing the field does not run the filter handler, which
        // would select and show somebody from the old list in the middle of the change. The
        // proxy's filter therefore has to be cleared by hand.
        const QSignalBlocker blocker(edFilter);
        edFilter->clear();
        m_peopleProxy->setFilterFixedString({});
    }
    // The old index means nothing in the new list. Were it kept, say 0, and the first row of the
    // new table also stood for index 0, currentPersonChanged() would see no change and the new
    // person would not be shown.
    m_selected = -1;
    m_peopleModel->setPeople(std::move(outcome.people), options.minimumRaters);
    teamView->setPeople(people());
    // Must precede showPlanProgress(): a plan loaded earlier survives the new reading and is
    // counted again, now against the new assessors.
    m_assessors = std::move(m_assessorsBeingRead);
    showPlanProgress();
    // Another round read: the comparison was with the one before it.
    m_changes.reset();
    m_earlierFolder.clear();
    // Takes the change figures out of the people table, hides the comparison line and, through
    // showPerson(), refreshes the buttons. Nobody is selected at this point; selectRow(0) at the
    // end changes that.
    showComparison();

    const QString nativeFolder = QDir::toNativeSeparators(folder);
    laSource->setText(QStringLiteral("Папка: %1 — файлов: %2, записей прочитано: %3, людей: %4")
                          .arg(nativeFolder)
                          .arg(m_filesFound)
                          .arg(recordsRead)
                          .arg(peopleCount));
    laSource->setToolTip(plainToolTip(nativeFolder));
    // Four cases: nothing to list, only unreadable files, only repeats, or both. The button opens
    // the same dialog in the last three.
    if (m_unreadable.empty() && m_repeats.empty()) {
        btnUnreadable->hide();
    } else if (m_repeats.empty()) {
        btnUnreadable->setText(
            QStringLiteral("Не удалось прочитать %1 — список…").arg(unreadableCounts(m_unreadable, u": ")));
        btnUnreadable->show();
    } else if (m_unreadable.empty()) {
        btnUnreadable->setText(QStringLiteral("Повторов: %1 — список…").arg(m_repeats.size()));
        btnUnreadable->show();
    } else {
        btnUnreadable->setText(
            QStringLiteral("Не удалось прочитать %1, повторов: %2 — список…")
                .arg(unreadableCounts(m_unreadable, u": "), QString::number(m_repeats.size())));
        btnUnreadable->show();
    }
    // A screen reader says the name instead of the text: the counts stay in it.
    QString spoken = btnUnreadable->text();
    // Only the closing ellipsis is removed: "Повторов: 3 — список…" is spoken as "Повторов: 3 —
    // список".
    if (spoken.endsWith(QChar(0x2026)))
        spoken.chop(1);
    btnUnreadable->setAccessibleName(spoken);
    laPeopleNote->setText(
        QStringLiteral("(n) — группа скрыта: меньше %1 оценивающих").arg(options.minimumRaters));
    laPeopleNote->setToolTip(
        QStringLiteral("Группа подчиненных, коллег или клиентов, в которой меньше %1 оценивающих, не "
                       "показана, и её оценки не входят ни в одну цифру сводки.")
            .arg(options.minimumRaters));
    // Row 0 of the sorted table, which need not be people()[0].
    selectRow(0);
}

// --- the selected person ------------------------------------------------------

const summary::PersonSummary *SummaryPanel::selectedPerson() const
{
    // m_selected is an index into people(), with -1 for nobody. The upper bound is tested as well,
    // so an index beyond the end of the list gives a null pointer and not a read past it.
    if (m_selected < 0 || m_selected >= static_cast<int>(people().size()))
        return nullptr;
    return &people()[static_cast<std::size_t>(m_selected)];
}

// Takes a row of the proxy. A row outside the table, such as 0 when the filter leaves nobody,
// clears the selection and with it the person shown.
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
    // currentRowChanged is not emitted when the current row stays the same, for example when
    // takeSummary() has reset m_selected. The direct call covers that; if the signal has already
    // done the work, the call finds the same person and returns.
    currentPersonChanged();
}

void SummaryPanel::currentPersonChanged()
{
    const QModelIndex current = tvPeople->selectionModel()->currentIndex();
    const int person = current.isValid() ? current.data(PeopleModel::PersonRole).toInt() : -1;
    // Sorting and filtering can move the current person to another row. Comparing the person's
    // index and not the row avoids rebuilding the pages for somebody already shown.
    if (person == m_selected)
        return;
    m_selected = person;
    showPerson(selectedPerson());
}

void SummaryPanel::openPerson(int person)
{
    // Searches the rows the filter lets through. A person who is filtered out is not found, and
    // then nothing changes: neither the filter, nor the selection, nor the tab.
    for (int row = 0; row < m_peopleProxy->rowCount(); ++row) {
        if (m_peopleProxy->index(row, PeopleModel::NameColumn).data(PeopleModel::PersonRole).toInt()
            == person) {
            selectRow(row);
            m_personView->tabsPerson->setCurrentIndex(0);
            return;
        }
    }
}

void SummaryPanel::choosePlan()
{
    if (!hasSummary() || isReading())
        return;
    FileDialogRequest request;
    request.title = QStringLiteral("План оценки");
    // The first time the dialog opens in the picture folder, afterwards in the folder of the plan
    // loaded last.
    request.initialFolder = m_planPath.isEmpty() ? m_setup.pictureFolder : QFileInfo(m_planPath).path();
    request.filter = QStringLiteral("CSV files (*.csv);;All files (*)");
    const QString path = m_dialogs.chooseFileToOpen(window(), request);
    if (!path.isEmpty())
        loadPlan(path);
}

void SummaryPanel::loadPlan(const QString &path)
{
    summary::Plan plan;
    QString error;
    // A file that cannot be read leaves the earlier plan, its path and the plan tab as they were.
    if (!summary::readPlanFile(path, &plan, &error)) {
        m_dialogs.showError(window(), error);
        return;
    }
    if (!plan.problems.empty()) {
        QStringList lines;
        // At most ten problems are spelled out, while the message gives the full number: with
        // twelve it says 12, lists ten and ends with an ellipsis. The plan is still taken over
        // below with the lines that were understood.
        constexpr std::size_t shown = 10;
        for (std::size_t i = 0; i < std::min(shown, plan.problems.size()); ++i)
            lines << summary::planProblemText(plan.problems[i]);
        if (plan.problems.size() > shown)
            lines << QStringLiteral("…");
        m_dialogs.showError(window(),
            QStringLiteral("В плане %1 не поняты строки (%2), они не учтены; остальные показаны:\n%3")
                .arg(QDir::toNativeSeparators(path))
                .arg(plan.problems.size())
                .arg(lines.join(u'\n')));
    }
    m_plan = std::move(plan);
    m_planPath = path;
    showPlanProgress();
    m_personView->tabsPerson->setCurrentWidget(planView);
}

void SummaryPanel::showPlanProgress()
{
    // Called from both places where one side of the count changes: loadPlan() with a new plan,
    // takeSummary() with new assessors. Until a plan is loaded there is nothing to show.
    if (m_plan)
        planView->showProgress(m_planPath, *m_plan, m_assessors, m_options.minimumRaters);
}

void SummaryPanel::showPerson(const summary::PersonSummary *person)
{
    // The buttons depend on there being a summary, not on the person: when the filter leaves
    // nobody selected, the whole summary can still be saved, exported or compared.
    btnSaveReport->setEnabled(hasSummary());
    btnExportCsv->setEnabled(hasSummary());
    btnExportExcel->setEnabled(hasSummary());
    btnPlan->setEnabled(hasSummary());
    btnCompare->setEnabled(hasSummary());
    // The view is given plain pointers. After each change of m_changes, showComparison() leads
    // back here, so the view gets the current comparison, or null when there is none.
    m_personView->setPerson(person, m_options, hasSummary(), m_changes.get());
}

// --- saving -----------------------------------------------------------------

QString SummaryPanel::proposedPath(const QString &base, const QString &extension) const
{
    // A name of nothing but spaces becomes "Без имени". The name is cut to length before the
    // extension is added, so a long name cannot lose its ".pdf"; safeFileName() runs on the part
    // that was kept.
    QString name = base.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Без имени");
    name = session::safeFileName(name.left(records::MaxFileNameBaseLength));
    return QDir(m_setup.pictureFolder).filePath(name + extension);
}

// Shows the error itself, so a caller only has to return on false. With no preparation function in
// the setup there is nothing to do, and the answer is true.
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
    // The order must match the buttons passed to askChoice(), whose answer is cast straight to
    // this type: 0 is the selected person, 1 everyone, 2 a file for each.
    enum Choice { Selected, Everyone, EachOwnFile };
    // With nobody selected the report is for everyone and no question is asked. With a single
    // person in the summary and that person selected, there is no question either.
    Choice choice = person ? Selected : Everyone;
    if (person && people().size() > 1) {
        const int answer = m_dialogs.askChoice(window(), QStringLiteral("Сохранение отчёта"),
            QStringLiteral("Сохранить отчёт для выбранного человека (%1) или для всех людей сводки (%2): "
                           "одним файлом или каждому отдельный файл?")
                .arg(person->subjectName)
                .arg(people().size()),
            { QStringLiteral("Выбранный человек"), QStringLiteral("Все люди"),
                QStringLiteral("Каждому отдельный файл") });
        // A negative answer means that no button was chosen, and nothing is written.
        if (answer < 0)
            return;
        choice = static_cast<Choice>(answer);
    }

    // Holds a folder when each person gets a file of their own, otherwise the path of the single
    // PDF. The same distinction decides below between files.pdfFolder and files.pdf.
    QString path;
    if (choice == EachOwnFile) {
        FolderDialogRequest request;
        request.title = QStringLiteral("Папка для отчётов: каждому отдельный файл");
        request.initialFolder = m_setup.pictureFolder;
        path = m_dialogs.chooseFolder(window(), request);
    } else {
        FileDialogRequest request;
        request.title = QStringLiteral("Сохранение отчёта в PDF");
        request.initialFolder = m_setup.pictureFolder;
        const QString folderName = QFileInfo(m_folder).fileName();
        request.fileName = choice == Everyone
            ? proposedPath(QStringLiteral("Сводка - ") + folderName, QStringLiteral(".pdf"))
            : proposedPath(person->subjectName, QStringLiteral(".pdf"));
        request.filter = QStringLiteral("PDF files (*.pdf)");
        request.confirmOverwrite = true;
        path = m_dialogs.chooseFileToSave(window(), request);
    }
    if (path.isEmpty())
        return;

    // What the screen shows is written as it is: nothing is read again.
    auto job = std::make_shared<summary::SummaryJob>();
    // The people are copied, so the job does not read from the model while the window goes on
    // using it.
    summary::FolderSummary shown;
    if (choice == Selected)
        shown.people.push_back(*person);
    else
        shown.people = people();
    job->alreadyRead = std::move(shown);
    job->options = m_options;
    job->afterFailure = summary::AfterFailure::CommitNothingMore;
    // Kept alive beside the job: the report reads it while it is written.
    const std::shared_ptr<const summary::RoundComparison> changes = m_changes;
    report::ReportFiles files;
    if (choice == EachOwnFile)
        files.pdfFolder = path;
    else
        files.pdf = path;
    // A plain pointer, null when no comparison is shown. The work function captures the shared
    // pointer "changes" without using it otherwise, and that capture is what keeps the comparison
    // alive.
    files.comparison = changes.get();
    // A report of thousands of people takes minutes: it counts them and can
    // be cancelled. A cancelled single file is not written; of the folder,
    // the reports already written stay, each a whole file.
    BackgroundTask::Texts texts;
    texts.title = QStringLiteral("Сводка");
    texts.start = QStringLiteral("Запись отчёта…");
    texts.count = QStringLiteral("Записано оцениваемых: %1 из %2");
    // The number of people is known from the start, so there is no stage with a growing total and
    // the two texts are the same.
    texts.growing = texts.count;
    texts.cancelling = QStringLiteral("Работа прерывается…");
    auto outcome = std::make_shared<summary::SummaryJobResult>();
    BackgroundTask *task = m_task;
    task->start(
        texts,
        [task, job, files, outcome, changes] {
            summary::JobCallbacks callbacks;
            callbacks.writing
                = [task](const QString &, qsizetype done, qsizetype total) { task->report(done, total); };
            callbacks.cancel = task->cancelFlag();
            *outcome = report::runReportJob(std::move(*job), files, callbacks);
        },
        [this, task, outcome, path] {
            // A failed task comes first, because its outcome may not have been filled. Failures of
            // a cancelled report are not shown, and of several failures the first is reported.
            if (task->failed()) {
                m_dialogs.showError(window(),
                    QStringLiteral("Не удалось записать отчёт %1: не хватило памяти или ресурсов.")
                        .arg(QDir::toNativeSeparators(path)));
            } else if (!outcome->failures.empty() && !task->wasCancelled()) {
                m_dialogs.showError(window(), outcome->failures.front().message);
            }
            // Emitted at every end of a started task, including failure and cancellation, but not
            // when the user leaves one of the dialogs above and no task starts.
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
    // One request serves up to three dialogs. The folder, filter and overwrite question are
    // common; the title and the proposed name are set anew for each. Leaving any of the dialogs
    // gives up the whole export, before anything has been written.
    request.initialFolder = m_setup.pictureFolder;
    request.filter = QStringLiteral("CSV files (*.csv)");
    request.confirmOverwrite = true;

    request.title = QStringLiteral("Экспорт CSV: таблица записей");
    request.fileName = proposedPath(folderName + QStringLiteral(" - записи"), QStringLiteral(".csv"));
    const QString recordsPath = m_dialogs.chooseFileToSave(window(), request);
    if (recordsPath.isEmpty())
        return;
    request.title = QStringLiteral("Экспорт CSV: сводная таблица");
    request.fileName = proposedPath(folderName + QStringLiteral(" - сводка"), QStringLiteral(".csv"));
    const QString summaryPath = m_dialogs.chooseFileToSave(window(), request);
    if (summaryPath.isEmpty())
        return;
    // Absolute paths are compared, so a relative and a full spelling of one file count as the
    // same. Written to one file, the second table would take the place of the first.
    if (QFileInfo(recordsPath).absoluteFilePath() == QFileInfo(summaryPath).absoluteFilePath()) {
        m_dialogs.showError(window(),
            QStringLiteral("Таблица записей и сводная таблица не могут быть записаны в один файл: %1")
                .arg(QDir::toNativeSeparators(summaryPath)));
        return;
    }
    // With a comparison on the screen, its table goes with the other two.
    QString changesPath;
    // A copy of the shared pointer, so the table is made from the comparison that was on the
    // screen when the export began.
    const std::shared_ptr<const summary::RoundComparison> changes = m_changes;
    std::shared_ptr<const std::vector<summary::PersonSummary>> comparedPeople;
    if (changes) {
        request.title = QStringLiteral("Экспорт CSV: изменения с прошлой оценки");
        request.fileName = proposedPath(folderName + QStringLiteral(" - изменения"), QStringLiteral(".csv"));
        changesPath = m_dialogs.chooseFileToSave(window(), request);
        if (changesPath.isEmpty())
            return;
        const QString changesFile = QFileInfo(changesPath).absoluteFilePath();
        if (changesFile == QFileInfo(recordsPath).absoluteFilePath()
            || changesFile == QFileInfo(summaryPath).absoluteFilePath()) {
            m_dialogs.showError(window(),
                QStringLiteral("Таблица изменений не может быть записана в один файл с другой таблицей: %1")
                    .arg(QDir::toNativeSeparators(changesPath)));
            return;
        }
        // A copy of the people as they are shown now. The job reads the folder again and may find
        // others, while the comparison belongs to this list.
        comparedPeople = std::make_shared<const std::vector<summary::PersonSummary>>(people());
    }

    // The records are read once more and written as they come, so that the
    // window never holds the whole folder; both tables then show the folder
    // as it is now. Both or neither, as far as the disk allows.
    auto job = folderJob();
    job->files.summaryTable = summaryPath;
    job->files.recordsTable = recordsPath;
    // As the screen shows it: the people the comparison was made with.
    if (changes)
        job->moreOutputs.push_back(
            summary::changesTableOutput(changesPath, changes.get(), comparedPeople.get()));
    BackgroundTask::Texts texts;
    texts.title = QStringLiteral("Сводка");
    texts.start = QStringLiteral("Запись таблиц…");
    texts.count = QStringLiteral("Записано записей: %1 из %2");
    texts.growing = QStringLiteral("Поиск файлов записей… Записано записей: %1");
    texts.cancelling = QStringLiteral("Работа прерывается…");
    // Both messages are prepared here because runExport() is shared with the Excel export and
    // knows neither the wording nor the target.
    ExportTexts said;
    said.failed = QStringLiteral("Не удалось записать таблицы папки %1: не хватило памяти или ресурсов.")
                      .arg(QDir::toNativeSeparators(m_folder));
    // The places are filled by runExport() in this order: folder, records and people found now,
    // records and people on the screen. Another text given to it must keep that order.
    said.changed
        = QStringLiteral("Папка %1 изменилась после того, как сводка была прочитана: таблицы записаны по "
                         "тому, что в ней есть сейчас (записей %2, людей %3; на экране записей %4, людей "
                         "%5). Чтобы сводка на экране совпадала с таблицами, прочитайте папку заново.");
    // The comparison and the people it was made with stay until the job ends.
    const auto kept
        = std::make_shared<std::pair<decltype(changes), decltype(comparedPeople)>>(changes, comparedPeople);
    // The outputs hold plain pointers to the comparison and the people. The pair behind "kept"
    // owns both, and a shared_ptr to const void still destroys it as the pair it is.
    runExport(job, texts, said, kept);
}

std::shared_ptr<summary::SummaryJob> SummaryPanel::folderJob() const
{
    auto job = std::make_shared<summary::SummaryJob>();
    job->folders = QStringList { m_folder };
    job->key = m_setup.recordKey;
    // The options of the summary shown and not those of m_setup, so a setting changed after the
    // reading does not make the files follow other rules than the screen.
    job->options = m_options;
    job->afterFailure = summary::AfterFailure::CommitNothingMore;
    job->reader = m_reader;
    return job;
}

// The job on the background task; what it keeps alive lives until the job ends.
void SummaryPanel::runExport(std::shared_ptr<summary::SummaryJob> job, const BackgroundTask::Texts &texts,
    const ExportTexts &said, std::shared_ptr<const void> keep)
{
    // The job's own folder, copied now so that the message at the end names the folder that was
    // read, whatever m_folder holds by then.
    const QString folder = m_folder;
    auto outcome = std::make_shared<summary::SummaryJobResult>();
    BackgroundTask *task = m_task;
    task->start(
        texts,
        [task, job, outcome, keep] {
            summary::JobCallbacks callbacks;
            callbacks.cancel = task->cancelFlag();
            callbacks.reading = [task](qsizetype done, qsizetype total, bool allFound) {
                task->report(done, total, allFound);
            };
            *outcome = summary::runSummaryJob(std::move(*job), callbacks);
        },
        [this, task, outcome, folder, said] {
            const summary::SummaryJobResult &result = *outcome;
            QString error = result.failures.empty() ? QString() : result.failures.front().message;
            // A run can stop early through the task's flag, during the reading or in a later step.
            // In each of these cases the counts are incomplete, so they must not be compared with
            // the screen.
            const bool cancelled = task->wasCancelled() || result.readingCancelled || result.interrupted;
            const qsizetype records = result.folder.recordsRead;
            const std::size_t peopleRead = result.folder.people.size();
            // A failed task overrides other messages. The change notice comes only after a
            // complete run without failures: 120 records of 10 people on the screen and 123 of 10
            // in the folder give a notice with 123, 10, 120 and 10. Only these two counts are
            // compared.
            if (task->failed()) {
                error = said.failed;
            } else if (!cancelled && error.isEmpty()
                && (records != m_recordsRead || peopleRead != people().size())) {
                error = said.changed.arg(QDir::toNativeSeparators(folder))
                            .arg(records)
                            .arg(peopleRead)
                            .arg(m_recordsRead)
                            .arg(people().size());
            }
            // A cancelled export is silent unless a failure was recorded; that one is shown even
            // after a cancellation.
            if (!error.isEmpty())
                m_dialogs.showError(window(), error);
            Q_EMIT savingFinished();
        });
}

void SummaryPanel::exportExcel()
{
    if (!hasSummary() || isBusy() || !preparePictureFolder())
        return;
    const summary::PersonSummary *person = selectedPerson();
    FileDialogRequest request;
    request.initialFolder = m_setup.pictureFolder;
    request.filter = QStringLiteral("Excel files (*.xlsx)");
    request.confirmOverwrite = true;
    request.title = QStringLiteral("Экспорт Excel");
    request.fileName
        = proposedPath(QFileInfo(m_folder).fileName() + QStringLiteral(" - сводка"), QStringLiteral(".xlsx"));
    const QString path = m_dialogs.chooseFileToSave(window(), request);
    if (path.isEmpty())
        return;

    // Read once more, as the tables are: the records sheet needs every record.
    auto job = folderJob();
    // The selected person is passed by name, because the job reads the folder again and builds its
    // own list, in which an index from the screen might mean somebody else. With nobody selected
    // the name is empty.
    job->moreOutputs.push_back(summary::workbookOutput(path, person ? person->subjectName : QString()));
    BackgroundTask::Texts texts;
    texts.title = QStringLiteral("Сводка");
    texts.start = QStringLiteral("Запись книги Excel…");
    texts.count = QStringLiteral("Прочитано записей: %1 из %2");
    texts.growing = QStringLiteral("Поиск файлов записей… Прочитано записей: %1");
    texts.cancelling = QStringLiteral("Работа прерывается…");
    ExportTexts said;
    said.failed = QStringLiteral("Не удалось записать книгу Excel %1: не хватило памяти или ресурсов.")
                      .arg(QDir::toNativeSeparators(path));
    said.changed
        = QStringLiteral("Папка %1 изменилась после того, как сводка была прочитана: книга записана по тому, "
                         "что в ней есть сейчас (записей %2, людей %3; на экране записей %4, людей %5). "
                         "Чтобы сводка на экране совпадала с книгой, прочитайте папку заново.");
    // The job holds no pointer to the comparison or to the people shown, so unlike the CSV export
    // there is nothing to keep alive.
    runExport(job, texts, said, nullptr);
}

// --- files that could not be read -----------------------------------------------

void SummaryPanel::showUnreadableFiles()
{
    if (m_unreadable.empty() && m_repeats.empty())
        return;
    // While a list is open, another click brings it to the front and does not open a second one.
    if (m_unreadableDialog) {
        m_unreadableDialog->raise();
        return;
    }
    auto *dialog = new UnreadableFilesDialog(m_folder, m_unreadable, m_repeats, font(), window());
    m_unreadableDialog = dialog;
    // open() returns at once and makes the dialog modal to its window, so no nested event loop
    // runs here.
    dialog->open();
}

void SummaryPanel::chooseAndCompare()
{
    if (!hasSummary() || isBusy())
        return;
    FolderDialogRequest request;
    request.title = QStringLiteral("Папка с записями прошлой оценки");
    // Starts from the folder compared last. takeSummary() clears it, so after a new reading the
    // dialog begins at the record folder again.
    request.initialFolder = m_earlierFolder.isEmpty() ? m_setup.recordFolder : m_earlierFolder;
    const QString folder = m_dialogs.chooseFolder(window(), request);
    if (folder.isEmpty())
        return;
    compareWith(folder);
}

void SummaryPanel::compareWith(const QString &folder)
{
    if (!hasSummary() || isBusy())
        return;
    // The earlier round is read with the rules the summary shown was read with.
    const FolderReader reader = m_reader ? m_reader : defaultFolderReader(m_options);
    BackgroundTask::Texts texts;
    texts.title = QStringLiteral("Сравнение с прошлой оценкой");
    texts.start = QStringLiteral("Поиск файлов записей прошлой оценки…");
    texts.count = QStringLiteral("Прочитано файлов: %1 из %2");
    texts.growing = QStringLiteral("Поиск файлов записей… Прочитано файлов: %1");
    texts.cancelling = QStringLiteral("Чтение прерывается…");
    // Holds the earlier round's summary and assessors together. They stay out of the panel's
    // members, so the current summary is not touched while the earlier round is read.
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
            // The reference is to this work function's own copy of the pointer, which lives as
            // long as the local callbacks do.
            callbacks.record
                = [&outcome](const summary::RecordRow &row) { outcome->assessors.add(row.record); };
            outcome->summary = reader(QStringList { folder }, callbacks);
        },
        [this, folder, outcome] { comparisonDone(folder, outcome); });
}

// Has the same order of cases as readingDone(), for the same reason. In the first three the
// comparison already on the screen stays.
void SummaryPanel::comparisonDone(const QString &folder, std::shared_ptr<ReadOutcome> outcome)
{
    m_reading = false;
    const QString shown = QDir::toNativeSeparators(folder);
    if (m_task->failed()) {
        m_dialogs.showError(window(),
            QStringLiteral(
                "Не удалось прочитать папку «%1»: не хватило памяти или ресурсов. Сравнение не изменилось.")
                .arg(shown));
    } else if (m_task->wasCancelled() || outcome->summary.cancelled) {
        // Stopped by the user: the screen stays as it was.
    } else if (outcome->summary.people.empty()) {
        m_dialogs.showError(window(),
            QStringLiteral("В папке «%1» нет ни одной записи прошлой оценки, которую удалось бы прочитать. "
                           "Сравнение не изменилось.")
                .arg(shown));
    } else {
        // Some unreadable files do not prevent the comparison; it is made from the rest, and their
        // number is reported once it is on the screen.
        const qsizetype unreadable = qsizetype(outcome->summary.unreadable.size());
        m_changes = std::make_shared<const summary::RoundComparison>(
            summary::compareRounds(std::move(outcome->summary.people), outcome->assessors, people(),
                m_assessors, m_options.changeThreshold));
        // Set before showComparison(), which writes this folder into the comparison line.
        m_earlierFolder = folder;
        showComparison();
        if (unreadable > 0)
            m_dialogs.showError(window(),
                QStringLiteral("В папке прошлой оценки «%1» не удалось прочитать файлов: %2; сравнение — по "
                               "прочитанным.")
                    .arg(shown)
                    .arg(unreadable));
    }
    // The same signal as after a folder reading. summaryShown is not emitted, since the summary
    // itself has not changed.
    Q_EMIT readingFinished();
}

void SummaryPanel::showComparison()
{
    // Gets one entry per person in the order of people(), so the model can match them by position.
    // Somebody missing from the comparison, or without a mean change, gets an empty entry and is
    // not skipped; skipping would shift the figures of everyone after them.
    std::vector<std::optional<double>> perPerson;
    if (m_changes) {
        for (const summary::PersonSummary &person : people()) {
            // A person is looked up by name and job together, not by position, as the two rounds
            // need not list the same people.
            const summary::PersonChange *change
                = m_changes->find(summary::personKey(person.subjectName, person.subjectJob));
            perPerson.push_back(change ? change->meanChange : std::nullopt);
        }
    }
    // The flag tells a comparison in which nobody has a figure from no comparison at all; without
    // one the list passed is empty.
    m_peopleModel->setChanges(m_changes != nullptr, std::move(perPerson));
    if (!m_changes) {
        laCompared->clear();
        laCompared->hide();
    } else {
        QString text = QStringLiteral("Сравнение с прошлой оценкой: %1 — оцениваемых в обеих оценках: %2")
                           .arg(QDir::toNativeSeparators(m_earlierFolder))
                           .arg(m_changes->people.size());
        // Writes a list in one line, as "Name, job; Name": the job follows a comma when there is
        // one, and people are divided by semicolons because the comma is taken.
        const auto names = [](const std::vector<summary::PersonName> &list) {
            QStringList shown;
            for (const summary::PersonName &p : list)
                shown << (p.job.isEmpty() ? p.name : p.name + QStringLiteral(", ") + p.job);
            return shown.join(QStringLiteral("; "));
        };
        if (!m_changes->onlyCurrent.empty())
            text += QStringLiteral("\nнет в прошлой оценке: ") + names(m_changes->onlyCurrent);
        if (!m_changes->onlyEarlier.empty())
            text += QStringLiteral("\nнет в этой оценке: ") + names(m_changes->onlyEarlier);
        laCompared->setText(text);
        laCompared->show();
    }
    // The person's pages show the change as well, so they are rebuilt even though the selection is
    // the same; currentPersonChanged() would see no change and leave them as they were.
    showPerson(selectedPerson());
}

} // namespace korvel::ui
