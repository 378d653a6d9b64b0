// The program writes only the files the user asks for: Qt's file dialog
// must leave nothing in the user's configuration folder.

#include "ui/UserDialogs.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class DialogStateTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir config;
    QTemporaryDir work;

    QStringList configFiles() const
    {
        QStringList found;
        QDirIterator it(config.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    // The dialog accepted as it opens, the way a user presses Enter on the
    // proposed name.
    QString useDialog(bool save)
    {
        QTimer::singleShot(0, this, [] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
                static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept, as its button does
        });
        korvel::ui::QtUserDialogs dialogs;
        korvel::ui::FileDialogRequest request;
        request.title = QStringLiteral("Запись");
        request.initialFolder = work.path();
        request.fileName = QStringLiteral("Иванов И.И..cry");
        request.filter = QStringLiteral("CRY files (*.cry)");
        return save ? dialogs.chooseFileToSave(nullptr, request) : dialogs.chooseFileToOpen(nullptr, request);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Before the first QSettings of the process, which fixes the folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        QVERIFY(config.isValid() && work.isValid());
    }

    void fileDialogsStoreNoStateOfTheirOwn()
    {
        QCOMPARE(useDialog(true), work.filePath(QStringLiteral("Иванов И.И..cry")));
        QFile record(work.filePath(QStringLiteral("Иванов И.И..cry")));
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.close();
        QCOMPARE(useDialog(false), work.filePath(QStringLiteral("Иванов И.И..cry")));
        QCOMPARE(configFiles().join(QStringLiteral(",")), QString());

        // Settings the program asks for by name are not touched.
        {
            QSettings own(config.filePath(QStringLiteral("own.ini")), QSettings::IniFormat);
            own.setValue(QStringLiteral("a"), 1);
        }
        QCOMPARE(configFiles(), QStringList { config.filePath(QStringLiteral("own.ini")) });
    }
};

QTEST_MAIN(DialogStateTest)
#include "tst_dialogstate.moc"
