# Sourced by the Wine tests. Arguments: the Windows build folder, a work
# folder of the test's own. Gives a Wine prefix whose default desktop is the
# virtual desktop "shell" (the only kind in which Wine shows a taskbar), on a
# virtual X display, and the driver program beside it.
set -euo pipefail

windows_build=$(realpath "$1")
work=$(realpath "$2")
shift 2

# A test may define on_failure to show what it saw.
fail() {
  echo "FAILED: $*" >&2
  if declare -F on_failure >/dev/null; then on_failure >&2 || true; fi
  exit 1
}

for tool in wine wineserver wineboot xvfb-run unzip; do
  command -v "$tool" >/dev/null ||
    fail "$tool is missing; bash scripts/build-windows.sh installs what the Windows build and its tests need"
done

# Wine turns arguments into UTF-16 by the locale: keep it UTF-8.
export LC_ALL=C.UTF-8
export WINEPREFIX=$work/wineprefix
export WINEARCH=win64
# No Mono or Gecko installer asking for the network.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Errors stay on: the tests look for them.
export WINEDEBUG=fixme-all
desktop_size=1024x768

driver=$windows_build/tests/wine/windriver.exe
[[ -f $driver ]] || fail "$driver is missing: run bash scripts/build-windows.sh first"

# The prefix is made once and kept; a fresh one takes some seconds.
prepare_prefix() {
  [[ -f $WINEPREFIX/.korvel-ready ]] && return 0
  rm -rf "$WINEPREFIX"
  wineboot --init >"$work/wineboot.log" 2>&1 || { tail -n 20 "$work/wineboot.log" >&2; fail "wineboot could not make a prefix"; }
  wineserver --wait
  # The registry file is Wine's to rewrite while it runs; it is written
  # only now that no Wine process is left.
  [[ -f $WINEPREFIX/user.reg ]] || fail "the new prefix has no user.reg"
  cat >>"$WINEPREFIX/user.reg" <<REG

[Software\\\\Wine\\\\Explorer]
"Desktop"="shell"

[Software\\\\Wine\\\\Explorer\\\\Desktops]
"shell"="$desktop_size"
REG
  touch "$WINEPREFIX/.korvel-ready"
}

stop_wine() {
  wineserver --kill >/dev/null 2>&1 || true
  wineserver --wait >/dev/null 2>&1 || true
}

# Runs the driver; its own output only (the desktop's messages go elsewhere).
drive() {
  wine "$driver" "$@" 2>>"$work/driver.log"
}

# Starts the desktop first, so that its own messages go to their own log and
# not into those of the program under test.
start_desktop() {
  stop_wine
  wine "$driver" list >/dev/null 2>"$work/desktop.log"
  local state
  state=$(drive taskbar | tr -d '\r')
  [[ $state == shown ]] || fail "the virtual desktop shows no taskbar (taskbar: $state)"
}

# For the report tool's tests: a fresh run folder (config/ for the settings,
# zip/ the unpacked zip, records/ written by the Linux build) and the tool in
# it. Sets run and report_exe. Arguments: the run folder's name, the
# write_records program.
unpack_report_tool() {
  local zips=("$windows_build"/korvel360-*-windows-x64.zip)
  [[ -f ${zips[0]} && ${#zips[@]} -eq 1 ]] || fail "expected one korvel360-*-windows-x64.zip in $windows_build"
  run=$work/$1
  rm -rf "$run"
  mkdir -p "$run/config"
  unzip -q "${zips[0]}" -d "$run/zip"
  report_exe=$(find "$run/zip" -name korvel360-report.exe | head -n1)
  [[ -n $report_exe ]] || fail "the zip holds no korvel360-report.exe"
  "$2" "$run/records" || fail "the Linux build could not write the records"
}
