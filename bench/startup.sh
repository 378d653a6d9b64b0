#!/usr/bin/env bash
# Start-up of the program against a bare Qt Widgets window (bare_window.cpp),
# side by side in one run on one virtual X display: the time from start to
# the first window mapped, the peak resident memory up to that moment, the
# peak after the first paint, and the CPU time up to the map (steadier than
# the wall time on a busy machine). Interleaved runs, medians and ratios.
# The bare window keeps its natural size without a window manager; a second
# one that covers the screen, as the program does, shows what the first
# paint of a full screen costs.
#
#   bash bench/startup.sh [BUILD_DIR] [RUNS]      (defaults: build, 15)
#
# Build first (cmake --build BUILD_DIR). Needs Xvfb (package xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
runs=${2:-15}
program=${KORVEL_BENCH_PROGRAM:-$build/ui/korvel360} # another build of the program, to compare
bare=$build/bench/bare_window
watch=$build/bench/startup_watch
settle_ms=300 # after the map: the first paint, before the last peak is read

for f in "$program" "$bare" "$watch"; do
  [[ -x $f ]] || { echo "startup: $f is missing; build first (cmake --build $build)" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "startup: Xvfb is not installed (package xvfb)" >&2; exit 1; }

work=$(mktemp -d)
server=
cleanup() {
  [[ -n $server ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own; the server picks a free number and tells it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for ((i = 0; i < 100; i++)); do
  [[ -s $work/display ]] && break
  kill -0 "$server" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
[[ -s $work/display ]] || { echo "startup: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

# Both programs see the same clean user folders and no user settings.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"

measure() { # name program [argument]
  "$watch" "$settle_ms" "${@:2}" >>"$work/$1" 2>>"$work/log" || { cat "$work/log" >&2; exit 1; }
}

# One unmeasured start of each, so both find the caches (fontconfig, the
# page cache) warm.
measure warm "$bare"
measure warm "$program"
for ((i = 0; i < runs; i++)); do
  if ((i % 2)); then
    measure bare "$bare"; measure program "$program"; measure cover "$bare" --cover
  else
    measure program "$program"; measure bare "$bare"; measure cover "$bare" --cover
  fi
done

median() { # file column
  awk -v c="$2" '{ print $c }' "$1" | sort -n | awk '{ v[NR] = $1 } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

awk -v n="$runs" -v pc="$(median "$work/program" 4)" -v bc="$(median "$work/bare" 4)" \
  -v ct="$(median "$work/cover" 1)" -v cm="$(median "$work/cover" 2)" -v cp="$(median "$work/cover" 3)" \
  -v cc="$(median "$work/cover" 4)" \
  -v pt="$(median "$work/program" 1)" -v pm="$(median "$work/program" 2)" -v pp="$(median "$work/program" 3)" \
  -v bt="$(median "$work/bare" 1)" -v bm="$(median "$work/bare" 2)" -v bp="$(median "$work/bare" 3)" 'BEGIN {
  printf "start-up, medians of %d interleaved runs\n", n
  printf "%-12s %13s %22s %24s %16s\n", "", "first map ms", "peak RSS to map MiB", "peak RSS, painted MiB", "CPU to map ms"
  printf "%-12s %13.1f %22.1f %24.1f %16.1f\n", "korvel360", pt / 1000, pm / 1024, pp / 1024, pc / 1000
  printf "%-12s %13.1f %22.1f %24.1f %16.1f\n", "bare window", bt / 1000, bm / 1024, bp / 1024, bc / 1000
  printf "%-12s %13.2f %22.2f %24.2f %16.2f\n", "ratio", pt / bt, pm / bm, pp / bp, pc / bc
  printf "%-12s %13.1f %22.1f %24.1f %16.1f\n", "bare, cover", ct / 1000, cm / 1024, cp / 1024, cc / 1000
  printf "%-12s %13.2f %22.2f %24.2f %16.2f\n", "ratio", pt / ct, pm / cm, pp / cp, pc / cc
}'
