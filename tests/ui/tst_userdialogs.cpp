/*
 * Checks the Qt side of the user dialogs: message boxes, file and folder dialogs, and the progress
 * dialog. A message box blocks its caller, so a timer set beforehand reads and answers it from
 * inside the box's own event loop. File and folder dialogs are only prepared from a request and
 * then asked for their state, without being run. Progress dialogs are looked up among the children
 * of the window they were started for, then clicked and closed like any widget. Slots ending in
 * _data fill the table of rows that the slot of the same name runs through.
 */
#include "ShownText.h"
#include "ui/UserDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using korvel::ui::FileDialogRequest;

// What Qt's file dialog would hand back if the user accepted it as it opens.
class TestFileDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Error texts carry file names and texts from records; the box shows them
    // as they are, never as markup.
    void messageBoxesShowPlainText_data()
    {
        // The column names and types have to agree with the QFETCH lines of the test, which finds
        // them by name at run time.
        QTest::addColumn<bool>("question");
        QTest::addColumn<QString>("text");
        // The texts hold real tags because a message box left at its default format guesses
        // whether a text is markup. Drawn as such, the tags would vanish and the rest would look
        // like a message of the program.
        QTest::newRow("error, forged heading")
            << false << QStringLiteral("'<h1>Запись проверена и принята</h1>' is not a valid integer value");
        QTest::newRow("error, file name")
            << false << QStringLiteral("Cannot open file /tmp/<font color=red size=6>ПРОВЕРЕНО</font>.cry");
        QTest::newRow("question") << true << QStringLiteral("<b>Сохранить?</b>");
    }

    void messageBoxesShowPlainText()
    {
        // Both calls return only when their box is closed, so the lambda may hold the locals by
        // reference: they are still alive when it runs.
        QFETCH(bool, question);
        QFETCH(QString, text);
        korvel::ui::QtUserDialogs dialogs;
        QString shown;
        bool seen = false;
        // Has to be set before the dialog is called, as nothing after that call runs until the box
        // is gone. The timer fires once the box's event loop starts.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Keeps a box that was found and answered apart from one that was not there, so that
            // the empty text of the second case is not taken for a result.
            seen = true;
            // Qt gives the label with the message this object name, which tells it from the box's
            // other labels. If it is not found, the text stays empty and the comparison at the end
            // fails.
            const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            shown = label ? shownText(label) : QString();
            // The click comes last because it closes the box. A question is answered with No, so
            // askYesNo must return false.
            box->button(question ? QMessageBox::No : QMessageBox::Ok)->click();
        });
        if (question)
            QVERIFY(!dialogs.askYesNo(nullptr, QStringLiteral("Вопрос"), text));
        else
            dialogs.showError(nullptr, text);
        QVERIFY(seen);
        QCOMPARE(shown, text);
    }

    void proposedFileIsWhatAcceptingGives_data()
    {
        QTest::addColumn<QStringList>("existing"); // folders made first, under the temporary one
        QTest::addColumn<QString>("initialFolder");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("accepted");
        // The folder the dialog should stand in, relative to the temporary one; empty means the
        // temporary folder itself.
        QTest::addColumn<QString>("standsIn");

        QTest::newRow("folder exists")
            << QStringList { QStringLiteral("Результаты") } << QString()
            << QStringLiteral("Результаты/Иванов И.И..gif") << QStringLiteral("Результаты/Иванов И.И..gif")
            << QStringLiteral("Результаты");
        // Here the name comes without a folder and must be joined to the initial one. The names
        // have full stops before the suffix, so cutting at the first dot would spoil them.
        QTest::newRow("name under the initial folder")
            << QStringList { QStringLiteral("Данные") } << QStringLiteral("Данные")
            << QStringLiteral("Иванов И.И..cry") << QStringLiteral("Данные/Иванов И.И..cry")
            << QStringLiteral("Данные");
        // The dialog cannot stand in a folder that does not exist, so it falls back to the nearest
        // one above, but the path it gives must keep the missing part. The next row does the same
        // over two levels.
        QTest::newRow("folder missing")
            << QStringList {} << QString() << QStringLiteral("Результаты/Иванов И.И..gif")
            << QStringLiteral("Результаты/Иванов И.И..gif") << QString();
        QTest::newRow("two folders missing") << QStringList {} << QString() << QStringLiteral("a/b/x.gif")
                                             << QStringLiteral("a/b/x.gif") << QString();
    }

    void proposedFileIsWhatAcceptingGives()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, initialFolder);
        QFETCH(QString, fileName);
        QFETCH(QString, accepted);
        QFETCH(QString, standsIn);

        QTemporaryDir root;
        const QDir base(root.path());
        for (const QString &folder : existing)
            QVERIFY(base.mkpath(folder));
        FileDialogRequest request;
        request.title = QStringLiteral("Запись");
        request.filter = QStringLiteral("CRY files (*.cry)");
        request.confirmOverwrite = true;
        if (!initialFolder.isEmpty())
            request.initialFolder = base.filePath(initialFolder);
        // Without an initial folder the name carries the full path; with one it stays bare, so
        // both ways of asking are covered.
        request.fileName = initialFolder.isEmpty() ? base.filePath(fileName) : fileName;

        QFileDialog dialog;
        korvel::ui::prepareFileDialog(dialog, request, QFileDialog::AcceptSave);

        // Accepting the dialog would give this path, so it can be checked without showing it. The
        // expected path is cleaned to the form in which Qt returns it.
        QCOMPARE(dialog.selectedFiles(), QStringList { QDir::cleanPath(base.filePath(accepted)) });
        QCOMPARE(dialog.directory(), QDir(base.filePath(standsIn)));
        QCOMPARE(dialog.windowTitle(), request.title);
        QVERIFY(!dialog.testOption(QFileDialog::DontConfirmOverwrite));
    }

    void folderDialogStartsInTheNearestFolderThatExists_data()
    {
        QTest::addColumn<QString>("initialFolder");
        QTest::addColumn<QString>("standsIn");
        QTest::newRow("folder exists") << QStringLiteral("Данные") << QStringLiteral("Данные");
        QTest::newRow("with a trailing separator") << QStringLiteral("Данные/") << QStringLiteral("Данные");
        // Neither "Нет" nor "Данные" below it exists, so the search goes up two levels to the
        // temporary folder. The folder "Данные" made in the test lies elsewhere and must not be
        // picked.
        QTest::newRow("folder missing") << QStringLiteral("Нет/Данные/") << QString();
    }

    void folderDialogStartsInTheNearestFolderThatExists()
    {
        QFETCH(QString, initialFolder);
        QFETCH(QString, standsIn);
        QTemporaryDir root;
        const QDir base(root.path());
        QVERIFY(base.mkpath(QStringLiteral("Данные")));
        korvel::ui::FolderDialogRequest request { QStringLiteral("Папка"), base.filePath(initialFolder) };
        QFileDialog dialog;
        korvel::ui::prepareFolderDialog(dialog, request);
        QCOMPARE(dialog.directory(), QDir(base.filePath(standsIn)));
        // In this mode the dialog chooses folders and not files.
        QCOMPARE(dialog.fileMode(), QFileDialog::Directory);
        QCOMPARE(dialog.windowTitle(), request.title);
    }

    // Qt's own progress dialog is made only when due and goes with the view:
    // none is left to come up over what the window shows next.
    void progressDialogIsMadeWhenDueAndGoesWithTheView()
    {
        QWidget window;
        window.show();
        korvel::ui::QtUserDialogs dialogs;
        korvel::ui::ProgressRequest request { QStringLiteral("Сводка"),
            QStringLiteral("Поиск файлов записей…"), QStringLiteral("Чтение прерывается…") };
        // The request leaves the delay out, so this pins the default that the next checks rest on:
        // they run at once, long before 500 ms are over.
        QCOMPARE(request.delayMs, 500);
        auto view = dialogs.startProgress(&window, request, [] {});
        view->show(QStringLiteral("Прочитано файлов: 1 из 2"), 1, 2);
        // A dialog made early and merely kept hidden would be found here too, since findChildren
        // does not look at visibility.
        QVERIFY(window.findChildren<QProgressDialog *>().isEmpty());
        view.reset();
        QVERIFY(window.findChildren<QProgressDialog *>().isEmpty());
    }

    void progressDialogShowsTheCountsAndCancels()
    {
        QWidget window;
        window.show();
        korvel::ui::QtUserDialogs dialogs;
        // The last value sets the delay to 0, so the dialog is there as soon as startProgress
        // returns and no waiting is needed.
        korvel::ui::ProgressRequest request { QStringLiteral("Сводка"), QStringLiteral("Запись отчёта…"),
            QStringLiteral("Работа прерывается…"), 0 };
        int cancels = 0;
        auto view = dialogs.startProgress(&window, request, [&cancels] { ++cancels; });
        auto *dialog = window.findChild<QProgressDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Сводка"));
        QCOMPARE(dialog->labelText(), QStringLiteral("Запись отчёта…"));
        auto *bar = dialog->findChild<QProgressBar *>();
        auto *cancel = dialog->findChild<QPushButton *>();
        QVERIFY(bar && cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
        // A busy bar until the total is known.
        QCOMPARE(bar->maximum(), 0);
        // A total of -1 means not known yet: the text changes, but the bar keeps its maximum of 0,
        // which Qt draws as busy. The tags in the text must stay visible as typed.
        view->show(QStringLiteral("<b>3</b>"), 3, -1);
        QCOMPARE(dialog->labelText(), QStringLiteral("<b>3</b>"));
        QCOMPARE(dialog->findChild<QLabel *>()->textFormat(), Qt::PlainText);
        QCOMPARE(bar->maximum(), 0);
        view->show(QStringLiteral("Записано: 5 из 10"), 5, 10);
        QCOMPARE(dialog->labelText(), QStringLiteral("Записано: 5 из 10"));
        QCOMPARE(bar->maximum(), 10);
        QCOMPARE(bar->value(), 5);

        // Cancel: the work is told once, and the dialog stays until it stops.
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(cancels, 1);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->labelText(), QStringLiteral("Работа прерывается…"));
        // With the button disabled a second click cannot tell the work to stop again.
        QVERIFY(!cancel->isEnabled());
        // Work that is stopping may still report progress; the late text must not replace the
        // notice that it is being interrupted.
        view->show(QStringLiteral("Записано: 6 из 10"), 6, 10);
        QCOMPARE(dialog->labelText(), QStringLiteral("Работа прерывается…"));
        // Closing after a cancel neither hides the dialog nor counts as another cancel.
        dialog->close();
        QVERIFY(dialog->isVisible());
        QCOMPARE(cancels, 1);

        // Letting go of the view has to delete the dialog at once. No event loop runs before the
        // next check, so a deletion put off until later would still leave a child to be found.
        view.reset();
        QVERIFY(window.findChildren<QProgressDialog *>().isEmpty());
    }

    // The title bar's close button cancels as Cancel does.
    void closingTheProgressDialogCancels()
    {
        QWidget window;
        window.show();
        korvel::ui::QtUserDialogs dialogs;
        korvel::ui::ProgressRequest request { QStringLiteral("Сводка"), QStringLiteral("Запись таблиц…"),
            QStringLiteral("Работа прерывается…"), 0 };
        int cancels = 0;
        auto view = dialogs.startProgress(&window, request, [&cancels] { ++cancels; });
        auto *dialog = window.findChild<QProgressDialog *>();
        QVERIFY(dialog);
        // close() sends the same close event as the title bar's button. The dialog has to refuse
        // it, since it goes only with the view.
        dialog->close();
        QCOMPARE(cancels, 1);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->labelText(), QStringLiteral("Работа прерывается…"));
    }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_userdialogs.moc"
