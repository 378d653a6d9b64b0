// The Windows shell layer against the real desktop of Wine: run inside the
// virtual desktop "shell", where a taskbar exists. Prints one line per failed
// check and exits with 1 when any failed. What Wine does not do itself (switch
// the layout, announce the work-area change) the calling script reads from
// Wine's trace.

#include "ui/Shell.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

int failures = 0;

void check(bool ok, const char *what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    std::fflush(stdout);
    if (!ok)
        ++failures;
}

bool sameRect(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT workArea()
{
    RECT r {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

bool taskbarVisible()
{
    HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
    return taskbar && IsWindowVisible(taskbar);
}

// What the main window does with its native events, recorded.
class Window : public QMainWindow
{
public:
    explicit Window(korvel::ui::Shell &shell)
        : m_shell(shell)
    { }

    std::vector<WPARAM> systemCommands; // every WM_SYSCOMMAND seen
    std::vector<bool> handled; // what the shell answered for each

protected:
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override
    {
        const bool taken = m_shell.handleNativeEvent(eventType, message, result);
        const auto *msg = static_cast<const MSG *>(message);
        if (msg->message == WM_SYSCOMMAND) {
            systemCommands.push_back(msg->wParam);
            handled.push_back(taken);
        }
        return taken || QMainWindow::nativeEvent(eventType, message, result);
    }

private:
    korvel::ui::Shell &m_shell;
};

void pressKey(WORD key, bool down)
{
    INPUT input {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
    Sleep(30);
}

void tapKey(WORD key)
{
    pressKey(key, true);
    pressKey(key, false);
}

// Lets the event loop run until done() holds or the time is up.
bool waitFor(const std::function<bool()> &done, int milliseconds = 5000)
{
    const DWORD until = GetTickCount() + static_cast<DWORD>(milliseconds);
    while (!done()) {
        if (GetTickCount() > until)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        Sleep(10);
    }
    return true;
}

std::wstring menuText(HMENU menu, int position)
{
    wchar_t text[128] {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 128, MF_BYPOSITION);
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const std::unique_ptr<korvel::ui::Shell> shell = korvel::ui::createPlatformShell();
    Window window(*shell);
    window.setWindowTitle(QStringLiteral("shell check"));
    int aboutShown = 0;

    check(taskbarVisible(), "the desktop has a visible taskbar to begin with");
    const RECT before = workArea();
    const RECT screen { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    check(!sameRect(before, screen), "the work area leaves the taskbar out to begin with");

    shell->activateRussianKeyboardLayout();
    shell->addAboutCommand(&window, [&] { ++aboutShown; });
    shell->takeOverScreen();
    check(!taskbarVisible(), "takeOverScreen hides the taskbar");
    check(sameRect(workArea(), screen), "takeOverScreen makes the work area the whole screen");

    // The system menu ends with a separator and "О программе" as 1025.
    HWND hwnd = reinterpret_cast<HWND>(window.winId());
    std::printf(
        "main window hwnd=0x%llx\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(hwnd)));
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    const int count = menu ? GetMenuItemCount(menu) : 0;
    check(count >= 2, "the system menu exists");
    if (count >= 2) {
        MENUITEMINFOW separator { sizeof separator, MIIM_FTYPE, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0 };
        GetMenuItemInfoW(menu, static_cast<UINT>(count - 2), TRUE, &separator);
        check((separator.fType & MFT_SEPARATOR) != 0, "a separator stands before the last item");
        check(GetMenuItemID(menu, count - 1) == korvel::ui::AboutCommandId, "the last item is command 1025");
        check(menuText(menu, count - 1) == L"\u041E \u043F\u0440\u043E\u0433\u0440\u0430\u043C\u043C\u0435",
            "the last item reads \"О программе\"");
    }

    shell->showMainWindow(&window);
    check(waitFor([&] { return window.isVisible() && IsZoomed(hwnd); }), "the main window shows maximised");
    SetForegroundWindow(hwnd);
    check(
        waitFor([&] { return GetForegroundWindow() == hwnd; }, 3000), "the main window is in the foreground");

    // Alt+Space opens the system menu; Up from its first item wraps to the
    // last one, "О программе"; Enter chooses it. From a thread of its own:
    // this one sits in the menu's modal loop meanwhile. The chord goes in one
    // SendInput: Wine forgets a held Alt between two calls.
    std::thread typist([] {
        INPUT chord[4] {};
        const WORD keys[4] = { VK_MENU, VK_SPACE, VK_SPACE, VK_MENU };
        for (int i = 0; i < 4; ++i) {
            chord[i].type = INPUT_KEYBOARD;
            chord[i].ki.wVk = keys[i];
            chord[i].ki.dwFlags = (i == 0 || i == 1) ? 0 : KEYEVENTF_KEYUP;
        }
        SendInput(4, chord, sizeof chord[0]);
        Sleep(700);
        tapKey(VK_UP);
        Sleep(200);
        tapKey(VK_RETURN);
    });
    const bool reached = waitFor([&] { return aboutShown > 0; });
    typist.join();
    check(reached, "choosing \"О программе\" from the keyboard reaches the window");
    for (WPARAM command : window.systemCommands)
        std::printf("system command seen: 0x%llx\n", static_cast<unsigned long long>(command));
    check(aboutShown == 1, "the command arrives once");
    bool aboutPassedOn = false;
    for (std::size_t i = 0; i < window.systemCommands.size(); ++i) {
        if (window.systemCommands[i] == korvel::ui::AboutCommandId)
            aboutPassedOn = !window.handled[i];
    }
    check(aboutPassedOn, "command 1025 goes on to the standard handling too");

    // Any other command is passed on, and the shell leaves it alone; a real
    // one (minimise) still does its work.
    const WPARAM others[] = { SC_KEYMENU, SC_CLOSE, SC_MOVE, korvel::ui::AboutCommandId - 1,
        korvel::ui::AboutCommandId + 1, SC_MINIMIZE };
    for (WPARAM command : others) {
        MSG msg { hwnd, WM_SYSCOMMAND, command, 0, 0, {} };
        qintptr result = 0;
        const bool taken = shell->handleNativeEvent(QByteArrayLiteral("windows_generic_MSG"), &msg, &result);
        check(!taken, "another system command is passed on");
    }
    check(aboutShown == 1, "no other command shows the About box");
    PostMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    check(waitFor([&] { return IsIconic(hwnd) != FALSE; }), "a minimise command still minimises the window");
    check(aboutShown == 1, "minimising shows no About box");

    shell->restoreScreen();
    check(taskbarVisible(), "restoreScreen shows the taskbar again");
    check(sameRect(workArea(), before), "restoreScreen gives the work area back");
    std::printf("second restore\n");
    std::fflush(stdout);
    shell->restoreScreen();
    check(taskbarVisible(), "a second restore leaves the taskbar shown");
    check(sameRect(workArea(), before), "a second restore leaves the work area as it was");

    window.close();
    std::printf("%s\n", failures ? "shell check FAILED" : "shell check passed");
    return failures ? 1 : 0;
}
