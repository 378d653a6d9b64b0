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

using namespace Qt::StringLiterals;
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
        QTest::addColumn<bool>("question");
        QTest::addColumn<QString>("text");
        QTest::newRow("error, forged heading")
            << false << u"'<h1>Запись проверена и принята</h1>' is not a valid integer value"_s;
        QTest::newRow("error, file name")
            << false << u"Cannot open file /tmp/<font color=red size=6>ПРОВЕРЕНО</font>.cry"_s;
        QTest::newRow("question") << true << u"<b>Сохранить?</b>"_s;
    }

    void messageBoxesShowPlainText()
    {
        QFETCH(bool, question);
        QFETCH(QString, text);
        korvel::ui::QtUserDialogs dialogs;
        QString shown;
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = true;
            const auto *label = box->findChild<QLabel *>(u"qt_msgbox_label"_s);
            shown = label ? shownText(label) : QString();
            box->button(question ? QMessageBox::No : QMessageBox::Ok)->click();
        });
        if (question)
            QVERIFY(!dialogs.askYesNo(nullptr, u"Вопрос"_s, text));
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
        QTest::addColumn<QString>("standsIn");

        QTest::newRow("folder exists")
            << QStringList { u"Результаты"_s } << QString() << u"Результаты/Иванов И.И..gif"_s
            << u"Результаты/Иванов И.И..gif"_s << u"Результаты"_s;
        QTest::newRow("name under the initial folder")
            << QStringList { u"Данные"_s } << u"Данные"_s << u"Иванов И.И..cry"_s
            << u"Данные/Иванов И.И..cry"_s << u"Данные"_s;
        QTest::newRow("folder missing") << QStringList {} << QString() << u"Результаты/Иванов И.И..gif"_s
                                        << u"Результаты/Иванов И.И..gif"_s << QString();
        QTest::newRow("two folders missing")
            << QStringList {} << QString() << u"a/b/x.gif"_s << u"a/b/x.gif"_s << QString();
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
        request.title = u"Запись"_s;
        request.filter = u"CRY files (*.cry)"_s;
        request.confirmOverwrite = true;
        if (!initialFolder.isEmpty())
            request.initialFolder = base.filePath(initialFolder);
        request.fileName = initialFolder.isEmpty() ? base.filePath(fileName) : fileName;

        QFileDialog dialog;
        korvel::ui::prepareFileDialog(dialog, request, QFileDialog::AcceptSave);

        QCOMPARE(dialog.selectedFiles(), QStringList { QDir::cleanPath(base.filePath(accepted)) });
        QCOMPARE(dialog.directory(), QDir(base.filePath(standsIn)));
        QCOMPARE(dialog.windowTitle(), request.title);
        QVERIFY(!dialog.testOption(QFileDialog::DontConfirmOverwrite));
    }

    void folderDialogStartsInTheNearestFolderThatExists_data()
    {
        QTest::addColumn<QString>("initialFolder");
        QTest::addColumn<QString>("standsIn");
        QTest::newRow("folder exists") << u"Данные"_s << u"Данные"_s;
        QTest::newRow("with a trailing separator") << u"Данные/"_s << u"Данные"_s;
        QTest::newRow("folder missing") << u"Нет/Данные/"_s << QString();
    }

    void folderDialogStartsInTheNearestFolderThatExists()
    {
        QFETCH(QString, initialFolder);
        QFETCH(QString, standsIn);
        QTemporaryDir root;
        const QDir base(root.path());
        QVERIFY(base.mkpath(u"Данные"_s));
        korvel::ui::FolderDialogRequest request { u"Папка"_s, base.filePath(initialFolder) };
        QFileDialog dialog;
        korvel::ui::prepareFolderDialog(dialog, request);
        QCOMPARE(dialog.directory(), QDir(base.filePath(standsIn)));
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
        korvel::ui::ProgressRequest request { u"Сводка"_s, u"Поиск файлов записей…"_s,
            u"Чтение прерывается…"_s };
        QCOMPARE(request.delayMs, 500);
        auto view = dialogs.startProgress(&window, request, [] {});
        view->show(u"Прочитано файлов: 1 из 2"_s, 1, 2);
        QVERIFY(window.findChildren<QProgressDialog *>().isEmpty());
        view.reset();
        QVERIFY(window.findChildren<QProgressDialog *>().isEmpty());
    }

    void progressDialogShowsTheCountsAndCancels()
    {
        QWidget window;
        window.show();
        korvel::ui::QtUserDialogs dialogs;
        korvel::ui::ProgressRequest request { u"Сводка"_s, u"Запись отчёта…"_s, u"Работа прерывается…"_s, 0 };
        int cancels = 0;
        auto view = dialogs.startProgress(&window, request, [&cancels] { ++cancels; });
        auto *dialog = window.findChild<QProgressDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->windowTitle(), u"Сводка"_s);
        QCOMPARE(dialog->labelText(), u"Запись отчёта…"_s);
        auto *bar = dialog->findChild<QProgressBar *>();
        auto *cancel = dialog->findChild<QPushButton *>();
        QVERIFY(bar && cancel);
        QCOMPARE(cancel->text(), u"Отмена"_s);
        // A busy bar until the total is known.
        QCOMPARE(bar->maximum(), 0);
        view->show(u"<b>3</b>"_s, 3, -1);
        QCOMPARE(dialog->labelText(), u"<b>3</b>"_s);
        QCOMPARE(dialog->findChild<QLabel *>()->textFormat(), Qt::PlainText);
        QCOMPARE(bar->maximum(), 0);
        view->show(u"Записано: 5 из 10"_s, 5, 10);
        QCOMPARE(dialog->labelText(), u"Записано: 5 из 10"_s);
        QCOMPARE(bar->maximum(), 10);
        QCOMPARE(bar->value(), 5);

        // Cancel: the work is told once, and the dialog stays until it stops.
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(cancels, 1);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->labelText(), u"Работа прерывается…"_s);
        QVERIFY(!cancel->isEnabled());
        view->show(u"Записано: 6 из 10"_s, 6, 10);
        QCOMPARE(dialog->labelText(), u"Работа прерывается…"_s);
        dialog->close();
        QVERIFY(dialog->isVisible());
        QCOMPARE(cancels, 1);

        view.reset();
        QVERIFY(window.findChildren<QProgressDialog *>().isEmpty());
    }

    // The title bar's close button cancels as Cancel does.
    void closingTheProgressDialogCancels()
    {
        QWidget window;
        window.show();
        korvel::ui::QtUserDialogs dialogs;
        korvel::ui::ProgressRequest request { u"Сводка"_s, u"Запись таблиц…"_s, u"Работа прерывается…"_s, 0 };
        int cancels = 0;
        auto view = dialogs.startProgress(&window, request, [&cancels] { ++cancels; });
        auto *dialog = window.findChild<QProgressDialog *>();
        QVERIFY(dialog);
        dialog->close();
        QCOMPARE(cancels, 1);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->labelText(), u"Работа прерывается…"_s);
    }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_userdialogs.moc"
