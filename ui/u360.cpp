/*
 * Builds and runs the main window: registration, rating, chart and summary panels stacked in one
 * client area, where raising or hiding a panel changes the screen. User actions go to the session
 * functions, which change m_session and m_screen, and the reflect methods then copy that state
 * into the widgets. The empty panels and the menu are made in the constructor, while their
 * contents come from buildPanelContents, at once or after the start screen's first paint; handlers
 * that touch those contents need it to have run. Menu items are shown, hidden and enabled to match
 * the screen in front and what the session holds.
 */
#include "u360.h"

#include "ui/About.h"
#include "ui/ChartImage.h"
#include "ui/CompetencyLabel.h"
#include "ui/FittedLabel.h"
#include "ui/Look.h"
#include "ui/Fonts.h"
#include "ui/MinimiseGuard.h"
#include "ui/PictureMenuBarStyle.h"
#include "ui/RecordableTextValidator.h"
#include "ui/Shell.h"
#include "ui/SummaryPanel.h"

#include "chart/DetailText.h"
#include "chart/GifWriter.h"
#include "chart/PictureName.h"
#include "chart/RadarChart.h"
#include "model/VisibleText.h"
#include "records/RecordFile.h"
#include "session/RecordableText.h"
#include "session/Registration.h"
#include "summary/Summary.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTextOption>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace korvel::ui {

namespace {

// The client size that the fixed coordinates below are laid out for. It is the minimum of
// centralArea, so the window may grow but the layout never has to shrink.
constexpr int DesignedClientWidth = 1024;
constexpr int DesignedClientHeight = 730;
// Height of sbShotInstr at the foot of the rating panel. At the designed height it starts at 730 -
// 22 = 708, just below meAnalysis, which ends at 640 + 65 = 705.
constexpr int StatusBarHeight = 22;
// laAssInfo grows to the left.
constexpr int AssInfoRightEdge = 571;

const QString InstructionText = QStringLiteral(
    "Представленные 16 компетенций описывают поведение, которое является важным для ежедневной работы\n"
    "менеджеров предприятия.\n"
    "Форма служит для оценки компетенций по тому, как оцениваемый выполняет свою нынешнюю работу;\n"
    "результаты оценки компетенций становятся частью общей оценки эффективности его\n"
    "деятельности.\n"
    "Каждая компетенция описана семью утверждениями, которые отвечают семи уровням шкалы.\n"
    "Уровни накопительные: каждый следующий уровень включает в себя все предыдущие.\n"
    "Например, уровень 4 означает, что оцениваемый делает все, что описано уровнями 1, 2 и 3,\n"
    "а также то, что описано уровнем 4.\n"
    "Отметьте мышкой квадрат шкалы под тем утверждением,\n"
    "которое лучше всего описывает поведение оцениваемого.\n"
    "Если оцениваемый полностью отвечает одному утверждению и лишь частично следующему,\n"
    "отметьте квадрат между этими двумя утверждениями.\n"
    " \n"
    " ");

// The parent owns the label. Plain text keeps characters that look like markup visible as typed.
// No size is set here, so the caller follows with adjustSize, resize or setGeometry.
QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent, QPoint at)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->move(at);
    return label;
}

// The geometry is in the parent's coordinates, and widgets later placed in the group use the
// group's own.
QGroupBox *makeGroup(const QString &name, const QString &title, QWidget *parent, QRect geometry)
{
    auto *group = new QGroupBox(title, parent);
    group->setObjectName(name);
    group->setGeometry(geometry);
    return group;
}

// An icon from one of the program's pictures. From a pixmap, not from the
// file name: the pictures carry no suffix, and QIcon would load the whole
// MIME database at start to learn that they are PNG.
QIcon pictureIcon(const QString &resource)
{
    return QIcon(QPixmap(resource));
}

// A button glyph holds its normal and its greyed image side by side.
QIcon buttonGlyph(const QString &resource)
{
    const QPixmap strip(resource);
    const int side = strip.height();
    // A 36 by 18 strip is split, since 36 is 2 * 18; a strip of another shape is used whole. A
    // picture that failed to load measures 0 by 0 and would pass the width test, so it needs the
    // null test.
    if (strip.isNull() || strip.width() != 2 * side)
        return QIcon(strip);
    QIcon icon(strip.copy(0, 0, side, side));
    // Without an image for the disabled state Qt would derive a grey one from the normal image.
    icon.addPixmap(strip.copy(side, 0, side, side), QIcon::Disabled);
    return icon;
}

// Makes a list whose edit field starts with a text of the caller's choosing while no entry is
// selected.
QComboBox *makeEditableList(
    const QString &name, QWidget *parent, QRect geometry, const QStringList &items, const QString &text)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(name);
    list->setGeometry(geometry);
    list->setEditable(true);
    // A typed text never becomes a new entry.
    list->setInsertPolicy(QComboBox::NoInsert);
    list->addItems(items);
    // Adding entries to an empty list selects the first one. The selection is removed before the
    // text is set, because a change of index also replaces the edit text.
    list->setCurrentIndex(-1);
    list->setEditText(text);
    return list;
}

} // namespace

// --- creation ---------------------------------------------------------------

TForm1::TForm1(UserDialogs &dialogs, Shell &shell, const records::ProgramSettings &settings,
    const QString &programFolder, QWidget *parent, Construction construction)
    : QMainWindow(parent)
    , m_dialogs(dialogs)
    , m_shell(shell)
    , m_settings(settings)
    , m_givenProgramFolder(programFolder)
{
    // Loaded before any scale button exists: buildScaleButtons gives each button the unchecked
    // glyph, and reflectScaleButtons swaps the two later.
    m_checkedGlyph = pictureIcon(QStringLiteral(":/CHECKBOX"));
    m_uncheckedGlyph = pictureIcon(QStringLiteral(":/UNCHECKBOX"));
    // Every window of the program, its dialogs too, stays on the screen.
    qApp->installEventFilter(new MinimiseGuard(this));
    // FormCreate raises panels and hides menu actions, so buildWindow has to make them first.
    buildWindow();
    FormCreate();
    // With Whole, panelContentsBuilt is emitted inside this constructor, before a caller can
    // connect to it. A caller that waits for the signal, as main does, passes StartScreenFirst.
    if (construction == Construction::Whole)
        buildPanelContents();
    else
        paRegistration->installEventFilter(this); // for its first paint
}

TForm1::~TForm1() = default;

