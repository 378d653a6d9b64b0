#include "ui/Shell.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>

#include <csignal>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace korvel::ui {

namespace {

// X11 and Wayland desktops: a full-screen window already lies above every
// panel, and there is no system menu to extend.
class DesktopShell final : public Shell
{
public:
    // Keyboard layouts belong to the user's desktop session (its settings,
    // setxkbmap); there is no portable call for one program to switch them.
    void activateRussianKeyboardLayout() override { }

    void addAboutCommand(QMainWindow *window, std::function<void()> showAbout) override;

    // No taskbar to find and hide, no work area to widen: showMainWindow's
    // full-screen state covers the panels, and the desktop gets them back when
    // the window goes.
    void takeOverScreen() override { }
    void restoreScreen() override { }

    void showMainWindow(QMainWindow *window) override
    {
        // A kiosk may run with no window manager to carry out the full-screen
        // state; the window then covers the screen by its own geometry.
        window->setGeometry(window->screen()->geometry());
        window->showFullScreen();
    }

    bool handleNativeEvent(const QByteArray &, void *, qintptr *) override { return false; }
};

// The window's icon at the left end of the menu bar stands in for the system
// menu, and Alt+Space opens it as it would on Windows; it is the way to the
// About box.
void DesktopShell::addAboutCommand(QMainWindow *window, std::function<void()> showAbout)
{
    QMenuBar *bar = window->menuBar();
    // A desktop's global menu would take the corner button away.
    bar->setNativeMenuBar(false);

    auto *menu = new QMenu(window);
    menu->setObjectName(QStringLiteral("systemMenu"));
    QAction *close = menu->addAction(QStringLiteral("Закрыть"));
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    // Without a window manager nobody else answers Alt+F4.
    window->addAction(close);
    QObject::connect(close, &QAction::triggered, window, &QWidget::close);
    menu->addSeparator();
    QAction *about = menu->addAction(QStringLiteral("О программе"));
    QObject::connect(about, &QAction::triggered, window, [showAbout = std::move(showAbout)] { showAbout(); });

    auto *button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("systemMenuButton"));
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    button->setIcon(window->windowIcon());
    button->setAccessibleName(QStringLiteral("Системное меню"));
    QObject::connect(window, &QWidget::windowIconChanged, button, &QToolButton::setIcon);
    bar->setCornerWidget(button, Qt::TopLeftCorner);

    // popup(), not the button's own menu: that one runs a nested event loop.
    const auto openMenu = [button, menu] { menu->popup(button->mapToGlobal(QPoint(0, button->height()))); };
    QObject::connect(button, &QToolButton::clicked, menu, openMenu);
    auto *shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), window);
    QObject::connect(shortcut, &QShortcut::activated, menu, openMenu);

    // A full-screen window has no title bar, yet its caption carries the
    // registration's messages: show it at the right end of the menu bar.
    auto *caption = new QLabel(window->windowTitle(), bar);
    caption->setObjectName(QStringLiteral("captionLabel"));
    caption->setTextFormat(Qt::PlainText);
    caption->setContentsMargins(8, 0, 8, 0);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QObject::connect(window, &QWidget::windowTitleChanged, caption, &QLabel::setText);
    bar->setCornerWidget(caption, Qt::TopRightCorner);
}

} // namespace

std::unique_ptr<Shell> createPlatformShell()
{
    return std::make_unique<DesktopShell>();
}

void prepareProcess()
{
    std::signal(SIGXFSZ, SIG_IGN);
#ifdef __GLIBC__
    // The folder of PDFs builds a document on every core at once: a heap
    // given back to the system after each one faults its pages in again for
    // the next, a tenth of the time spent in the kernel. Fixed as glibc's own
    // rule would raise them, trim at twice the mmap threshold.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace korvel::ui
