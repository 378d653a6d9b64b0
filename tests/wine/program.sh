#!/usr/bin/env bash
# The program from the Windows zip under Wine, driven by keys: it comes up
# with its caption and hides the taskbar, "О программе" opens the About box,
# an assessor's two self-assessments under one name go straight into
# "Данные", the second beside the first with " (2)", no file dialog shown;
# the access code gives the viewer's "Open", a record written by the Linux
# build opens from "Данные" and its chart names its subject; closing the
# program brings the taskbar and the work area back. Wine reports no error
# of the program.
[[ -n ${KORVEL_IN_XVFB:-} ]] || KORVEL_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
source "$(dirname "$0")/wine-common.sh"
write_records=$(realpath "$1")

caption="KORVEL.360-Vavedev - Оценка эффективности деятельности менеджеров ZAR"
open_caption="Загрузка данных оценки деятельности"
save_caption="Запись графика результатов оценки в gif.файл"
question_caption="Сохранение данных"
subject="Петрова Анна Сергеевна"
assessor="Орлова Вера Павловна"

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

work_area() { drive workarea | tr -d '\r'; }
area_before=$(work_area)
read -r _ _ _ _ screen_width screen_height <<<"$area_before"
[[ $area_before != "0 0 $screen_width $screen_height $screen_width $screen_height" ]] ||
  fail "the desktop's work area leaves no room for its taskbar to begin with"

log=$work/program.log
(cd "$app" && exec wine korvel360.exe) >"$log" 2>&1 &
program=$!
step() { echo "-- $*"; }
# Does something to the window until a window with the given caption is up:
# a slow machine may still be busy when the first key or click arrives.
until_window() {
  local awaited=$1 attempt
  shift
  for attempt in 1 2 3 4 5; do
    "$@"
    drive wait "$awaited" 4 && return 0
  done
  return 1
}
open_chart_and_save() {
  drive click "$caption" $chart_x $menu_y
  sleep 0.5
  drive click "$caption" $save_x $menu_y
}
# A self-assessment by the assessor on the registration screen, every
# competency rated at the given scale position, then "Новый сеанс" and "Да".
# Places in the client area: the registration has no menu bar above it, the
# rating screen the menu bar of the first two items.
self_assessment() {
  local position=$1 i others
  drive click "$caption" 480 282
  drive keys "$caption" "text:$assessor"
  drive click "$caption" 480 346
  drive keys "$caption" "text:Технолог"
  drive click "$caption" 360 624
  sleep 1
  for i in $(seq 16); do
    drive click "$caption" $((71 * (position - 1) + 86)) 627
    sleep 0.2
  done
  until_window "$question_caption" drive click "$caption" 50 $menu_y ||
    fail "\"Новый сеанс\" did not ask whether to save"
  drive keys "$question_caption" enter
  drive gone "$question_caption" 10 || fail "the question did not close"
  sleep 1
  others=$(drive list | tr -d '\r' | grep -vxF -e "$caption" -e "" || true)
  [[ -z $others ]] || fail "saving the assessment showed another window: $others"
}
# A record the program wrote: letters a..p only, nothing else.
is_record() { [[ -s $1 ]] && LC_ALL=C grep -qx '[a-p]*' "$1"; }
on_failure() {
  echo "windows on the desktop:"; drive list || true
  echo "program output:"; cat "$log"
}

step "the window comes up with its caption"
drive wait "$caption" 60 || fail "no window \"$caption\""
sleep 1
[[ $(drive taskbar | tr -d '\r') == hidden ]] || fail "the taskbar is not hidden while the program runs"
[[ $(work_area) == "0 0 $screen_width $screen_height $screen_width $screen_height" ]] ||
  fail "the work area is not the whole screen while the program runs: $(work_area)"

step "Alt+Space, the last item of the system menu: the About box"
until_window About drive keys "$caption" alt+space sleep:500 up sleep:200 enter ||
  fail "\"О программе\" did not open the About box"

# The menu bar's items by where they stand in the client area (Wine's
# virtual desktop of 1024 x 768, the window maximised): Open, Data, Chart,
# Save, each with its picture.
menu_y=10
open_x=30
chart_x=160
save_x=222

step "OK without the code: an assessor's self-assessment goes into \"Данные\" at once"
drive keys About enter
drive gone About 10 || fail "the About box did not close on OK"
sleep 0.5
drive keys "$caption" down # the first form: the self-assessment
sleep 0.5
self_assessment 7
first=$app/Данные/$assessor.cry
is_record "$first" || fail "no record \"$assessor.cry\" in \"Данные\""
cp "$first" "$work/first.cry"

step "the same name again: beside the first, with \" (2)\""
self_assessment 3
second="$app/Данные/$assessor (2).cry"
is_record "$second" || fail "no record \"$assessor (2).cry\" in \"Данные\""
cmp -s "$first" "$work/first.cry" || fail "the first record was written over"
cmp -s "$first" "$second" && fail "the second record holds the first one's ratings"

step "the access code gives the viewer's menu: \"Open\" is its first item"
until_window About drive keys "$caption" alt+space sleep:500 up sleep:200 enter ||
  fail "\"О программе\" did not open the About box again"
drive keys About tab text:vexa enter
drive gone About 10 || fail "the About box did not close on OK"
until_window "$open_caption" drive click "$caption" $open_x $menu_y ||
  fail "the viewer's \"Open\" showed no file dialog"

step "a record of the Linux build, opened from \"Данные\""
sleep 1
drive keys "$open_caption" "text:$subject.cry" sleep:200 enter
drive gone "$open_caption" 20 || fail "the file dialog did not close"
sleep 1
others=$(drive list | tr -d '\r' | grep -vxF -e "$caption" -e "" || true)
[[ -z $others ]] || fail "opening the record showed another window: $others"

# The chart it then saves is the one drawn from the session that went into
# the file: the name, the job, the date and every score read back exactly.
# The picture's proposed name is the subject's.
step "Chart, then Save: the picture of the record as it was written"
until_window "$save_caption" open_chart_and_save || fail "\"Save\" of the chart showed no file dialog"
sleep 1
drive keys "$save_caption" enter
drive gone "$save_caption" 20 || fail "the save dialog did not close"
picture=$app/Результаты/$subject.gif
for _ in $(seq 50); do [[ -s $picture ]] && break; sleep 0.2; done
[[ -s $picture ]] || fail "no picture \"$subject.gif\" in \"Результаты\" (the subject's name did not come through)"
(cd "$work" && wine "$windows_build/tests/wine/wine_chart_reference.exe" reference.gif) 2>>"$work/driver.log" ||
  fail "the reference chart could not be drawn"
cmp "$picture" "$work/reference.gif" || fail "the saved chart differs from the one drawn from the record's session"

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
[[ $(work_area) == "$area_before" ]] || fail "the work area was not given back: $(work_area), was $area_before"

if grep -E '^([0-9a-f]+:)?err:' "$log"; then
  fail "Wine reported errors of the program"
fi
echo "wine program: passed"
