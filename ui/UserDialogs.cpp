#include "ui/UserDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <vector>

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

// Qt's file dialog stores its history, last folder and layout whenever one
// is destroyed, in QSettings(UserScope, "QtProject") of the native format:
// QtProject.conf in the user's configuration folder, a file the program was
// never asked to write. Its folder for such settings becomes one that cannot
// hold a file, so the dialog starts afresh each time and stores nothing.
// Settings opened by file name, as the program's own are, stay untouched.
void keepDialogStateUnstored()
{
#ifndef Q_OS_WIN
    static const bool redirected = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
        return true;
    }();
    Q_UNUSED(redirected);
#endif
}

// With no window manager nobody hands the keyboard back once a dialog has
// gone, and the window underneath would stay deaf to keys.
void handBackKeyboard(QWidget *parent)
{
    if (parent && parent->window()->isVisible())
        parent->window()->activateWindow();
}

QString runFileDialog(QWidget *parent, const FileDialogRequest &request, QFileDialog::AcceptMode mode)
{
    keepDialogStateUnstored();
    QFileDialog dialog(parent);
    prepareFileDialog(dialog, request, mode);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    handBackKeyboard(parent);
    return accepted ? dialog.selectedFiles().value(0) : QString();
}

// Messages carry file names and texts from records: never read as markup.
QMessageBox::StandardButton runMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption,
    const QString &text, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    handBackKeyboard(parent);
    return answer;
}

// The dialog is made when it is due and destroyed with the view: Qt's own
// delayed showing would bring up a dialog of work that had ended already.
class QtProgress final : public QObject, public ProgressView
{
public:
    QtProgress(QWidget *parent, const ProgressRequest &request, std::function<void()> cancel)
        : m_parent(parent)
        , m_request(request)
        , m_cancel(std::move(cancel))
        , m_text(request.text)
    {
        if (m_request.delayMs <= 0) {
            open();
            return;
        }
        m_due.setSingleShot(true);
        connect(&m_due, &QTimer::timeout, this, &QtProgress::open);
        m_due.start(m_request.delayMs);
    }

    ~QtProgress() override
    {
        if (!m_dialog)
            return;
        // Out of the filter first: the dialog hides itself while it is
        // destroyed, when it is a QProgressDialog no more.
        QProgressDialog *dialog = m_dialog.data();
        m_dialog.clear();
        dialog->removeEventFilter(this);
        delete dialog;
        if (m_parent)
            handBackKeyboard(m_parent);
    }

