#pragma once

#include "summary/Summary.h"
#include "ui/UserDialogs.h"

#include <QByteArray>
#include <QDialog>
#include <QElapsedTimer>
#include <QFrame>
#include <QFutureWatcher>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSortFilterProxyModel;
class QSplitter;
class QTabWidget;
class QTableView;
class QTimer;
class QTreeWidget;
class QGridLayout;

namespace korvel::ui {

class CompetencyFiguresModel;
class DistributionView;
class OverlayChartView;
class SelfOthersWindowView;
class PeopleModel;

// The circle of raters on screen: the people of the folder read on the left,
// the figures of the selected person on the right, and the commands that save
// the report and the tables.
class SummaryPanel : public QFrame
{
    Q_OBJECT

public:
    struct Setup
    {
        QString recordFolder; // where the folder dialog starts
        QString pictureFolder; // where the report and the tables are proposed
        QByteArray recordKey;
        summary::SummaryOptions options;
        // Run before a save dialog proposes the picture folder, for a folder
        // the program makes itself; false with *error stops the saving.
        std::function<bool(QString *error)> preparePictureFolder;
    };

    // Reads folders the way summary::summarizeFolders does; called off the
    // interface thread. Tests put their own in front of the real one.
    using FolderReader = std::function<summary::FolderSummary(
        const QStringList &folders, const summary::ReadCallbacks &callbacks)>;

    SummaryPanel(UserDialogs &dialogs, QWidget *parent);
    ~SummaryPanel() override;

    void setSetup(const Setup &setup);
    const Setup &setup() const { return m_setup; }
    void setFolderReader(FolderReader reader);
    // summary::summarizeFolders with the record key and options of the setup.
    FolderReader defaultFolderReader() const;

    // Asks for a folder and starts reading it; the panel changes only once
    // the folder gave at least one readable record.
    void chooseAndReadFolder();
    void readFolder(const QString &folder);
    bool isReading() const { return m_watcher != nullptr; }
    // While reading; shown once the reading takes longer than half a second.
    QProgressDialog *progressDialog() const { return m_progress; }

    bool hasSummary() const { return !people().empty(); }
    const QString &folderRead() const { return m_folder; }
    const std::vector<summary::PersonSummary> &people() const;
    const std::vector<summary::UnreadableFile> &unreadableFiles() const { return m_unreadable; }
    // The person whose figures are shown, or nullptr.
    const summary::PersonSummary *selectedPerson() const;
    // Selects the row of the people table (after sorting and filtering).
    void selectRow(int row);

    void saveReport();
    void exportCsv();
    void showUnreadableFiles();
    // The chart at its own size, for a screen where the panel shows it smaller.
    void showFullChart();
    QDialog *unreadableFilesDialog() const { return m_unreadableDialog; }

    // Its controls, for the window's tests.
    QLabel *laSource = nullptr;
    QPushButton *btnUnreadable = nullptr;
    QPushButton *btnSaveReport = nullptr;
    QPushButton *btnExportCsv = nullptr;
    QLineEdit *edFilter = nullptr;
    QTableView *tvPeople = nullptr;
    QLabel *laPeopleNote = nullptr;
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

    PeopleModel *peopleModel() const { return m_peopleModel; }
    QSortFilterProxyModel *peopleView() const { return m_peopleProxy; }
    CompetencyFiguresModel *figuresModel() const { return m_figuresModel; }

Q_SIGNALS:
    // A folder was read and its summary is now on the panel.
    void summaryShown();
    // Reading ended, whatever came of it.
    void readingFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct ReadOutcome
    {
        summary::FolderSummary summary;
    };
    struct ReadProgress
    {
        std::atomic<qsizetype> done { 0 };
        std::atomic<qsizetype> total { 0 };
        std::atomic<bool> cancel { false };
    };

    FolderReader defaultFolderReader(const summary::SummaryOptions &options) const;
    void buildPanel();
    void arrangeSides();
    QWidget *buildPeopleSide();
    QWidget *buildPersonSide();
    void readingDone();
    void updateProgress();
    void takeSummary(const QString &folder, ReadOutcome outcome, const summary::SummaryOptions &options);
    void showPerson(const summary::PersonSummary *person);
    void fillLegend(const summary::PersonSummary &person);
    void fillLists(const summary::PersonSummary &person);
    void showDistribution(const QModelIndex &cell);
    void currentPersonChanged();
    QString proposedPath(const QString &base, const QString &extension) const;
    bool preparePictureFolder();

    UserDialogs &m_dialogs;
    Setup m_setup;
    FolderReader m_reader;

    // Reading under way.
    QFutureWatcher<ReadOutcome> *m_watcher = nullptr;
    std::shared_ptr<ReadProgress> m_progressState;
    QPointer<QProgressDialog> m_progress;
    QTimer *m_progressTimer = nullptr;
    QElapsedTimer m_readingClock;
    QString m_folderBeingRead;
    summary::SummaryOptions m_optionsBeingRead;

    // The summary shown.
    QString m_folder;
    summary::SummaryOptions m_options;
    std::vector<summary::UnreadableFile> m_unreadable;
    qsizetype m_recordsRead = 0;
    qsizetype m_filesFound = 0;
    int m_selected = -1;

    PeopleModel *m_peopleModel = nullptr;
    QSortFilterProxyModel *m_peopleProxy = nullptr;
    CompetencyFiguresModel *m_figuresModel = nullptr;
    QGridLayout *m_legendLayout = nullptr;
    QSplitter *m_splitter = nullptr;
    bool m_arranged = false;
    QPointer<QDialog> m_unreadableDialog;
};

} // namespace korvel::ui
