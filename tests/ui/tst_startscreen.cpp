// The program builds its start screen first and the rest once that is on
// screen; afterwards the window must be the one built whole.

#include "ScriptedDialogs.h"

#include "records/ProgramSettings.h"
#include "ui/About.h"
#include "ui/u360.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using korvel::ui::TForm1;

class StartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void restFollowsTheFirstPaint();
    void aboutBoxBuildsTheRestFirst();
};

namespace {

// Every widget under the window, in stacking order: class, name, place and
// whether it is hidden.
QStringList widgetTree(const QWidget *root)
{
    QStringList lines;
    const std::function<void(const QWidget *, const QString &)> walk
        = [&](const QWidget *w, const QString &at) {
              int index = 0;
              for (const QObject *child : w->children()) {
                  const auto *widget = qobject_cast<const QWidget *>(child);
                  if (!widget || widget->isWindow())
                      continue;
                  const QString path = at + u'/' + QString::number(index++);
                  const QRect g = widget->geometry();
                  lines << QStringLiteral("%1 %2 %3 %4,%5 %6x%7 %8")
                               .arg(path, QString::fromLatin1(widget->metaObject()->className()),
                                   widget->objectName(), QString::number(g.x()), QString::number(g.y()),
                                   QString::number(g.width()), QString::number(g.height()),
                                   widget->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"));
                  walk(widget, path);
              }
          };
    walk(root, {});
    return lines;
}

struct Window
{
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    RecordingShell shell;
    korvel::records::ProgramSettings settings = korvel::records::defaultProgramSettings();
    TForm1 form;

    explicit Window(TForm1::Construction construction)
        : form(dialogs, shell, settings, folder.path() + u'/', nullptr, construction)
    {
        form.resize(1280, 1024);
        form.show();
    }
};

} // namespace

void StartupTest::restFollowsTheFirstPaint()
{
    Window whole(TForm1::Construction::Whole);
    Window first(TForm1::Construction::StartScreenFirst);
    QSignalSpy built(&first.form, &TForm1::panelContentsBuilt);
    QVERIFY(first.form.cbForm == nullptr); // not yet: the start screen does not show it
    QVERIFY(QTest::qWaitForWindowExposed(&first.form));
    QVERIFY(built.wait(5000));
    QTest::qWait(20); // scroll areas settle their bars in posted events

    QCOMPARE(widgetTree(&first.form), widgetTree(&whole.form));
    QCOMPARE(first.form.frontPanel(), first.form.paRegistration);
    first.form.buildPanelContents(); // once only
    QCOMPARE(built.size(), 1);
}

void StartupTest::aboutBoxBuildsTheRestFirst()
{
    Window first(TForm1::Construction::StartScreenFirst);
    korvel::ui::TAboutBox about(first.settings.viewerAccessCode);
    first.form.setAboutBox(&about);

    first.shell.showAbout(); // the system menu's "О программе", before any paint
    QVERIFY(first.form.cbForm != nullptr);
    QVERIFY(about.isVisible());
    QTest::mouseClick(about.OKButton, Qt::LeftButton);
    QVERIFY(!first.form.gbForm->isHidden()); // the choice of form is offered
}

QTEST_MAIN(StartupTest)
#include "tst_startscreen.moc"
