// Drives a program under Wine the way a user would, from outside: finds its
// windows by caption and presses keys. One command per run, so that a shell
// script tells the story:
//   windriver wait CAPTION [SECONDS]      the window is up
//   windriver gone CAPTION [SECONDS]      no such window any more
//   windriver list                        the captions of visible windows
//   windriver taskbar                     "shown", "hidden" or "missing"
//   windriver workarea                    "LEFT TOP RIGHT BOTTOM SCREENWIDTH SCREENHEIGHT"
//   windriver keys CAPTION KEY...         KEY: alt+space, up, enter, f4,
//                                         "text:..." (typed), "sleep:MS"
//   windriver click CAPTION X Y           a left click at X, Y of its client area
//   windriver close CAPTION               asks the window to close
// Exit status 0 when the command did what it says, 1 when not, 2 on misuse.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace {

void printUtf8(const std::wstring &text)
{
    const int size = WideCharToMultiByte(
        CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(
        CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fputc('\n', stdout);
}

std::wstring windowText(HWND window)
{
    wchar_t text[512] {};
    GetWindowTextW(window, text, 512);
    return text;
}

std::vector<HWND> visibleTopLevelWindows()
{
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
            if (IsWindowVisible(window))
                reinterpret_cast<std::vector<HWND> *>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

HWND findWindow(const std::wstring &caption)
{
    for (HWND window : visibleTopLevelWindows()) {
        if (windowText(window) == caption)
            return window;
    }
    return nullptr;
}

HWND waitForWindow(const std::wstring &caption, double seconds)
{
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        if (HWND window = findWindow(caption))
            return window;
        if (GetTickCount64() > until)
            return nullptr;
        Sleep(100);
    }
}

void typeText(const std::wstring &text)
{
    for (wchar_t c : text) {
        INPUT input[2] {};
        for (int i = 0; i < 2; ++i) {
            input[i].type = INPUT_KEYBOARD;
            input[i].ki.wScan = c;
            input[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
        }
        SendInput(2, input, sizeof input[0]);
        Sleep(30);
    }
}

WORD virtualKey(const std::wstring &name)
{
    struct Named
    {
        const wchar_t *name;
        WORD key;
    };
    static const Named keys[] = { { L"space", VK_SPACE }, { L"enter", VK_RETURN }, { L"up", VK_UP },
        { L"down", VK_DOWN }, { L"left", VK_LEFT }, { L"right", VK_RIGHT }, { L"tab", VK_TAB },
        { L"esc", VK_ESCAPE }, { L"home", VK_HOME }, { L"end", VK_END }, { L"f4", VK_F4 }, { L"f10", VK_F10 },
        { L"alt", VK_MENU }, { L"ctrl", VK_CONTROL }, { L"shift", VK_SHIFT } };
    for (const Named &k : keys) {
        if (name == k.name)
            return k.key;
    }
    if (name.size() == 1 && std::iswalnum(name[0]))
        return static_cast<WORD>(std::towupper(name[0]));
    return 0;
}

// "alt+space": modifiers held while the last key is tapped.
bool pressChord(const std::wstring &chord)
{
    std::vector<WORD> keys;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = chord.find(L'+', start);
        const WORD key
            = virtualKey(chord.substr(start, plus == std::wstring::npos ? std::wstring::npos : plus - start));
        if (!key)
            return false;
        keys.push_back(key);
        if (plus == std::wstring::npos)
            break;
        start = plus + 1;
    }
    // In one SendInput: Wine forgets a held Alt between two calls.
    std::vector<INPUT> inputs;
    auto add = [&inputs](WORD key, bool down) {
        INPUT input {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        inputs.push_back(input);
    };
    for (WORD key : keys)
        add(key, true);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        add(*it, false);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Sleep(50);
    return true;
}

void click(HWND window, int x, int y)
{
    POINT at { x, y };
    ClientToScreen(window, &at);
    SetCursorPos(at.x, at.y);
    Sleep(50);
    // Moved there first, as a hand on the mouse would: Qt picks the item
    // under the pointer from the move.
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input[3] {};
    for (int i = 0; i < 3; ++i) {
        input[i].type = INPUT_MOUSE;
        input[i].mi.dx = (at.x * 65535) / (width - 1);
        input[i].mi.dy = (at.y * 65535) / (height - 1);
        input[i].mi.dwFlags = MOUSEEVENTF_ABSOLUTE
            | (i == 0        ? MOUSEEVENTF_MOVE
                    : i == 1 ? MOUSEEVENTF_LEFTDOWN
                             : MOUSEEVENTF_LEFTUP);
    }
    SendInput(1, &input[0], sizeof input[0]);
    Sleep(150);
    SendInput(2, &input[1], sizeof input[0]);
    Sleep(50);
}

double secondsArgument(int argc, wchar_t **argv, int at, double fallback)
{
    return argc > at ? std::wcstod(argv[at], nullptr) : fallback;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc < 2)
        return 2;
    const std::wstring command = argv[1];
    if (command == L"list") {
        for (HWND window : visibleTopLevelWindows())
            printUtf8(windowText(window));
        return 0;
    }
    if (command == L"taskbar") {
        HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
        std::puts(!taskbar ? "missing" : IsWindowVisible(taskbar) ? "shown" : "hidden");
        return 0;
    }
    if (command == L"workarea") {
        RECT area {};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        std::printf("%ld %ld %ld %ld %d %d\n", area.left, area.top, area.right, area.bottom,
            GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        return 0;
    }
    if (argc < 3)
        return 2;
    const std::wstring caption = argv[2];
    if (command == L"wait")
        return waitForWindow(caption, secondsArgument(argc, argv, 3, 20)) ? 0 : 1;
    if (command == L"gone") {
        const ULONGLONG until
            = GetTickCount64() + static_cast<ULONGLONG>(secondsArgument(argc, argv, 3, 20) * 1000);
        while (findWindow(caption)) {
            if (GetTickCount64() > until)
                return 1;
            Sleep(100);
        }
        return 0;
    }
    HWND window = waitForWindow(caption, 10);
    if (!window) {
        std::fprintf(stderr, "windriver: no window with that caption\n");
        return 1;
    }
    if (command == L"close")
        return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    if (command == L"click") {
        if (argc != 5)
            return 2;
        SetForegroundWindow(window);
        Sleep(200);
        click(window, std::wcstol(argv[3], nullptr, 10), std::wcstol(argv[4], nullptr, 10));
        return 0;
    }
    if (command == L"keys") {
        SetForegroundWindow(window);
        Sleep(200);
        for (int i = 3; i < argc; ++i) {
            const std::wstring key = argv[i];
            if (key.rfind(L"text:", 0) == 0)
                typeText(key.substr(5));
            else if (key.rfind(L"sleep:", 0) == 0)
                Sleep(static_cast<DWORD>(std::wcstoul(key.c_str() + 6, nullptr, 10)));
            else if (!pressChord(key)) {
                std::fprintf(stderr, "windriver: unknown key\n");
                return 2;
            }
        }
        return 0;
    }
    return 2;
}
