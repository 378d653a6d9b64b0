#!/usr/bin/env bash
# Starts the program on a virtual X display, waits for its main window, checks
# that the About box is not shown, then closes the window as a window
# manager's close button would and expects a clean exit.
#
#   smoke.sh PROGRAM X11WINDOW-HELPER
set -uo pipefail

program=$1
helper=$2
title='KORVEL.360-Vavedev - Оценка эффективности деятельности менеджеров ZAR'
appear_limit=200 # tenths of a second
exit_limit=100

fail() {
  echo "smoke: FAIL: $*" >&2
  if [[ -n ${log:-} && -s $log ]]; then
    echo "--- program output ---" >&2
    cat "$log" >&2
  fi
  exit 1
}

if [[ -z ${KORVEL_SMOKE_DISPLAY_UP:-} ]]; then
  command -v xvfb-run >/dev/null || fail "xvfb-run is not installed (package xvfb)"
  export KORVEL_SMOKE_DISPLAY_UP=1
  exec timeout --kill-after=5 90 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

work=$(mktemp -d)
log=$work/program.log
pid=
cleanup() {
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

# No user settings, and the real display, whatever the caller had set.
export XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb

"$program" >"$log" 2>&1 &
pid=$!

window=
for ((i = 0; i < appear_limit; i++)); do
  kill -0 "$pid" 2>/dev/null || fail "the program ended before its window appeared"
  window=$("$helper" titles | awk -F '\t' -v t="$title" '$2 == t { print $1; exit }')
  [[ -n $window ]] && break
  sleep 0.1
done
if [[ -z $window ]]; then
  echo "windows on screen:" >&2
  "$helper" titles >&2
  fail "no window titled \"$title\" within $((appear_limit / 10)) s"
fi
echo "smoke: main window $window is up"

if "$helper" titles | awk -F '\t' '$2 == "About" { found = 1 } END { exit !found }'; then
  fail "the About box is shown at start"
fi

"$helper" close "$window" || fail "could not ask the window to close"
for ((i = 0; i < exit_limit; i++)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program still runs $((exit_limit / 10)) s after its window was closed"
wait "$pid"
status=$?
pid=
[[ $status -eq 0 ]] || fail "the program exited with status $status"
echo "smoke: closed cleanly"
