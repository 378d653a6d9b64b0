// The window files records and pictures where the start-up told it to: the
// assessor's records and the dialogs go there, and folders away from the
// program are made on demand.

#include "RoadTestHelpers.h"

#include "records/ProgramFolders.h"
#include "records/RecordFile.h"

#include <QDir>
#include <QFileInfo>

using korvel::ui::TForm1;

// Both tests hand the window folders under user/ before its first menu action, then drive it
// through clicks and menu items. They check the paths that reach the scripted dialogs and the
// files left on disk.
class FoldersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordsGoToTheChosenFolder();
    void picturesGoToTheChosenFolder();
};

namespace {

// The folders of an installed program: under the user's data folder.
korvel::records::ProgramFolders userFolders(const road::Program &p)
{
    korvel::records::ProgramFolders folders;
    folders.records = p.path(QStringLiteral("user/Данные/"));
    folders.pictures = p.path(QStringLiteral("user/Результаты/"));
    folders.recordsBeside = false;
    folders.picturesBeside = false;
    return folders;
}

} // namespace

void FoldersTest::recordsGoToTheChosenFolder()
{
    road::Program p;
    TForm1 &w = *p.window;
    w.setProgramFolders(userFolders(p));
    p.registerAndEnter(0, { QStringLiteral("Иванов И.И."), QStringLiteral("Инженер"), {}, {} });
    QTest::mouseClick(w.scaleButtons[6], Qt::LeftButton);

    // The file is named after the person, whose name already ends in a dot, so adding .cry leaves
    // two dots in a row.
    const QString record = p.path(QStringLiteral("user/Данные/Иванов И.И..cry"));
    p.dialogs.yesNoAnswers = { true }; // one competency rated
    w.mmSaveData->trigger();

    QCOMPARE(p.dialogs.errors, QStringList());
    // Saving asked for no file name: the window picked folder and name itself.
    QVERIFY(p.dialogs.saveRequests.empty());
    QVERIFY(QFileInfo(record).isFile());
    QVERIFY(!QFileInfo::exists(p.recordFolder())); // nothing beside the program

    p.aboutOk(QStringLiteral("vexa"));
    // An empty name is what Qt's file dialogs return on cancel. Only the folder proposed in the
    // request matters here.
    p.dialogs.filesToOpen = { QString() };
    w.mmOpen->trigger();
    // Compared as QDir, so the slash that ends the path in userFolders() makes no difference.
    QCOMPARE(QDir(p.dialogs.openRequests.back().initialFolder), QDir(p.path(QStringLiteral("user/Данные"))));
}

void FoldersTest::picturesGoToTheChosenFolder()
{
    road::Program p;
    TForm1 &w = *p.window;
    w.setProgramFolders(userFolders(p));
    korvel::session::AssessmentSession s;
    s.formKind = 3;
    s.subjectName = QStringLiteral("Петров П.П.");
    s.assessorName = QStringLiteral("Сидоров С.С.");
    s.dateText = QStringLiteral("05.03.2004");
    s.scores.fill(7);
    // The record lies outside both chosen folders, so the folder proposed for the picture cannot
    // simply be the one the record was opened from.
    const QString record = p.path(QStringLiteral("record.cry"));
    QString error;
    QVERIFY2(korvel::records::saveRecordFile(record, s, p.settings.recordKey, &error), qPrintable(error));

    p.aboutOk(QStringLiteral("vexa"));
    p.dialogs.filesToOpen = { record };
    w.mmOpen->trigger();
    w.mmChart->trigger();
    // Subject, hyphen, assessor: the answer given to the dialog is also the full path the window
    // must propose by itself.
    const QString picture = p.path(QStringLiteral("user/Результаты/Петров П.П.-Сидоров С.С..gif"));
    p.dialogs.filesToSave = { picture };
    w.mmSaveChart->trigger();

    QCOMPARE(p.dialogs.errors, QStringList());
    QCOMPARE(
        QDir(p.dialogs.saveRequests.back().initialFolder), QDir(p.path(QStringLiteral("user/Результаты"))));
    QCOMPARE(p.dialogs.saveRequests.back().fileName, picture);
    // Nothing in the test creates user/Результаты, so the file can exist only if the folder was
    // made along the way.
    QVERIFY(QFileInfo(picture).isFile());
}

QTEST_MAIN(FoldersTest)
#include "tst_folders.moc"
