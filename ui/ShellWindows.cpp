// The Windows desktop. The Win32 part below takes only plain types, so it
// compiles without Qt (KORVEL_SHELL_WIN32_ONLY) and can be checked on any
// machine with a Windows cross compiler; the Qt glue follows it.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

namespace korvel::ui::win32 {

// What takeOverScreen changed, so that restoreScreen can put it back.
struct ScreenTakeover
{
    bool workAreaChanged = false;
    RECT previousWorkArea {};
};

HWND findTaskbar()
{
    return FindWindowW(L"Shell_TrayWnd", nullptr);
}

void activateRussianKeyboardLayout()
{
    // A missing layout leaves the current input language; nothing to report.
    LoadKeyboardLayoutW(L"00000419", KLF_ACTIVATE);
}

void appendSystemMenuCommand(void *window, unsigned command, const std::wstring &text)
{
    HMENU menu = GetSystemMenu(static_cast<HWND>(window), FALSE);
    if (!menu)
        return;
    const UINT atEnd = static_cast<UINT>(-1);
    InsertMenuW(menu, atEnd, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    InsertMenuW(menu, atEnd, MF_BYPOSITION | MF_STRING, command, text.c_str());
}

// Our own command identifiers come back whole; only the system's SC_ values
// carry flags in their low bits.
bool isSystemCommand(const void *message, unsigned command)
{
    const auto *msg = static_cast<const MSG *>(message);
    return msg->message == WM_SYSCOMMAND && msg->wParam == command;
}

void takeOverScreen(ScreenTakeover &state)
{
    HWND taskbar = findTaskbar();
    if (!taskbar)
        return;
    ShowWindow(taskbar, SW_HIDE);

    RECT previous {};
    const bool known = SystemParametersInfoW(SPI_GETWORKAREA, 0, &previous, 0) != FALSE;
    RECT whole { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    if (SystemParametersInfoW(SPI_SETWORKAREA, 0, &whole, SPIF_SENDCHANGE) && known) {
        state.workAreaChanged = true;
        state.previousWorkArea = previous;
    }
}

// The work area is shared by every program on the desktop; leaving it at the
// whole screen would keep their windows under the taskbar after we are gone.
void restoreScreen(ScreenTakeover &state)
{
    if (HWND taskbar = findTaskbar())
        ShowWindow(taskbar, SW_SHOWNORMAL);
    if (state.workAreaChanged) {
        SystemParametersInfoW(SPI_SETWORKAREA, 0, &state.previousWorkArea, SPIF_SENDCHANGE);
        state.workAreaChanged = false;
    }
}

} // namespace korvel::ui::win32

#ifndef KORVEL_SHELL_WIN32_ONLY

#include "ui/Shell.h"

#include <QMainWindow>

#include <utility>

namespace korvel::ui {

namespace {

class WindowsShell final : public Shell
{
public:
    void activateRussianKeyboardLayout() override { win32::activateRussianKeyboardLayout(); }

    void addAboutCommand(QMainWindow *window, std::function<void()> showAbout) override
    {
        m_showAbout = std::move(showAbout);
        // "О программе"
        win32::appendSystemMenuCommand(reinterpret_cast<void *>(window->winId()), AboutCommandId,
            L"\u041E \u043F\u0440\u043E\u0433\u0440\u0430\u043C\u043C\u0435");
    }

    void takeOverScreen() override { win32::takeOverScreen(m_takeover); }
    void restoreScreen() override { win32::restoreScreen(m_takeover); }

    void showMainWindow(QMainWindow *window) override { window->showMaximized(); }

    // Every command goes on to the standard handling, ours included.
    bool handleNativeEvent(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType == QByteArrayLiteral("windows_generic_MSG") && m_showAbout
            && win32::isSystemCommand(message, AboutCommandId))
            m_showAbout();
        return false;
    }

private:
    std::function<void()> m_showAbout;
    win32::ScreenTakeover m_takeover;
};

} // namespace

std::unique_ptr<Shell> createPlatformShell()
{
    return std::make_unique<WindowsShell>();
}

// Windows has no signal for a file size limit.
void prepareProcess()
{ }

} // namespace korvel::ui

#endif
