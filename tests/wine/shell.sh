#!/usr/bin/env bash
# The Windows shell layer under Wine: the check program does the calls and
# looks at what it can see; Wine's trace shows the calls Wine does not act on.
[[ -n ${KORVEL_IN_XVFB:-} ]] || KORVEL_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
source "$(dirname "$0")/wine-common.sh"

check=$windows_build/tests/wine/wine_shell_check.exe
[[ -f $check ]] || fail "$check is missing: run bash scripts/build-windows.sh first"
trap stop_wine EXIT
prepare_prefix
start_desktop

log=$work/shell-check.log
status=0
WINEDEBUG=+win,+system,+keyboard timeout 120 wine "$check" >"$log" 2>&1 || status=$?
sed -i 's/\r$//' "$log" # a Windows console's line ends
grep -E '^(ok|FAILED|second restore|shell check)' "$log" || true
[[ $status -eq 0 ]] || fail "the shell check program failed (status $status, log: $log)"

# SystemParametersInfo(SPI_SETWORKAREA = 47, 0, rect, SPIF_SENDCHANGE = 2):
# Wine sends no WM_SETTINGCHANGE for it, so the trace shows the calls. One
# with the whole screen, one with the old work area, none after the second
# restore.
setwork='NtUserSystemParametersInfo \(47, '
calls=$(grep -E "$setwork" "$log" || true)
echo "$calls"
[[ $(grep -c . <<<"$calls") -eq 2 ]] || fail "expected exactly two work-area changes in the trace"
while read -r call; do
  [[ $call == *", 2) ret 1" ]] || fail "a work-area change without SPIF_SENDCHANGE: $call"
done <<<"$calls"
after_second=$(sed -n '/^second restore/,$p' "$log" | grep -cE "$setwork" || true)
[[ $after_second -eq 0 ]] || fail "the second restore changed the work area again"

# Wine keeps a maximised window to the monitor's own work area, so the
# window's size says nothing; the trace shows it was shown maximised
# (SW_SHOWMAXIMIZED = 3) once the work area was the whole screen.
hwnd=$(sed -n 's/^main window hwnd=\(0x[0-9a-f]*\)$/\1/p' "$log")
[[ -n $hwnd ]] || fail "the check program did not name its window"
first_change=$(grep -nE "$setwork" "$log" | head -n1 | cut -d: -f1)
maximised=$(grep -nE "show_window hwnd=$hwnd, cmd=3," "$log" | head -n1 | cut -d: -f1)
[[ -n $maximised ]] || fail "the main window was never shown maximised"
((maximised > first_change)) || fail "the main window was maximised before the work area was widened"

# LoadKeyboardLayoutW("00000419", KLF_ACTIVATE = 1); Wine does not switch.
grep -E 'LoadKeyboardLayoutW' "$log" | head -n 3
grep -qE 'LoadKeyboardLayoutW name L"00000419", flags 1,' "$log" ||
  fail "LoadKeyboardLayout was not called with \"00000419\" and KLF_ACTIVATE"
echo "wine shell layer: passed"