// Makes the frame of the window: the client area, the empty panels, the menu and the dialog
// settings. What stands inside the panels is left to buildPanelContents.
void TForm1::buildWindow()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("KORVEL.360-Vavedev - Оценка эффективности деятельности менеджеров ZAR"));
    setWindowIcon(pictureIcon(QStringLiteral(":/MAINICON")));
    setFont(designFont(SansSerif, 11));

    centralArea = new QWidget(this);
    centralArea->setObjectName(QStringLiteral("centralArea"));
    centralArea->setMinimumSize(DesignedClientWidth, DesignedClientHeight);
    setCentralWidget(centralArea);
    // eventFilter sets the geometry of paRegistration and paSelfAsses without a null check, so
    // buildPanels must have made both before the first resize of centralArea is delivered.
    centralArea->installEventFilter(this);

    buildPanels();
    buildMenu();

    OpenDialog.filter = QString::fromLatin1(records::RecordFileFilter);
    SaveDialog.filter = QString::fromLatin1(records::RecordFileFilter);
    SaveDialog.confirmOverwrite = true;

    // The menu bar takes its height from the window, so its size hint is added to leave the client
    // area its designed 730 pixels. That needs buildMenu to have run.
    resize(DesignedClientWidth, DesignedClientHeight + MainMenu1->sizeHint().height());
}

void TForm1::buildPanels()
{
    // Created back to front, as the panels stack at design time.
    paChart = new QFrame(centralArea);
    paChart->setObjectName(QStringLiteral("paChart"));
    paChart->setGeometry(0, 72, 1023, 657);
    paChart->setFrameStyle(QFrame::Panel | QFrame::Raised);
    paChart->setLineWidth(1);
    paChart->setAutoFillBackground(true);

    paComp = new QFrame(centralArea);
    paComp->setObjectName(QStringLiteral("paComp"));
    // Covers rows 0 to 72, and paChart starts at row 72, so the two overlap by one row. Wherever
    // both are raised, paComp goes last.
    paComp->setGeometry(0, 0, 1022, 73);
    paComp->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    paComp->setAutoFillBackground(true);
    // Stays hidden until drawRadarChart has filled it from an opened record.
    paComp->hide();

    // Has no geometry here, nor has paSelfAsses: both are fitted to centralArea by eventFilter
    // when it is resized.
    paRegistration = new QFrame(centralArea);
    paRegistration->setObjectName(QStringLiteral("paRegistration"));
    paRegistration->setAutoFillBackground(true);

    paSelfAsses = new QFrame(centralArea);
    paSelfAsses->setObjectName(QStringLiteral("paSelfAsses"));
    paSelfAsses->setAutoFillBackground(true);
    paSelfAsses->setFont(designFont(SansSerif, 11));
    // A resize of this panel has to move the status bar at its bottom edge, which eventFilter
    // does.
    paSelfAsses->installEventFilter(this);

    paComp->raise();
}

// Fills the panels, once in the window's life. The constructor, the timer set by eventFilter,
// showAboutBox and aboutOkFinished all call it, and whichever comes first does the work.
void TForm1::buildPanelContents()
{
    if (m_contentsBuilt)
        return;
    // Set before the building starts, so a call arriving in the middle of it returns at once and
    // no widget is made twice.
    m_contentsBuilt = true;

    // The order matters from buildRatingPanel on: it makes gbAnswer, in which the statement memos
    // and scale buttons are placed and whose title is set below.
    buildChartPanels();
    buildRegistrationPanel();
    buildRatingPanel();
    buildCompetencyLabels();
    buildRatedMarks();
    buildStatementMemos();
    gbAnswer->setTitle(model::competencyHeadlines[m_session.currentCompetency].toString());
    buildScaleButtons();
    // The panel may have reached its full size while the bar did not exist, and eventFilter
    // skipped it then. So the bar is placed here once by hand.
    sbShotInstr->setGeometry(
        0, paSelfAsses->height() - StatusBarHeight, paSelfAsses->width(), StatusBarHeight);

    // Controls made inside a panel already on screen stay hidden until shown:
    // show those that showing the window would have shown, the ones not hidden
    // on purpose. Each shows its own children in turn.
    if (isVisible()) {
        for (QWidget *panel : { paChart, paComp, paRegistration, paSelfAsses }) {
            for (QWidget *child : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                // Qt sets this attribute on an explicit show or hide. The groups hidden by
                // styleGroup therefore stay hidden, while a label such as Label10, never shown or
                // hidden by a call, is shown now.
                if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                    child->show();
            }
        }
    }
    // Comes last, so that a receiver finds every widget made; main creates the About box from it.
    Q_EMIT panelContentsBuilt();
}

