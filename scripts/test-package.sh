#!/usr/bin/env bash
# Builds the Debian package from a build folder, checks it as a distribution
# would (lintian, AppStream, the desktop entry, the icons), unpacks it and
# starts the unpacked program under Xvfb as the smoke test does.
#
#   bash scripts/test-package.sh [BUILD_DIR]      (default: $KORVEL_BUILD_DIR or build)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-${KORVEL_BUILD_DIR:-build}}
work=$(mktemp -d)
server=
cleanup() {
  if [[ -n $server ]]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; fi
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "package: FAIL: $*" >&2
  exit 1
}

rm -f "$build_dir"/korvel360_*.deb
(cd "$build_dir" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
shopt -s nullglob
debs=("$build_dir"/korvel360_*_amd64.deb)
shopt -u nullglob
((${#debs[@]} == 1)) || fail "expected one korvel360_<version>_amd64.deb in $build_dir, found ${#debs[@]}"
deb=${debs[0]}
echo "package: built $deb"

# Errors fail the check; warnings are shown.
lintian --fail-on error "$deb" 2>/dev/null || fail "lintian reports errors"

root=$work/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share
for f in usr/bin/korvel360 usr/share/applications/korvel360.desktop usr/share/doc/korvel360/copyright \
  usr/share/doc/korvel360/changelog.gz usr/share/man/man1/korvel360.1.gz; do
  [[ -f $root/$f ]] || fail "$f is not in the package"
done
# Every program the build made that the project installs is in the package;
# the report tool by name, once it is built.
if [[ -n $(find "$build_dir" -name korvel360-report -type f -perm -u+x -print -quit) ]]; then
  [[ -x $root/usr/bin/korvel360-report ]] || fail "usr/bin/korvel360-report is not in the package"
fi
for size in 32 48 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/korvel360.png
  [[ -f $icon ]] || fail "no ${size}x${size} icon"
  file -b "$icon" | grep -q "PNG image data, $size x $size," || fail "$icon is not a $size x $size PNG"
done
shopt -s nullglob
metainfo=("$share"/metainfo/*.metainfo.xml)
shopt -u nullglob
((${#metainfo[@]} == 1)) || fail "expected one AppStream file in usr/share/metainfo"
appstreamcli validate --no-net "${metainfo[0]}" || fail "appstreamcli rejects ${metainfo[0]##*/}"
desktop-file-validate "$share/applications/korvel360.desktop" || fail "desktop-file-validate rejects the desktop entry"

# The unpacked program, with the system's libraries only.
bash tests/ui/smoke.sh "$root/usr/bin/korvel360" "$build_dir/tests/ui/x11window" || fail "the unpacked program"

# Started by a user who cannot write where it lies, as from /usr/bin, it
# makes its folders in the user's data folder. Root writes everywhere, so
# root runs it as nobody.
chmod -R a-w "$root/usr"
home=$work/home
mkdir -m 755 "$home"
runner=()
if [[ $(id -u) -eq 0 ]]; then
  chmod 755 "$work"
  chown 65534:65534 "$home"
  runner=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
Xvfb -displayfd 3 -ac -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for ((i = 0; i < 100; i++)); do
  [[ -s $work/display ]] && break
  sleep 0.05
done
[[ -s $work/display ]] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
data=$home/.local/share/KORVEL/KORVEL.360rer.ZeZ
env -C "$home" -i PATH="$PATH" HOME="$home" DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb \
  timeout 10 "${runner[@]}" "$root/usr/bin/korvel360" >"$work/user.log" 2>&1 &
program=$!
for ((i = 0; i < 100; i++)); do
  [[ -d $data/Данные && -d $data/Результаты ]] && break
  sleep 0.1
done
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
[[ -d $data/Данные && -d $data/Результаты ]] || { cat "$work/user.log" >&2; fail "no user folders in $data"; }
[[ ! -e $root/usr/bin/Данные ]] || fail "the program wrote beside itself"
echo "package: a user's records and pictures go to ~/.local/share/KORVEL/KORVEL.360rer.ZeZ"
echo "package: $deb passes"