    void show(const QString &text, qsizetype done, qsizetype total) override
    {
        m_text = text;
        m_done = done;
        m_total = total;
        if (m_dialog && !m_cancelled)
            apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The title bar's close button cancels too, and the dialog stays
        // until the work has stopped.
        if (watched == m_dialog && event->type() == QEvent::Close) {
            event->ignore();
            cancelled();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void open()
    {
        auto *dialog = new QProgressDialog(m_parent);
        dialog->setObjectName(QStringLiteral("dlgProgress"));
        dialog->setWindowTitle(m_request.title);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        auto *label = new QLabel(dialog);
        label->setTextFormat(Qt::PlainText);
        dialog->setLabel(label);
        // Set directly: QProgressDialog::setValue runs the event loop on a
        // modal dialog, where the work's end could destroy it underneath.
        m_bar = new QProgressBar(dialog);
        dialog->setBar(m_bar);
        // Named here: Qt's own "Cancel" stays English where its translations are missing.
        m_cancelButton = new QPushButton(QStringLiteral("Отмена"), dialog);
        dialog->setCancelButton(m_cancelButton);
        connect(dialog, &QProgressDialog::canceled, this, &QtProgress::cancelled);
        dialog->installEventFilter(this);
        m_dialog = dialog;
        apply();
        dialog->show();
    }

    void apply()
    {
        // Through the dialog, which grows to a longer text.
        m_dialog->setLabelText(m_text);
        if (m_total < 0) {
            m_bar->setRange(0, 0);
            return;
        }
        const int maximum = static_cast<int>(std::min<qsizetype>(m_total, std::numeric_limits<int>::max()));
        m_bar->setRange(0, std::max(maximum, 1));
        m_bar->setValue(static_cast<int>(std::clamp<qsizetype>(m_done, 0, maximum)));
    }

    void cancelled()
    {
        if (!m_cancelled) {
            m_cancelled = true;
            m_cancel();
        }
        // Qt's own cancel hides the dialog; it stays, saying that the work
        // is being stopped, until the view is destroyed.
        m_dialog->setLabelText(m_request.cancellingText);
        m_bar->setRange(0, 0);
        m_cancelButton->setEnabled(false);
        m_dialog->show();
    }

    QPointer<QWidget> m_parent;
    const ProgressRequest m_request;
    const std::function<void()> m_cancel;
    QString m_text;
    qsizetype m_done = 0;
    qsizetype m_total = -1;
    bool m_cancelled = false;
    QTimer m_due;
    QPointer<QProgressDialog> m_dialog;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

} // namespace

void prepareFileDialog(QFileDialog &dialog, const FileDialogRequest &request, QFileDialog::AcceptMode mode)
{
    // Qt's own dialog looks and behaves the same on every desktop, and under
    // a virtual display too.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(request.title);
    if (!request.filter.isEmpty())
        dialog.setNameFilter(request.filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);

    const QString start = startPath(request);
    if (start.isEmpty())
        return;
    if (request.fileName.isEmpty()) {
        // A missing folder leaves the dialog where it last was.
        if (QFileInfo(start).isDir())
            dialog.setDirectory(start);
        return;
    }
    const QFileInfo proposed(QFileInfo(start).absoluteFilePath());
    QString folder = proposed.path();
    if (QFileInfo(folder).isDir()) {
        dialog.selectFile(proposed.absoluteFilePath());
        return;
    }
    // The dialog cannot stand in a missing folder; it stands in the nearest
    // one that exists, with the rest of the path typed as the name.
    QString below = proposed.fileName();
    while (!QFileInfo(folder).isDir()) {
        const QFileInfo up(folder);
        if (up.path() == folder)
            break;
        below = up.fileName() + u'/' + below;
        folder = up.path();
    }
    dialog.setDirectory(folder);
    dialog.selectFile(below);
}

bool QtUserDialogs::askYesNo(QWidget *parent, const QString &caption, const QString &text)
{
    return runMessageBox(parent, QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::Yes)
        == QMessageBox::Yes;
}

void QtUserDialogs::showError(QWidget *parent, const QString &text)
{
    runMessageBox(parent, QMessageBox::Critical, QCoreApplication::applicationName(), text, QMessageBox::Ok,
        QMessageBox::Ok);
}

QString QtUserDialogs::chooseFileToOpen(QWidget *parent, const FileDialogRequest &request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptOpen);
}

QString QtUserDialogs::chooseFileToSave(QWidget *parent, const FileDialogRequest &request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptSave);
}

void prepareFolderDialog(QFileDialog &dialog, const FolderDialogRequest &request)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(request.title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // A folder not made yet (the record folder before the first save) is
    // stood for by the nearest one above it that exists.
    QString start = request.initialFolder.isEmpty() ? QString() : QDir::cleanPath(request.initialFolder);
    while (!start.isEmpty() && !QFileInfo(start).isDir()) {
        const QString up = QFileInfo(start).path();
        start = up == start ? QString() : up;
    }
    if (!start.isEmpty())
        dialog.setDirectory(start);
}

QString QtUserDialogs::chooseFolder(QWidget *parent, const FolderDialogRequest &request)
{
    keepDialogStateUnstored();
    QFileDialog dialog(parent);
    prepareFolderDialog(dialog, request);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    handBackKeyboard(parent);
    return accepted ? dialog.selectedFiles().value(0) : QString();
}

int QtUserDialogs::askChoice(
    QWidget *parent, const QString &caption, const QString &text, const QStringList &choices)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    std::vector<QAbstractButton *> buttons;
    for (const QString &choice : choices)
        buttons.push_back(box.addButton(choice, QMessageBox::AcceptRole));
    // Named here: Qt's own "Cancel" stays English where its translations are missing.
    box.setEscapeButton(box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole));
    if (!buttons.empty())
        box.setDefaultButton(static_cast<QPushButton *>(buttons.front()));
    box.exec();
    handBackKeyboard(parent);
    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return chosen == buttons.end() ? -1 : static_cast<int>(chosen - buttons.begin());
}

std::unique_ptr<ProgressView> QtUserDialogs::startProgress(
    QWidget *parent, const ProgressRequest &request, std::function<void()> cancel)
{
    return std::make_unique<QtProgress>(parent, request, std::move(cancel));
}

} // namespace korvel::ui
