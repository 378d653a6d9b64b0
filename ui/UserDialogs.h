#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace korvel::ui {

struct FileDialogRequest
{
    QString title;
    QString initialFolder;
    QString fileName; // proposed file name or path; may be empty
    QString filter; // in Qt's form, e.g. "CRY files (*.cry)"
    bool confirmOverwrite = false;
};

struct FolderDialogRequest
{
    QString title;
    QString initialFolder;
};

struct ProgressRequest
{
    QString title;
    QString text; // until the first count
    QString cancellingText; // once Cancel was pressed, until the work stops
    // Work that ends sooner shows nothing.
    int delayMs = 500;
};

// The progress of one piece of long work, from its start to its end; gone
// with all it shows once destroyed. Used on the interface thread only.
class ProgressView
{
public:
    virtual ~ProgressView() = default;
    // done of total; a total below 0 is not known yet: a busy bar.
    virtual void show(const QString &text, qsizetype done, qsizetype total) = 0;
};

// The one seam for modal questions and file choices, so that tests can answer
// them in advance instead of hunting for dialogs.
class UserDialogs
{
public:
    virtual ~UserDialogs() = default;

    // Yes/No question with a caption of its own; true for Yes.
    virtual bool askYesNo(QWidget *parent, const QString &caption, const QString &text) = 0;
    virtual void showError(QWidget *parent, const QString &text) = 0;
    // An empty result means the user cancelled.
    virtual QString chooseFileToOpen(QWidget *parent, const FileDialogRequest &request) = 0;
    virtual QString chooseFileToSave(QWidget *parent, const FileDialogRequest &request) = 0;
    virtual QString chooseFolder(QWidget *parent, const FolderDialogRequest &request) = 0;
    // One of several answers, each a button; -1 when the user cancelled.
    virtual int askChoice(
        QWidget *parent, const QString &caption, const QString &text, const QStringList &choices)
        = 0;
    // The progress of work that starts now, window-modal with a Cancel that
    // calls cancel.
    virtual std::unique_ptr<ProgressView> startProgress(
        QWidget *parent, const ProgressRequest &request, std::function<void()> cancel)
        = 0;
};

// Sets up Qt's own file dialog for a request. A proposed file whose folder is
// missing keeps its whole path: accepting it then fails with an error instead
// of writing into whatever folder the dialog fell back to.
void prepareFileDialog(QFileDialog &dialog, const FileDialogRequest &request, QFileDialog::AcceptMode mode);
// Sets up Qt's own dialog for choosing a folder; a missing initial folder
// stands for the nearest one above it that exists.
void prepareFolderDialog(QFileDialog &dialog, const FolderDialogRequest &request);

// Qt's own dialogs. Their file dialog stores no history or state of its own:
// from the first one on, the per-user settings of QSettings' native format
// (Qt's own "QtProject" among them) have nowhere to go on Linux. Settings
// opened by file name are not touched.
class QtUserDialogs final : public UserDialogs
{
public:
    bool askYesNo(QWidget *parent, const QString &caption, const QString &text) override;
    void showError(QWidget *parent, const QString &text) override;
    QString chooseFileToOpen(QWidget *parent, const FileDialogRequest &request) override;
    QString chooseFileToSave(QWidget *parent, const FileDialogRequest &request) override;
    QString chooseFolder(QWidget *parent, const FolderDialogRequest &request) override;
    int askChoice(
        QWidget *parent, const QString &caption, const QString &text, const QStringList &choices) override;
    // A QProgressDialog, made only once the request's delay has passed.
    std::unique_ptr<ProgressView> startProgress(
        QWidget *parent, const ProgressRequest &request, std::function<void()> cancel) override;
};

} // namespace korvel::ui
