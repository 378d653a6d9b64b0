#!/usr/bin/env bash
# The program from the Windows zip under Wine, driven by keys: it comes up
# with its caption and hides the taskbar, "О программе" opens the About box,
# the access code gives the viewer's "Open", a record written by the Linux
# build opens from "Данные" and shows its subject; closing it brings the
# taskbar back. Wine reports no error of the program.
[[ -n ${KORVEL_IN_XVFB:-} ]] || KORVEL_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
source "$(dirname "$0")/wine-common.sh"
write_records=$1

caption="KORVEL.360-Vavedev - Оценка эффективности деятельности менеджеров ZAR"
open_caption="Загрузка данных оценки деятельности"
subject="Петрова Анна Сергеевна"

zips=("$windows_build"/korvel360-*-windows-x64.zip)
[[ -f ${zips[0]} && ${#zips[@]} -eq 1 ]] || fail "expected one korvel360-*-windows-x64.zip in $windows_build"
run=$work/program-run
rm -rf "$run"
mkdir -p "$run"
unzip -q "${zips[0]}" -d "$run"
app=$(find "$run" -mindepth 1 -maxdepth 1 -type d)
for item in korvel360.exe Данные Результаты licenses/LICENSES.txt licenses/Qt/LGPL-3.0-only.txt licenses/giflib/COPYING; do
  [[ -e $app/$item ]] || fail "the zip lacks $item"
done
"$write_records" "$app/Данные" || fail "the Linux build could not write the records"

trap stop_wine EXIT
prepare_prefix
start_desktop

log=$work/program.log
(cd "$app" && exec wine korvel360.exe) >"$log" 2>&1 &
program=$!
step() { echo "-- $*"; }
on_failure() {
  echo "windows on the desktop:"; drive list || true
  echo "program output:"; cat "$log"
}

step "the window comes up with its caption"
drive wait "$caption" 60 || fail "no window \"$caption\""
sleep 1
[[ $(drive taskbar | tr -d '\r') == hidden ]] || fail "the taskbar is not hidden while the program runs"

step "Alt+Space, the last item of the system menu: the About box"
drive keys "$caption" alt+space sleep:500 up sleep:200 enter
drive wait About 10 || fail "\"О программе\" did not open the About box"

step "the access code gives the viewer's menu"
drive keys About tab text:vexa enter
drive gone About 10 || fail "the About box did not close on OK"
drive names "$caption" >"$work/names-viewer.txt" || fail "UI Automation could not read the window"
grep -qx 'Open' <(tr -d '\r' <"$work/names-viewer.txt") || fail "the viewer's menu shows no \"Open\""

step "Open, a record of the Linux build from \"Данные\""
drive keys "$caption" alt sleep:300 enter
drive wait "$open_caption" 20 || fail "\"Open\" showed no file dialog"
sleep 1
drive keys "$open_caption" "text:$subject.cry" sleep:200 enter
drive gone "$open_caption" 20 || fail "the file dialog did not close"
sleep 1
drive names "$caption" >"$work/names-record.txt" || fail "UI Automation could not read the window"
grep -qx "$subject" <(tr -d '\r' <"$work/names-record.txt") ||
  fail "the rating screen does not show \"$subject\" (it shows: $(tr '\r\n' '  ' <"$work/names-record.txt"))"

step "closing the program brings the taskbar back"
drive close "$caption"
for _ in $(seq 100); do
  kill -0 "$program" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$program" 2>/dev/null && fail "the program did not end when its window was closed"
status=0
wait "$program" || status=$?
[[ $status -eq 0 ]] || fail "the program ended with status $status"
[[ $(drive taskbar | tr -d '\r') == shown ]] || fail "the taskbar stays hidden after the program ended"

if grep -E '^([0-9a-f]+:)?err:' "$log"; then
  fail "Wine reported errors of the program"
fi
echo "wine program: passed"