void TForm1::buildChartPanels()
{
    Image360 = new ChartImage(paChart);
    Image360->setObjectName(QStringLiteral("Image360"));
    // The offset of 1 leaves the panel's one-pixel frame free. The size set here is also the size
    // the chart is drawn at, and so the size of the exported picture.
    Image360->setGeometry(1, 1, chart::ChartWidth, chart::ChartHeight);

    Label10 = makeLabel(QStringLiteral("Label10"), QStringLiteral("Уровень"), paComp, { 40, 8 });
    Label10->setFont(styledFont(SansSerif, 15, true));
    setTextColour(Label10, Maroon);
    Label10->adjustSize();

    QStringList entries;
    // Entries follow the competency order, so a list index is a competency index: "1 Competency"
    // has index 0 and "12 Competency" index 11. cbCompChange passes the index on without
    // converting it.
    for (int c = 1; c <= model::CompetencyCount; ++c)
        entries.append(QStringLiteral("%1 Competency").arg(c));
    cbComp = makeEditableList(
        QStringLiteral("cbComp"), paComp, { 8, 32, 129, 24 }, entries, QStringLiteral("12 Competency"));
    cbComp->setFont(designFont(SansSerif, 15));
    // activated comes from the user alone, so a chart drawing's own
    // selection builds the detail text once.
    connect(cbComp, &QComboBox::activated, this, &TForm1::cbCompChange);

    meComp = new QPlainTextEdit(QStringLiteral("meComp"), paComp);
    meComp->setObjectName(QStringLiteral("meComp"));
    meComp->setGeometry(144, 0, 878, 73);
    meComp->setFont(designFont(SansSerif, 13));
    meComp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// Makes the registration form with its groups and buttons hidden. aboutOkFinished shows gbForm,
// and a choice there brings up the groups for the people and the two buttons.
void TForm1::buildRegistrationPanel()
{
    const QFont groupFont = designFont(SansSerif, 16);
    const QFont editFont = designFont(SansSerif, 16);
    auto styleGroup = [&](QGroupBox *group) {
        group->setFont(groupFont);
        setTextColour(group, Maroon);
        // An explicit hide, which buildPanelContents respects when it shows the other new
        // controls.
        group->hide();
    };
    auto makeEdit = [&](const QString &name, QWidget *parent, int top) {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(name);
        edit->setGeometry(16, top, 305, 28);
        edit->setFont(editFont);
        setTextColour(edit, Qt::black, QPalette::Text);
        edit->setValidator(new RecordableTextValidator(edit));
        return edit;
    };
    // The two edits come back through references to the members, so one lambda fills all four
    // pointers. The connections further down need them set. A group is 170 high: the one at 208
    // ends at 378, six pixels above the next at 384.
    auto makePeopleGroup
        = [&](const QString &name, const QString &title, int top, const QString &nameEditName,
              QLineEdit *&nameEdit, const QString &jobEditName, QLineEdit *&jobEdit) {
              QGroupBox *group = makeGroup(name, title, paRegistration, { 319, top, 338, 170 });
              styleGroup(group);
              makeLabel({}, QStringLiteral("Фамилия И.О."), group, { 24, 32 })->adjustSize();
              nameEdit = makeEdit(nameEditName, group, 60);
              makeLabel({}, QStringLiteral("Должность"), group, { 24, 96 })->adjustSize();
              jobEdit = makeEdit(jobEditName, group, 124);
              return group;
          };

    gbForm = makeGroup(QStringLiteral("gbForm"), QStringLiteral("Укажите форму оценки"), paRegistration,
        { 319, 88, 338, 81 });
    styleGroup(gbForm);
    // The entries keep the order of formKindTexts, because selectedFormKind returns the list index
    // as the form kind.
    QStringList forms;
    for (QStringView text : session::formKindTexts)
        forms.append(text.toString());
    cbForm = makeEditableList(
        QStringLiteral("cbForm"), gbForm, { 64, 34, 209, 28 }, forms, QStringLiteral("Форма оценки"));
    cbForm->setFont(designFont(SansSerif, 16));
    setTextColour(cbForm, Qt::black, QPalette::Text);
    // Both signals are needed: choosing an entry changes the index, while typing changes the text
    // and may leave the index alone. They are connected after the list is filled, since
    // cbFormChange uses groups and buttons that are made further down.
    connect(cbForm, &QComboBox::currentIndexChanged, this, &TForm1::cbFormChange);
    connect(cbForm, &QComboBox::editTextChanged, this, &TForm1::cbFormChange);

    gbSubject = makePeopleGroup(QStringLiteral("gbSubject"), QStringLiteral("Данные оцениваемого"), 208,
        QStringLiteral("edSubjectName"), edSubjectName, QStringLiteral("edSubjectJob"), edSubjectJob);
    gbAssessor = makePeopleGroup(QStringLiteral("gbAssessor"), QStringLiteral("Ваши данные"), 384,
        QStringLiteral("edAssessorName"), edAssessorName, QStringLiteral("edAssessorJob"), edAssessorJob);

    // The session holds what the edits hold at every moment.
    connect(edSubjectName, &QLineEdit::textChanged, this,
        [this](const QString &t) { m_session.subjectName = t; });
    // textChanged also comes from setText and clear, not from typing alone. So clearing an edit in
    // mmNewClick empties the session's field, and a record's text set in reflectRegistration
    // passes through here too.
    connect(
        edSubjectJob, &QLineEdit::textChanged, this, [this](const QString &t) { m_session.subjectJob = t; });
    connect(edAssessorName, &QLineEdit::textChanged, this,
        [this](const QString &t) { m_session.assessorName = t; });
    connect(edAssessorJob, &QLineEdit::textChanged, this,
        [this](const QString &t) { m_session.assessorJob = t; });

    auto makeButton = [&](const QString &name, const QString &text, const QString &glyph, int left) {
        auto *button = new QPushButton(buttonGlyph(glyph), text, paRegistration);
        button->setObjectName(name);
        button->setGeometry(left, 608, 145, 33);
        button->setFont(designFont(SansSerif, 16));
        button->setIconSize({ 18, 18 });
        button->setAutoDefault(false);
        // Hidden until cbFormChange runs for the first time.
        button->hide();
        return button;
    };
    BtnEnter = makeButton(
        QStringLiteral("BtnEnter"), QStringLiteral("Enter - Ввод"), QStringLiteral(":/BTNENTER"), 288);
    BtnExit = makeButton(
        QStringLiteral("BtnExit"), QStringLiteral("Esc - Выход"), QStringLiteral(":/BTNEXIT"), 552);
    connect(BtnEnter, &QPushButton::clicked, this, &TForm1::BtnEnterClick);
    connect(BtnExit, &QPushButton::clicked, this, &TForm1::BtnExitClick);

    laSaved = makeLabel(QStringLiteral("laSaved"), {}, paRegistration, { 0, 664 });
    // The width is fixed because mmNewClick measures against it when it shortens the subject's
    // name to one line.
    laSaved->setGeometry(0, 664, 985, 24);
    laSaved->setFont(designFont(SansSerif, 16));
    setTextColour(laSaved, Navy);
    laSaved->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    laSaved->hide();

    // The order is set pair by pair, as the widgets were created in another one: cbForm was made
    // first but comes after the four edits.
    setTabOrder(edSubjectName, edSubjectJob);
    setTabOrder(edSubjectJob, edAssessorName);
    setTabOrder(edAssessorName, edAssessorJob);
    setTabOrder(edAssessorJob, cbForm);
    setTabOrder(cbForm, BtnEnter);
    setTabOrder(BtnEnter, BtnExit);
}

void TForm1::buildRatingPanel()
{
    auto headerLabel = [&](const QString &name, const QString &text, QPoint at, bool underline = false) {
        auto *label = new FittedLabel(text, paSelfAsses);
        label->setObjectName(name);
        // Names, jobs and dates come from the user or from a record file.
        label->setTextFormat(Qt::PlainText);
        label->move(at);
        label->setFont(styledFont(Serif, 17, false, underline));
        setTextColour(label, Maroon);
        label->adjustSize();
        return label;
    };
    Label9 = headerLabel(QStringLiteral("Label9"), QStringLiteral("Субъект"), { 7, 0 }, true);
    Label9->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label9->resize(60, 19);
    laSubjectName = headerLabel(QStringLiteral("laSubjectName"), QStringLiteral("Фамилия И.О."), { 96, 0 });
    laSubjectJob = headerLabel(QStringLiteral("laSubjectJob"), QStringLiteral("Инженер-механик"), { 96, 24 });
    laAssInfo
        = headerLabel(QStringLiteral("laAssInfo"), QStringLiteral("Оценка подчиненного"), { 416, 0 }, true);
    laAssInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Right-aligned by position: a label 155 pixels wide starts at 571 - 155 = 416. reflectHeader
    // repeats this step whenever the text changes.
    laAssInfo->move(AssInfoRightEdge - laAssInfo->width(), 0);
    laAssessorName
        = headerLabel(QStringLiteral("laAssessorName"), QStringLiteral("Фамилия И.О."), { 592, 0 });
    // Shown by reflectHeader when the form of assessment has an assessor.
    laAssessorName->hide();
    laAssessorJob
        = headerLabel(QStringLiteral("laAssessorJob"), QStringLiteral("Инженер-механик"), { 592, 24 });
    laAssessorJob->hide();
    laDate = headerLabel(QStringLiteral("laDate"), QStringLiteral("02.02.2002"), { 936, 0 });

    laInfoComp = makeLabel(QStringLiteral("laInfoComp"),
        QStringLiteral("Для произвольного перехода к новой компетенции кликните мышкой по ее названию"),
        paSelfAsses, { 224, 317 });
    laInfoComp->setFont(designFont(Serif, 17));
    setTextColour(laInfoComp, Navy);
    // The substitute serif runs a little wider than the designed 602 pixels.
    laInfoComp->resize(std::max(602, laInfoComp->sizeHint().width()), 19);

    gbAnswer = makeGroup(QStringLiteral("gbAnswer"), {}, paSelfAsses, { 10, 342, 1007, 290 });
    gbAnswer->setFont(designFont(Serif, 16));
    setTextColour(gbAnswer, Maroon);

    meAnalysis = new QPlainTextEdit(InstructionText, paSelfAsses);
    meAnalysis->setObjectName(QStringLiteral("meAnalysis"));
    meAnalysis->setGeometry(10, 640, 1006, 65);
    meAnalysis->setFont(designFont(Mono, 16));
    meAnalysis->setReadOnly(true);
    meAnalysis->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    sbShotInstr = new QLabel(
        QStringLiteral("Для оценки уровня выбранной компетенции нажмите \"мышкой\" на соответствующий "
                       "квадрат шкалы утверждений"),
        paSelfAsses);
    sbShotInstr->setObjectName(QStringLiteral("sbShotInstr"));
    sbShotInstr->setFont(designFont(Serif, 17));
    sbShotInstr->setAlignment(Qt::AlignCenter);
    sbShotInstr->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Only a first position; buildPanelContents sets it again from the panel's real size.
    sbShotInstr->setGeometry(0, DesignedClientHeight - StatusBarHeight, DesignedClientWidth, StatusBarHeight);
}

void TForm1::buildMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    auto *menuStyle = new PictureMenuBarStyle;
    // QWidget::setStyle does not take ownership, so the menu bar is made the style's parent and
    // deletes it along with itself.
    menuStyle->setParent(MainMenu1);
    MainMenu1->setStyle(menuStyle);
    // Adds one picture item to the bar and connects it to a method of this window. The order of
    // the calls below is the order on the bar.
    auto item = [&](const QString &name, const QString &caption, const QString &picture, auto handler) {
        QAction *action = MainMenu1->addAction(pictureIcon(picture), caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    mmNew = item(QStringLiteral("mmNew"), QStringLiteral("Новый сеанс"), QStringLiteral(":/MMNEW"),
        &TForm1::mmNewClick);
    mmSaveData = item(QStringLiteral("mmSaveData"), QStringLiteral("Сохранить данные"),
        QStringLiteral(":/MMSAVEDATA"), &TForm1::mmSaveEstimationClick);
    mmOpen = item(
        QStringLiteral("mmOpen"), QStringLiteral("Open"), QStringLiteral(":/MMOPEN"), &TForm1::mmOpenClick);
    mmData = item(
        QStringLiteral("mmData"), QStringLiteral("Data"), QStringLiteral(":/MMDATA"), &TForm1::mmDataClick);
    mmChart = item(QStringLiteral("mmChart"), QStringLiteral("Chart"), QStringLiteral(":/MMCHART"),
        &TForm1::mmChartClick);
    mmSaveChart = item(QStringLiteral("mmSaveChart"), QStringLiteral("Save"), QStringLiteral(":/MMSAVEDATA"),
        &TForm1::mmSaveChart1Click);
    mmSummary = item(QStringLiteral("mmSummary"), QStringLiteral("Сводка"), QStringLiteral(":/MMSUMMARY"),
        &TForm1::mmSummaryClick);
}

// The list used to hide the whole menu, at start and for a new subject. An item left out of it
// would stay visible in both cases. The pointers are set by buildMenu.
std::array<QAction *, 7> TForm1::menuItems() const
{
    return { mmNew, mmSaveData, mmOpen, mmData, mmChart, mmSaveChart, mmSummary };
}

void TForm1::FormCreate()
{
    // A second run would add the About command and take over the screen again.
    if (m_created)
        return;
    m_created = true;

    m_shell.activateRussianKeyboardLayout();
    m_programFolder = m_givenProgramFolder;
    // Paths are built by appending to this folder, so "C:/K" becomes "C:/K/"; a folder that
    // already ends with a slash is left as it is.
    if (!m_programFolder.endsWith(u'/'))
        m_programFolder.append(u'/');
    // A starting value: main passes the folders it has chosen through setProgramFolders after
    // construction.
    m_folders = records::foldersBesideProgram(m_programFolder);
    // When this method ends the stack from the top is registration, rating, paComp, paChart.
    paSelfAsses->raise();
    for (QAction *item : menuItems())
        item->setVisible(false);

    // The way into the program: the menu and the registration groups are hidden at start, and it
    // is the OK of the About box that shows the first of them, in aboutOkFinished.
    m_shell.addAboutCommand(this, [this] { showAboutBox(); });
    // FormClose undoes this with restoreScreen.
    m_shell.takeOverScreen();
    paRegistration->raise();
}

void TForm1::buildCompetencyLabels()
{
    for (int i = 0; i < model::CompetencyCount; ++i) {
        auto *label = new CompetencyLabel(i, paSelfAsses);
        label->setObjectName(QStringLiteral("competencyLabel%1").arg(i));
        label->setTextFormat(Qt::PlainText);
        label->setFont(designFont(Serif, 17));
        setTextColour(label, Qt::black);
        label->setText(model::competencyNames[static_cast<std::size_t>(i)].toString());
        // Two columns of eight, 33 pixels from row to row. Index 9 is in the second column, second
        // row: x 576, y 33 * 1 + 56 = 89.
        label->move(i < 8 ? 80 : 576, 33 * (i % 8) + 56);
        label->adjustSize();
        // The handler takes the competency from the label's tag, so all the labels share one slot.
        connect(label, &CompetencyLabel::clicked, this, &TForm1::laNameCompClick);
        competencyLabels[static_cast<std::size_t>(i)] = label;
    }
}

void TForm1::buildRatedMarks()
{
    const QPixmap picture(QStringLiteral(":/CHECKBOXSMALL"));
    for (int i = 0; i < model::CompetencyCount; ++i) {
        auto *mark = new QLabel(paSelfAsses);
        mark->setObjectName(QStringLiteral("ratedMark%1").arg(i));
        // The same grid as the labels, 30 pixels to the left and 3 lower: index 9 gives x 546 and
        // y 92, beside the label at 576, 89.
        mark->setGeometry(i < 8 ? 50 : 546, 33 * (i % 8) + 59, 20, 16);
        mark->setPixmap(picture);
        mark->setScaledContents(true);
        mark->hide();
        ratedMarks[static_cast<std::size_t>(i)] = mark;
    }
}

void TForm1::buildStatementMemos()
{
    QTextOption centred(Qt::AlignHCenter);
    // The scroll bars are off, so a word wider than the memo has to break inside; it would be cut
    // off otherwise.
    centred.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (int j = 0; j < model::LevelCount; ++j) {
        auto *memo = new QTextEdit(gbAnswer);
        memo->setObjectName(QStringLiteral("statementMemo%1").arg(j));
        // Starts at x 8 for the first memo and then every 142 pixels, which leaves 4 between two
        // memos. The seventh starts at 860 and ends at 998, inside the 1007 pixels of gbAnswer.
        memo->setGeometry(142 * (j + 1) - 134, 36, 138, 200);
        memo->setFont(designFont(SansSerif, 13));
        setTextColour(memo, Qt::black, QPalette::Text);
        memo->setReadOnly(true);
        memo->setAcceptRichText(false);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setLineWrapMode(QTextEdit::WidgetWidth);
        // The option belongs to the document and outlives its text, so reflectCompetency can
        // replace the text and it stays centred.
        memo->document()->setDefaultTextOption(centred);
        statementMemos[static_cast<std::size_t>(j)] = memo;
    }
}

void TForm1::buildScaleButtons()
{
    scaleButtonGroup = new QButtonGroup(this);
    // The group raises the previous button by itself when another is pressed. It does not touch
    // the icon or the tag; reflectScaleButtons brings those up to date.
    scaleButtonGroup->setExclusive(true);
    for (int k = 0; k < model::ScalePositionCount; ++k) {
        auto *button = new QToolButton(gbAnswer);
        button->setObjectName(QStringLiteral("scaleButton%1").arg(k + 1));
        // Odd positions lie under a statement, even ones between two. Position 1 is centred at 56
        // + 20 = 76, under the first memo with its centre at 77; position 2 at 147, between the
        // first two memos.
        button->setGeometry(71 * (k + 1) - 15, 245, 40, 36);
        button->setCheckable(true);
        button->setIcon(m_uncheckedGlyph);
        button->setIconSize({ 30, 20 });
        // The tag is 1 while the button carries the checked glyph. It reveals a button that the
        // group has raised but that still shows the old picture.
        button->setProperty("tag", 0);
        // Ids count from 1, as scale positions do, while scaleButtons counts from 0.
        scaleButtonGroup->addButton(button, k + 1);
        scaleButtons[static_cast<std::size_t>(k)] = button;
    }
    // buttonClicked reports clicks and not setChecked, so reflectScaleButtons can press and raise
    // buttons without being taken for a rating.
    connect(scaleButtonGroup, &QButtonGroup::buttonClicked, this, &TForm1::sbScaleClick);
}

// --- window events ----------------------------------------------------------

void TForm1::FormClose()
{
    m_shell.restoreScreen();
}

// BtnExitClick arrives here too, through close(). The screen is given back before the window goes.
void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

bool TForm1::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    // The shell sees a native message first; one it has handled does not reach Qt.
    if (m_shell.handleNativeEvent(eventType, message, result))
        return true;
    return QMainWindow::nativeEvent(eventType, message, result);
}

// Watches three objects: paRegistration for its first paint, centralArea and paSelfAsses for their
// size. It consumes none of these events itself.
bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == paRegistration && !m_contentsBuilt
        && !m_contentsQueued) {
        // The start screen is being drawn; the rest follows once it is out.
        m_contentsQueued = true;
        // A zero timer fires after the paint in progress has returned to the event loop. If the
        // About box has caused the contents to be built by then, the call returns at once.
        QTimer::singleShot(0, this, &TForm1::buildPanelContents);
    }
    if (event->type() == QEvent::Resize) {
        // The two full panels follow the client area, the status bar the
        // bottom of its panel; everything else keeps its designed place.
        if (watched == centralArea) {
            paRegistration->setGeometry(centralArea->rect());
            // This sends paSelfAsses a resize event of its own, which comes back to this filter
            // and moves the status bar.
            paSelfAsses->setGeometry(centralArea->rect());
        } else if (watched == paSelfAsses && sbShotInstr) {
            sbShotInstr->setGeometry(
                0, paSelfAsses->height() - StatusBarHeight, paSelfAsses->width(), StatusBarHeight);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Finds the topmost panel that is not hidden, or null if there is none.
QWidget *TForm1::frontPanel() const
{
    // paSummary is null until its first use. That does no harm here, as the search below is made
    // with non-null widgets.
    const std::array<QWidget *, 5> panels { paChart, paRegistration, paSelfAsses, paComp, paSummary };
    const QObjectList &children = centralArea->children();
    // Qt keeps siblings in stacking order and raise() moves a widget to the end of the list, so
    // walking backwards starts at the top.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto *widget = qobject_cast<QWidget *>(*it);
        // isHidden tells whether the panel itself is hidden. isVisible would also be false for a
        // panel whose window is not on screen yet.
        if (widget && !widget->isHidden() && std::find(panels.begin(), panels.end(), widget) != panels.end())
            return widget;
    }
    return nullptr;
}

// --- About box --------------------------------------------------------------

void TForm1::setAboutBox(TAboutBox *box)
{
    // Without this, setting the same box twice would connect it twice and run aboutOkFinished two
    // times for one OK. Passing null just detaches the old box.
    if (m_aboutBox)
        disconnect(m_aboutBox, nullptr, this, nullptr);
    m_aboutBox = box;
    if (!box)
        return;
    // The flag takes effect at the OK that follows, where aboutOkFinished reads it.
    connect(box, &TAboutBox::codeAccepted, this, [this] { m_session.viewerMode = true; });
    connect(box, &TAboutBox::okFinished, this, &TForm1::aboutOkFinished);
}

void TForm1::showAboutBox()
{
    buildPanelContents(); // both roads lead on from the About box
    if (m_aboutBox)
        m_aboutBox->showAbout();
}

void TForm1::aboutOkFinished()
{
    buildPanelContents();
    // From here the two roads part: a viewer may open records and summaries, anyone else begins by
    // choosing a form.
    if (m_session.viewerMode)
        mmOpen->setVisible(true);
    else
        gbForm->show();
    if (m_session.viewerMode)
        mmSummary->setVisible(true);
}

// --- registration -----------------------------------------------------------

int TForm1::selectedFormKind() const
{
    // An editable list keeps its index while the text is edited away from the
    // item; only the item's own text counts as that item chosen.
    const int index = cbForm->currentIndex();
    // An entry chosen and then altered by one letter keeps its index, but its text no longer
    // matches, so it counts as no form. An index of -1 means that nothing was chosen.
    if (index < 0 || cbForm->currentText() != cbForm->itemText(index))
        return session::NoForm;
    return index;
}

void TForm1::cbFormChange()
{
    // May run twice for one choice, once for the index and once for the text; the result is the
    // same. The buttons stay once shown, even if the text no longer names a form, because
    // BtnEnterClick does the checking.
    m_session.formKind = selectedFormKind();
    reflectFormGroups();
    BtnEnter->show();
    BtnExit->show();
}

void TForm1::reflectFormGroups()
{
    const int kind = selectedFormKind();
    // Without a recognised form neither branch runs, and the groups stay as the last valid choice
    // left them.
    if (kind == session::SelfAssessment) {
        gbSubject->show();
        gbSubject->setTitle(QStringLiteral("Ваши данные"));
        gbAssessor->hide();
    } else if (session::hasAssessor(kind)) {
        gbSubject->show();
        gbSubject->setTitle(QStringLiteral("Данные оцениваемого"));
        gbAssessor->show();
    }
}

void TForm1::BtnEnterClick()
{
    // Reads the session and not the edits, which is possible because the textChanged connections
    // keep the two equal.
    const session::RegistrationCheck check
        = session::validateRegistration({ m_session.formKind, m_session.subjectName, m_session.subjectJob,
            m_session.assessorName, m_session.assessorJob, m_session.viewerMode });
    if (!check.startsSession) {
        // The caption keeps the message, also through a session started later.
        setWindowTitle(check.message);
        return;
    }
    startSession();
}

// Starts the rating once registration has passed: the session first, then the widgets that show
// it, then the menu and the panel.
void TForm1::startSession()
{
    session::startSession(
        m_session, m_screen, QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    // Forgets the file of the session before, so that mmNewClick does not report this one as saved
    // on the strength of an old path.
    m_savedRecord = {};
    laSaved->hide();
    laSaved->clear();
    reflectRatingScreen();
    reflectHeader();

    paRegistration->hide();
    mmSaveData->setVisible(true);
    mmNew->setVisible(true);
    // Enabled by the first click on the scale.
    mmSaveData->setEnabled(false);
    // Brings the rating panel to the front and sets the item states that go with it.
    mmDataClick();
}

void TForm1::BtnExitClick()
{
    close();
}

// --- rating -----------------------------------------------------------------

void TForm1::sbScaleClick(QAbstractButton *button)
{
    // Qt returns -1 for a button without an id, and the test below turns that away.
    const int position = scaleButtonGroup->id(button);
    if (!model::isScalePosition(position))
        return;
    session::rateCurrentCompetency(m_session, m_screen, position);
    reflectRatingScreen();
    // Saving at once is offered as soon as there is a rating to save.
    mmSaveData->setEnabled(true);
}

void TForm1::laNameCompClick(CompetencyLabel *label)
{
    if (!label)
        return;
    session::jumpToCompetency(m_session, m_screen, label->tag());
    reflectRatingScreen();
}

// Copies m_screen into the widgets, in that direction only. To be called after each session
// function that changes m_screen.
void TForm1::reflectRatingScreen()
{
    reflectCompetency();
    reflectScaleButtons();
    reflectRatedMarks();
}

void TForm1::reflectCompetency()
{
    // If this is not a competency index, no label is highlighted and the group keeps its title.
    const int current = m_screen.highlightedCompetency;
    for (int i = 0; i < model::CompetencyCount; ++i) {
        CompetencyLabel *label = competencyLabels[static_cast<std::size_t>(i)];
        const bool highlighted = i == current;
        QFont font = label->font();
        font.setBold(highlighted);
        label->setFont(font);
        setTextColour(label, highlighted ? Maroon : QColor(Qt::black));
        // Bold text is wider, so the label is fitted again after the font has changed; its end
        // would be cut off otherwise.
        label->adjustSize();
    }
    for (int j = 0; j < model::LevelCount; ++j)
        statementMemos[static_cast<std::size_t>(j)]->setPlainText(
            m_screen.statementTexts[static_cast<std::size_t>(j)].toString());
    if (model::isCompetencyIndex(current))
        gbAnswer->setTitle(m_screen.headline.toString());
}

void TForm1::reflectScaleButtons()
{
    // The group refuses to raise its last pressed button; all-up is allowed
    // only for the raising, so a click can never leave the scale empty.
    for (int k = 0; k < model::ScalePositionCount; ++k) {
        QToolButton *button = scaleButtons[static_cast<std::size_t>(k)];
        // The loop deals with the buttons that should be up; the one that should be down is
        // pressed after it. Going from 3 to 5 by a click, the group has already raised 3, so 3
        // takes the second branch, where the tag shows its icon is out of date.
        if (m_screen.isPressed(k + 1))
            continue;
        if (button->isChecked()) {
            button->setIcon(m_uncheckedGlyph);
            scaleButtonGroup->setExclusive(false);
            button->setChecked(false);
            button->setProperty("tag", 0);
            scaleButtonGroup->setExclusive(true);
        } else if (button->property("tag").toInt() != 0) {
            button->setIcon(m_uncheckedGlyph);
            button->setProperty("tag", 0);
        }
    }
    // With no valid position nothing is pressed here, and the scale stays empty for a competency
    // not yet rated. Position 3 is scaleButtons[2].
    if (model::isScalePosition(m_screen.pressedPosition)) {
        QToolButton *button = scaleButtons[static_cast<std::size_t>(m_screen.pressedPosition - 1)];
        button->setIcon(m_checkedGlyph);
        button->setChecked(true);
        button->setProperty("tag", 1);
    }
}

void TForm1::reflectRatedMarks()
{
    for (int i = 0; i < model::CompetencyCount; ++i)
        ratedMarks[static_cast<std::size_t>(i)]->setVisible(m_screen.ratedMarks[static_cast<std::size_t>(i)]);
}

// Writes the session's people, form and date into the header. The date and the form caption come
// first, because the space left for the names depends on where the caption ends up.
void TForm1::reflectHeader()
{
    laDate->setText(m_session.dateText);
    laDate->adjustSize();
    laAssInfo->setText(session::formKindText(m_session.formKind));
    laAssInfo->adjustSize();
    laAssInfo->move(AssInfoRightEdge - laAssInfo->width(), 0);
    // Each caption ends a few pixels before the caption to its right.
    constexpr int gap = 8;
    // With a caption starting at 416 the subject's name gets 416 - 8 - 96 = 312 pixels. Without a
    // caption the limit is the assessor's column at 592, which gives 488.
    const int nameRight = laAssInfo->text().isEmpty() ? laAssessorName->x() : laAssInfo->x();
    laSubjectName->setFittedText(m_session.subjectName, nameRight - gap - laSubjectName->x());
    laSubjectJob->setFittedText(m_session.subjectJob, laAssessorJob->x() - gap - laSubjectJob->x());
    const bool withAssessor = session::hasAssessor(m_session.formKind);
    if (withAssessor) {
        laAssessorName->setFittedText(m_session.assessorName, laDate->x() - gap - laAssessorName->x());
        laAssessorJob->setFittedText(m_session.assessorJob, DesignedClientWidth - gap - laAssessorJob->x());
    }
    laAssessorName->setVisible(withAssessor);
    laAssessorJob->setVisible(withAssessor);
}

// --- new session and records ------------------------------------------------

void TForm1::mmNewClick()
{
    // The tests run in this order and stop at the first that fails. A saved session is not asked
    // about, and a "no" goes on without saving. After a "yes" anything but Written stops here,
    // including a refusal to save incomplete ratings.
    if (!m_session.isSaved
        && m_dialogs.askYesNo(this, QStringLiteral("Сохранение данных"),
            QStringLiteral("Данные оценки деятельности не сохранены в файле. Сохранить?"))
        && saveRecord() != SaveOutcome::Written) {
        // Asked to save, the ratings are never dropped without a file: the
        // session stays as it was, to be saved again or left with "Нет".
        return;
    }
    // Only a session left saved as it stands is called saved.
    const bool recordSaved = !m_session.viewerMode && m_session.isSaved && !m_savedRecord.path.isEmpty();
    if (recordSaved) {
        // One line whatever the name's length.
        const QString line = QStringLiteral("Оценка «%1» сохранена.");
        const QFontMetrics metrics(laSaved->font());
        // The space for the name is the label's width less the sentence without a name, less one
        // average character as slack. If the sentence took 180 pixels and a character 9, 985 - 180
        // - 9 = 796 would remain.
        const int room
            = laSaved->width() - metrics.horizontalAdvance(line.arg(QString())) - metrics.averageCharWidth();
        laSaved->setText(line.arg(
            metrics.elidedText(model::visibleControls(m_session.subjectName), Qt::ElideRight, room)));
    }
    laSaved->setVisible(recordSaved);
    // Cleared after recordSaved has read its path.
    m_savedRecord = {};
    for (QAction *item : menuItems())
        item->setVisible(false);
    if (paSummary)
        paSummary->hide();
    // Comes after the line in laSaved was composed, which still needs the old subject's name. Only
    // the subject's edits are cleared below; the assessor's stay filled for the next subject.
    session::prepareNewSubject(m_session);
    edSubjectName->clear();
    edSubjectJob->clear();
    // A record opened since may have set the list to another form without
    // the choice's own event.
    reflectFormGroups();
    // Needs both calls: startSession hid the panel, and others have been raised above it since.
    paRegistration->raise();
    paRegistration->show();
}

void TForm1::mmSaveEstimationClick()
{
    saveRecord();
}

// Declined means the user said no or cancelled, Failed that an error has already been shown here.
// The caller therefore has nothing left to report.
TForm1::SaveOutcome TForm1::saveRecord()
{
    // Asked before the folder is made, so a refusal leaves the disk as it was.
    if (!m_session.allRated()
        && !m_dialogs.askYesNo(this, QStringLiteral("Сохранение неполных данных"),
            QStringLiteral("Вы оценили не все компетенции. Сохранить данные?")))
        return SaveOutcome::Declined;

    QString error;
    if (!records::ensureFolder(m_folders.records, records::FolderUse::Records, &error)) {
        m_dialogs.showError(this, error);
        return SaveOutcome::Failed;
    }
    if (!m_session.viewerMode) {
        // A kiosk's assessor is shown no folder: its records would tell who
        // rated whom.
        if (!records::saveRecordIntoFolder(
                m_folders.records, m_session, m_settings.recordKey, m_savedRecord, &error)) {
            m_dialogs.showError(this, error);
            return SaveOutcome::Failed;
        }
        return SaveOutcome::Written;
    }
    SaveDialog.title = QStringLiteral("Сохранение данных оценки деятельности");
    SaveDialog.initialFolder = m_folders.records;
    // The suggestion is a full path inside the record folder, which the user may change in the
    // dialog.
    SaveDialog.fileName = records::recordFilePathIn(m_folders.records, m_session);
    const QString path = m_dialogs.chooseFileToSave(this, SaveDialog);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return SaveOutcome::Declined;
    if (!records::saveRecordFile(path, m_session, m_settings.recordKey, &error)) {
        m_dialogs.showError(this, error);
        return SaveOutcome::Failed;
    }
    return SaveOutcome::Written;
}

void TForm1::mmOpenClick()
{
    openRecord();
}

// Returns true when a record was loaded, false after a cancel or an error. After an error none of
// the widgets is refreshed.
bool TForm1::openRecord()
{
    OpenDialog.title = QStringLiteral("Загрузка данных оценки деятельности");
    OpenDialog.initialFolder = m_folders.records;
    const QString path = m_dialogs.chooseFileToOpen(this, OpenDialog);
    if (path.isEmpty())
        return false;
    QString error;
    if (!records::openRecordFile(path, m_session, m_settings.recordKey, &error)) {
        m_dialogs.showError(this, error);
        return false;
    }
    m_savedRecord = {}; // the session is the record's now
    reflectRegistration();
    session::showLoadedRecord(m_session, m_screen);
    reflectRatingScreen();
    reflectHeader();

    mmChart->setVisible(true);
    mmSaveChart->setVisible(true);
    mmData->setVisible(true);
    // Drawn now because mmChartClick merely raises the panels and draws nothing. This also raises
    // paComp, so the rating panel is raised again below and a record opens on its ratings.
    drawRadarChart();
    mmSaveChart->setEnabled(false);
    mmData->setEnabled(false);
    mmChart->setEnabled(true);
    paSelfAsses->raise();
    if (paSummary)
        paSummary->hide();
    return true;
}

void TForm1::reflectRegistration()
{
    // A record's form counts as chosen without the choice's own event.
    if (session::isFormKind(m_session.formKind) && selectedFormKind() != m_session.formKind) {
        // Keeps cbFormChange from running, which would show the registration buttons. The groups
        // are left as they are until mmNewClick calls reflectFormGroups.
        const QSignalBlocker blocker(cbForm);
        cbForm->setCurrentIndex(m_session.formKind);
    }
    // The edits then echo the session's texts back into it unchanged.
    const session::AssessmentSession loaded = m_session;
    // Each setText runs a textChanged handler that assigns to m_session. Reading from the copy
    // keeps the source of the text apart from the field being written.
    edSubjectName->setText(loaded.subjectName);
    edSubjectJob->setText(loaded.subjectJob);
    edAssessorName->setText(loaded.assessorName);
    edAssessorJob->setText(loaded.assessorJob);
}

// --- chart ------------------------------------------------------------------

void TForm1::drawRadarChart()
{
    paComp->raise();
    {
        const QSignalBlocker blocker(cbComp);
        cbComp->setCurrentIndex(0);
    }
    // Setting the index from code does not emit activated, so the text for the first competency is
    // filled in here.
    showCompetencyDetail(0);
    paComp->show();
    // The picture is kept in Image360, and exportChartPicture writes that same image to the file.
    Image360->setImage(chart::renderRadarChart(m_session, m_settings.chartFooterText, Image360->size()));
}

void TForm1::showCompetencyDetail(int competency)
{
    // An index outside the range, such as -1 for no entry, leaves the text as it is.
    if (!model::isCompetencyIndex(competency))
        return;
    QString text = chart::competencyDetailText(m_session, competency);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    meComp->setPlainText(text);
}

void TForm1::cbCompChange(int index)
{
    showCompetencyDetail(index);
}

void TForm1::mmDataClick()
{
    if (paSummary)
        paSummary->hide();
    paSelfAsses->raise();
    paSelfAsses->show();
    // The item of the screen in front is disabled and the other one enabled. Saving a picture goes
    // with the chart screen, so it is off here and on in mmChartClick.
    mmSaveChart->setEnabled(false);
    mmChart->setEnabled(true);
    mmData->setEnabled(false);
}

void TForm1::mmChartClick()
{
    mmSaveChart->setEnabled(true);
    mmData->setEnabled(true);
    mmChart->setEnabled(false);
    if (paSummary)
        paSummary->hide();
    // The rating panel covers the whole client area, so both chart panels must rise above it.
    // paComp goes second, to stay on top in the row they share.
    paChart->raise();
    paComp->raise();
}

void TForm1::mmSaveChart1Click()
{
    exportChartPicture();
}

void TForm1::exportChartPicture()
{
    SaveDialog.title = QStringLiteral("Запись графика результатов оценки в gif.файл");
    QString error;
    // With picturesBeside set no folder is made and the dialog simply starts there.
    if (!m_folders.picturesBeside
        && !records::ensureFolder(m_folders.pictures, records::FolderUse::Pictures, &error)) {
        m_dialogs.showError(this, error);
        return;
    }
    SaveDialog.initialFolder = m_folders.pictures;
    // Folder and name are joined as they stand, so the folder has to bring its closing slash.
    SaveDialog.fileName = m_folders.pictures + chart::suggestedPictureFileName(m_session);
    const QString path = m_dialogs.chooseFileToSave(this, SaveDialog);
    if (path.isEmpty())
        return;
    // The picture the image shows, pixel for pixel; a screen grab would take
    // whatever covers the chart at that moment.
    if (!chart::writeGifFile(path, Image360->image(), &error))
        m_dialogs.showError(this, error);
}

// --- summary ----------------------------------------------------------------

void TForm1::mmSummaryClick()
{
    // The panel does not come to the front here: it appears when its summaryShown signal reaches
    // showSummaryScreen.
    summaryPanel()->chooseAndReadFolder();
}

SummaryPanel *TForm1::summaryPanel()
{
    // Made on first use: the start screen and the single record never need it.
    if (!paSummary) {
        // A child of centralArea like the other panels, so raise() orders it among them. Made
        // while its parent is on screen, it stays hidden until it is shown explicitly.
        paSummary = new SummaryPanel(m_dialogs, centralArea);
        SummaryPanel::Setup setup;
        // The paths are taken as they are at first use, whereas preparePictureFolder below reads
        // m_folders each time it is called.
        setup.recordFolder = m_folders.records;
        setup.pictureFolder = m_folders.pictures;
        // Unlike a chart picture, the report and the tables are the
        // program's own: their folder is made wherever it lies.
        setup.preparePictureFolder = [this](QString *error) {
            return records::ensureFolder(m_folders.pictures, records::FolderUse::Pictures, error);
        };
        setup.recordKey = m_settings.recordKey;
        setup.options = summary::summaryOptions(m_settings);
        paSummary->setSetup(setup);
        connect(paSummary, &SummaryPanel::summaryShown, this, &TForm1::showSummaryScreen);
    }
    return paSummary;
}

void TForm1::showSummaryScreen()
{
    paSummary->show();
    paSummary->raise();
    // The record opened before, or the rating under way, stays one click
    // away; the chart picture is saved from the chart screen only.
    if (mmChart->isVisible()) {
        // mmChart is visible only after a record was opened, and then both of its screens can be
        // reached from here.
        mmData->setEnabled(true);
        mmChart->setEnabled(true);
    } else if (mmNew->isVisible()) {
        // A rating under way has no chart item, and startSession does not show mmData, so the way
        // back to the rating has to be made visible. With neither item visible there is no screen
        // to return to.
        mmData->setVisible(true);
        mmData->setEnabled(true);
    }
    mmSaveChart->setEnabled(false);
}

} // namespace korvel::ui
