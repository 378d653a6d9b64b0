#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <memory>

class QMainWindow;

namespace korvel::ui {

inline constexpr int AboutCommandId = 1025;

// What the main window needs of the desktop it runs on. One implementation
// per platform; nothing outside ui/ sees it.
class Shell
{
public:
    virtual ~Shell() = default;

    // Typing should give Russian letters from the start; failure is ignored.
    virtual void activateRussianKeyboardLayout() = 0;
    // Offers "О программе" (command 1025) where the window's system menu is,
    // or an equivalent that is always reachable; showAbout runs on it.
    virtual void addAboutCommand(QMainWindow *window, std::function<void()> showAbout) = 0;
    // Hides the taskbar and widens the work area to the whole screen when a
    // taskbar exists.
    virtual void takeOverScreen() = 0;
    // Undoes takeOverScreen when the main window closes.
    virtual void restoreScreen() = 0;
    // Shows the main window as the kiosk wants it.
    virtual void showMainWindow(QMainWindow *window) = 0;
    // Windows delivers the system command here from the window's native events.
    virtual bool handleNativeEvent(const QByteArray &eventType, void *message, qintptr *result) = 0;
};

std::unique_ptr<Shell> createPlatformShell();

// Process-wide settings the platform needs, made first thing in main(). On
// POSIX a file size limit (ulimit -f) must fail the write that crosses it,
// as a full disk does, instead of ending the program with SIGXFSZ.
void prepareProcess();

} // namespace korvel::ui
