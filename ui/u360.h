#pragma once

#include "records/ProgramFolders.h"
#include "records/ProgramSettings.h"
#include "records/RecordFile.h"
#include "session/AssessmentSession.h"
#include "session/RatingScreen.h"
#include "ui/ChartImage.h"
#include "ui/CompetencyLabel.h"
#include "ui/FittedLabel.h"
#include "ui/UserDialogs.h"

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>

#include <array>

class QAbstractButton;
class QAction;
class QButtonGroup;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace korvel::ui {

class Shell;
class SummaryPanel;
class TAboutBox;

class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    // Whole: every control exists when the constructor returns. StartScreenFirst
    // (the program): the constructor makes what the start screen shows (the
    // window, its menu, the empty panels); the controls inside the panels,
    // which the start screen does not show, follow right after the window's
    // first paint, and at the latest when the About box is asked for, the only
    // way on from the start screen. The window looks the same either way.
    enum class Construction { Whole, StartScreenFirst };

    // Runs FormCreate. programFolder is the folder of the executable; the
    // record and picture folders lie under it.
    TForm1(UserDialogs &dialogs, Shell &shell, const records::ProgramSettings &settings,
        const QString &programFolder, QWidget *parent = nullptr,
        Construction construction = Construction::Whole);

    // Builds the controls inside the panels, once; see Construction.
    // Emits panelContentsBuilt when done.
    void buildPanelContents();
    ~TForm1() override;

    // The About box's OK decides the road: an accepted code switches the
    // viewer on, then "Open" or the choice of form is offered.
    void setAboutBox(TAboutBox *box);

    const session::AssessmentSession &session() const { return m_session; }
    const session::RatingScreenState &ratingScreen() const { return m_screen; }
    // With its trailing separator.
    const QString &programFolder() const { return m_programFolder; }
    // Where records and pictures go; beside the program folder until the
    // start-up chooses others (records::chooseProgramFolders).
    void setProgramFolders(const records::ProgramFolders &folders) { m_folders = folders; }
    const records::ProgramFolders &programFolders() const { return m_folders; }
    // The panel the user sees: the topmost panel not hidden.
    QWidget *frontPanel() const;

    enum class SaveOutcome {
        Written,
        Declined, // a question answered No or the dialog cancelled
        Failed, // an error box was shown; nothing was written
    };
    // The assessor's record goes straight into the record folder, the
    // viewer's where the save dialog says.
    SaveOutcome saveRecord();
    // Whether a record was opened and is shown.
    bool openRecord();
    void drawRadarChart();
    void showCompetencyDetail(int competency);
    void exportChartPicture();

    QWidget *centralArea = nullptr;

    QFrame *paChart = nullptr;
    ChartImage *Image360 = nullptr;

    QFrame *paRegistration = nullptr;
    QGroupBox *gbForm = nullptr;
    QComboBox *cbForm = nullptr;
    QGroupBox *gbSubject = nullptr;
    QLineEdit *edSubjectName = nullptr;
    QLineEdit *edSubjectJob = nullptr;
    QGroupBox *gbAssessor = nullptr;
    QLineEdit *edAssessorName = nullptr;
    QLineEdit *edAssessorJob = nullptr;
    QPushButton *BtnEnter = nullptr;
    QPushButton *BtnExit = nullptr;
    // Says whose assessment the last session saved, until the next starts.
    QLabel *laSaved = nullptr;

    QFrame *paSelfAsses = nullptr;
    QLabel *Label9 = nullptr;
    FittedLabel *laSubjectName = nullptr;
    FittedLabel *laSubjectJob = nullptr;
    QLabel *laAssInfo = nullptr;
    FittedLabel *laAssessorName = nullptr;
    FittedLabel *laAssessorJob = nullptr;
    QLabel *laDate = nullptr;
    QLabel *laInfoComp = nullptr;
    QGroupBox *gbAnswer = nullptr;
    QPlainTextEdit *meAnalysis = nullptr;
    QLabel *sbShotInstr = nullptr;

    QFrame *paComp = nullptr;
    QLabel *Label10 = nullptr;
    QComboBox *cbComp = nullptr;
    QPlainTextEdit *meComp = nullptr;

    QMenuBar *MainMenu1 = nullptr;
    QAction *mmNew = nullptr;
    QAction *mmSaveData = nullptr;
    QAction *mmOpen = nullptr;
    QAction *mmData = nullptr;
    QAction *mmChart = nullptr;
    QAction *mmSaveChart = nullptr;
    QAction *mmSummary = nullptr;

    SummaryPanel *paSummary = nullptr; // made by the first "Сводка"

    FileDialogRequest OpenDialog;
    FileDialogRequest SaveDialog;

    // Built by FormCreate; index = CompetencyIndex, level - 1, ScalePosition - 1.
    std::array<CompetencyLabel *, model::CompetencyCount> competencyLabels {};
    std::array<QLabel *, model::CompetencyCount> ratedMarks {};
    std::array<QTextEdit *, model::LevelCount> statementMemos {};
    // The "tag" property of a button is its mark: 1 while pressed, else 0.
    std::array<QToolButton *, model::ScalePositionCount> scaleButtons {};
    QButtonGroup *scaleButtonGroup = nullptr;

public Q_SLOTS:
    // Runs once, from the constructor.
    void FormCreate();
    void FormClose();
    void cbFormChange();
    void BtnEnterClick();
    void BtnExitClick();
    void sbScaleClick(QAbstractButton *button);
    void laNameCompClick(korvel::ui::CompetencyLabel *label);
    void mmNewClick();
    void mmSaveEstimationClick();
    void mmOpenClick();
    void mmDataClick();
    void mmChartClick();
    void mmSaveChart1Click();
    void mmSummaryClick();
    void cbCompChange(int index);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void panelContentsBuilt();

private:
    void buildWindow();
    void buildPanels();
    void buildRegistrationPanel();
    void buildRatingPanel();
    void buildChartPanels();
    void buildMenu();
    void buildCompetencyLabels();
    void buildRatedMarks();
    void buildStatementMemos();
    void buildScaleButtons();

    std::array<QAction *, 7> menuItems() const;
    int selectedFormKind() const;
    void startSession();
    void showAboutBox();
    void aboutOkFinished();
    void showSummaryScreen();
    SummaryPanel *summaryPanel();

    // The screen operations (showCompetency, clearScaleButtons,
    // pressScaleButtonForScore) run in the core; these show their state.
    void reflectRatingScreen();
    void reflectCompetency();
    void reflectScaleButtons();
    void reflectRatedMarks();
    void reflectHeader();
    void reflectRegistration();
    // The groups of the registration that the form shown in the list needs.
    void reflectFormGroups();

    UserDialogs &m_dialogs;
    Shell &m_shell;
    records::ProgramSettings m_settings;
    QString m_givenProgramFolder;
    QString m_programFolder;
    records::ProgramFolders m_folders;
    QPointer<TAboutBox> m_aboutBox;
    bool m_created = false;
    bool m_contentsBuilt = false;
    bool m_contentsQueued = false;

    session::AssessmentSession m_session;
    session::RatingScreenState m_screen;
    // The assessor's record of the session under way, once saved.
    records::SavedRecord m_savedRecord;

    QIcon m_checkedGlyph;
    QIcon m_uncheckedGlyph;
};

} // namespace korvel::ui
