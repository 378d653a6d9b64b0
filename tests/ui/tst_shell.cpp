/*
 * Runs the desktop shell against a real main window: the icon button and the caption in the
 * corners of the menu bar, and the system menu with its about and close commands. init builds a
 * fresh shell and window before a test and cleanup takes them down, so no state carries over. The
 * tests open the menu through openMenu and press its items with mouse events at the place they are
 * drawn; the about command is seen through a counter.
 */
#include "ShownText.h"
#include "ui/Shell.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <memory>

// The desktop shell of X11 and Wayland; Windows has the real system menu.
class TestDesktopShell : public QObject
{
    Q_OBJECT

private:
    // Declared before the window, so that members are destroyed in the same order as in cleanup:
    // the window first, then the shell.
    std::unique_ptr<korvel::ui::Shell> shell;
    std::unique_ptr<QMainWindow> window;
    int aboutShown = 0;

    QToolButton *cornerButton() const
    {
        // Null when the corner is empty or holds another kind of widget.
        return qobject_cast<QToolButton *>(window->menuBar()->cornerWidget(Qt::TopLeftCorner));
    }

    QMenu *openMenu(const QString &how)
    {
        // Anything but "click" takes the keyboard way, Alt+Space. The result is null when the
        // window has no menu of that name, so callers check it.
        if (how == u"click")
            QTest::mouseClick(cornerButton(), Qt::LeftButton);
        else
            QTest::keyClick(window.get(), Qt::Key_Space, Qt::AltModifier);
        return window->findChild<QMenu *>(QStringLiteral("systemMenu"));
    }

    static QAction *action(QMenu *menu, const QString &text)
    {
        const QList<QAction *> actions = menu->actions();
        for (QAction *a : actions) {
            if (a->text() == text)
                return a;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows extends the real system menu");
#endif
        // Standard paths lead to test locations from here on, away from the user's own settings.
        QStandardPaths::setTestModeEnabled(true);
    }

    void init()
    {
        shell = korvel::ui::createPlatformShell();
        window = std::make_unique<QMainWindow>();
        window->setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
        window->menuBar()->addAction(QStringLiteral("Data"));
        aboutShown = 0;
        shell->addAboutCommand(window.get(), [this] { ++aboutShown; });
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void cleanup()
    {
        window.reset();
        shell.reset();
    }

    void iconButtonStandsAtTheLeftEndOfTheMenuBar()
    {
        QToolButton *button = cornerButton();
        QVERIFY(button);
        QVERIFY(button->isVisible());
        QVERIFY(!button->icon().isNull());
        QMenuBar *bar = window->menuBar();
        const QRect firstItem = bar->actionGeometry(bar->actions().constFirst());
        // QRect::right is the last pixel inside (x + width − 1), so the button may still touch the
        // first item without overlapping it.
        QVERIFY(button->geometry().right() < firstItem.left());
    }

    void menuOpens_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("icon button") << QStringLiteral("click");
        QTest::newRow("Alt+Space") << QStringLiteral("keyboard");
    }

    void menuOpens()
    {
        QFETCH(QString, how);
        QMenu *menu = openMenu(how);
        QVERIFY(menu);
        QVERIFY(QTest::qWaitForWindowExposed(menu));

        QAction *about = action(menu, QStringLiteral("О программе"));
        QVERIFY(about);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(about).center());
        QCOMPARE(aboutShown, 1);
        QVERIFY(!menu->isVisible());
        QVERIFY(window->isVisible());
    }

    void captionStaysVisibleWithoutATitleBar()
    {
        auto *caption = qobject_cast<QLabel *>(window->menuBar()->cornerWidget(Qt::TopRightCorner));
        QVERIFY(caption);
        QVERIFY(caption->isVisible());
        window->setWindowTitle(QStringLiteral("Вы не указали форму оценки"));
        QCOMPARE(caption->text(), QStringLiteral("Вы не указали форму оценки"));
        // A label left to detect the format itself would render this as red text; the title has to
        // appear letter by letter.
        const QString markup = QStringLiteral("<font color=red size=6>ПРОВЕРЕНО</font>");
        window->setWindowTitle(markup);
        QCOMPARE(shownText(caption), markup);
    }

    void closeCommandClosesTheWindow()
    {
        QMenu *menu = openMenu(QStringLiteral("click"));
        QVERIFY(menu);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QAction *close = action(menu, QStringLiteral("Закрыть"));
        QVERIFY(close);
        QCOMPARE(close->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(close).center());
        QVERIFY(!window->isVisible());
        QCOMPARE(aboutShown, 0);
    }
};

QTEST_MAIN(TestDesktopShell)
#include "tst_shell.moc"
