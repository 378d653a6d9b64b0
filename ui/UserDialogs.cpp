#include "ui/UserDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace korvel::ui {

namespace {

// The folder to open in, with the proposed file selected when there is one.
QString startPath(const FileDialogRequest &request)
{
    if (request.fileName.isEmpty())
        return request.initialFolder;
    if (request.initialFolder.isEmpty() || QFileInfo(request.fileName).isAbsolute())
        return request.fileName;
    return QDir(request.initialFolder).filePath(request.fileName);
}

// Qt's own file dialogs look and behave the same on every desktop, and under
// a virtual display too.
constexpr QFileDialog::Option QtFileDialog = QFileDialog::DontUseNativeDialog;

} // namespace

bool QtUserDialogs::askYesNo(QWidget *parent, const QString &caption, const QString &text)
{
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

void QtUserDialogs::showError(QWidget *parent, const QString &text)
{
    QMessageBox::critical(parent, QCoreApplication::applicationName(), text);
}

QString QtUserDialogs::chooseFileToOpen(QWidget *parent, const FileDialogRequest &request)
{
    return QFileDialog::getOpenFileName(
        parent, request.title, startPath(request), request.filter, nullptr, QtFileDialog);
}

QString QtUserDialogs::chooseFileToSave(QWidget *parent, const FileDialogRequest &request)
{
    QFileDialog::Options options = QtFileDialog;
    if (!request.confirmOverwrite)
        options |= QFileDialog::DontConfirmOverwrite;
    return QFileDialog::getSaveFileName(
        parent, request.title, startPath(request), request.filter, nullptr, options);
}

} // namespace korvel::ui
