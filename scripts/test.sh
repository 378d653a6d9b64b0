#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir=${KORVEL_BUILD_DIR:-build}
jobs=$(nproc)
mkdir -p "$build_dir"

# The Windows build (scripts/build-windows.sh) runs beside the Linux one: its
# packages first, in the foreground, so that no other apt-get meets its lock;
# then the build in the background. The first run builds Qt for Windows into
# the cache (minutes); later runs only rebuild the program.
windows_log=$build_dir/build-windows.log
KORVEL_WINDOWS_STEPS=packages bash scripts/build-windows.sh
KORVEL_WINDOWS_STEPS=build setsid bash scripts/build-windows.sh >"$windows_log" 2>&1 &
windows_pid=$!
# Its own process group, so that a failing Linux build stops it as well.
trap 'kill -- -"$windows_pid" 2>/dev/null || true' EXIT

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" --parallel "$jobs"

windows_status=0
wait "$windows_pid" || windows_status=$?
trap - EXIT
if ((windows_status)); then
  tail -n 30 "$windows_log" >&2
  echo "test.sh: the Windows build failed, so its Wine tests cannot run (log: $windows_log)" >&2
  exit 1
fi
# With the Windows Qt now in the cache, configure registers the Wine tests.
cmake -S . -B "$build_dir" >/dev/null
cmake --build "$build_dir" --parallel "$jobs"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 300

# The Debian package built from the same build, checked and started unpacked.
bash scripts/test-package.sh "$build_dir"

# The same suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
bash scripts/test-sanitized.sh

# Every fuzz target over its seeds and for a short while beyond them.
bash scripts/test-fuzz.sh
