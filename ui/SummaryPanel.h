#pragma once

#include "summary/Changes.h"
#include "summary/Plan.h"
#include "summary/Summary.h"
#include "summary/SummaryJob.h"
#include "ui/BackgroundTask.h"
#include "ui/UserDialogs.h"

#include <QByteArray>
#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSplitter;
class QTableView;

namespace korvel::ui {

class PeopleModel;
class PlanView;
class TeamView;
class PersonView;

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
    using FolderReader = summary::FolderReader;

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
    bool isReading() const { return m_reading; }
    // Reading, or writing the report or the tables: one at a time.
    bool isBusy() const;

    bool hasSummary() const { return !people().empty(); }
    const QString &folderRead() const { return m_folder; }
    const std::vector<summary::PersonSummary> &people() const;
    const std::vector<summary::UnreadableFile> &unreadableFiles() const { return m_unreadable; }
    const std::vector<summary::RepeatedRecord> &repeatedRecords() const { return m_repeats; }
    // The person whose figures are shown, or nullptr.
    const summary::PersonSummary *selectedPerson() const;
    // Selects the row of the people table (after sorting and filtering).
    void selectRow(int row);

    void saveReport();
    void exportCsv();
    // The workbook of the folder as it is now; the selected person gives the chart.
    void exportExcel();
    void showUnreadableFiles();
    QDialog *unreadableFilesDialog() const { return m_unreadableDialog; }
    // Asks for a plan of the round and shows its progress beside the people.
    void choosePlan();
    void loadPlan(const QString &path);
    // Asks for the earlier round's folder and shows what changed since.
    void chooseAndCompare();
    void compareWith(const QString &folder);
    // The comparison shown, or nullptr.
    const summary::RoundComparison *comparison() const { return m_changes.get(); }

    // Its controls, for the window's tests.
    QLabel *laSource = nullptr;
    QPushButton *btnUnreadable = nullptr;
    QPushButton *btnSaveReport = nullptr;
    QPushButton *btnExportCsv = nullptr;
    QPushButton *btnExportExcel = nullptr;
    QPushButton *btnPlan = nullptr;
    QPushButton *btnCompare = nullptr;
    QLabel *laCompared = nullptr;
    QLineEdit *edFilter = nullptr;
    QTableView *tvPeople = nullptr;
    QLabel *laPeopleNote = nullptr;
    TeamView *teamView = nullptr;
    PlanView *planView = nullptr;

    PeopleModel *peopleModel() const { return m_peopleModel; }
    QSortFilterProxyModel *peopleView() const { return m_peopleProxy; }
    // The selected person's side.
    PersonView *personView() const { return m_personView; }

Q_SIGNALS:
    // A folder was read and its summary is now on the panel.
    void summaryShown();
    // Reading ended, whatever came of it.
    void readingFinished();
    // The report or the tables were written, or failed, or were cancelled.
    void savingFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The earlier round read for a comparison, with its assessors.
    struct ReadOutcome
    {
        summary::FolderSummary summary;
        summary::AssessorTally assessors;
    };
    FolderReader defaultFolderReader(const summary::SummaryOptions &options) const;
    // What an export says when it could not be made, and when the folder
    // read again is no longer the one on the screen (%1 folder, %2 records,
    // %3 people read now, %4 records, %5 people on the screen).
    struct ExportTexts
    {
        QString failed;
        QString changed;
    };
    // A job over the folder on the screen, with its key, options and reader.
    std::shared_ptr<summary::SummaryJob> folderJob() const;
    void runExport(std::shared_ptr<summary::SummaryJob> job, const BackgroundTask::Texts &texts,
        const ExportTexts &said, std::shared_ptr<const void> keep);
    void buildPanel();
    void arrangeSides();
    QWidget *buildPeopleSide();
    void readingDone(summary::FolderSummary outcome);
    void takeSummary(
        const QString &folder, summary::FolderSummary outcome, const summary::SummaryOptions &options);
    void showPerson(const summary::PersonSummary *person);
    void currentPersonChanged();
    void openPerson(int person);
    void showPlanProgress();
    void comparisonDone(const QString &folder, std::shared_ptr<ReadOutcome> outcome);
    void showComparison();
    QString proposedPath(const QString &base, const QString &extension) const;
    bool preparePictureFolder();

    UserDialogs &m_dialogs;
    Setup m_setup;
    FolderReader m_reader;

    BackgroundTask *m_task = nullptr;
    // Reading under way.
    bool m_reading = false;
    QString m_folderBeingRead;
    summary::SummaryOptions m_optionsBeingRead;

    // The summary shown.
    QString m_folder;
    summary::SummaryOptions m_options;
    std::vector<summary::UnreadableFile> m_unreadable;
    std::vector<summary::RepeatedRecord> m_repeats; // read, but not counted
    qsizetype m_recordsRead = 0;
    qsizetype m_filesFound = 0;
    int m_selected = -1;

    PeopleModel *m_peopleModel = nullptr;
    QSortFilterProxyModel *m_peopleProxy = nullptr;
    PersonView *m_personView = nullptr;
    QSplitter *m_splitter = nullptr;
    bool m_arranged = false;
    QPointer<QDialog> m_unreadableDialog;
    summary::AssessorTally m_assessors;
    summary::AssessorTally m_assessorsBeingRead; // handed over with the summary it came with
    std::optional<summary::Plan> m_plan;
    QString m_planPath;
    // The earlier round, compared with the summary shown; shared with the
    // writing that runs off the interface thread.
    std::shared_ptr<const summary::RoundComparison> m_changes;
    QString m_earlierFolder;
};

} // namespace korvel::ui
