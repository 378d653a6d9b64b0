#!/usr/bin/env bash
# Cross-builds the program for 64-bit Windows with mingw-w64 and packs it as
# build-windows/korvel360-<version>-windows-x64.zip.
#
# Static Qt and giflib for Windows are built from Debian's own source packages
# once, into ${XDG_CACHE_HOME:-~/.cache}/korvel360/, and reused afterwards; so
# are the fonts the zip brings, from Debian's fonts-liberation2. A build that
# finds another one filling the cache waits for it (a lock in the cache).
# Environment: KORVEL_WINDOWS_BUILD_DIR (default build-windows),
# KORVEL_WINDOWS_STEPS: "all" (default); "packages" only installs what is
# needed (apt-get, so that another apt-get may run afterwards beside the
# rest); "build" skips that; "libs" installs and stops after Qt, giflib and
# the fonts.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=scripts/cache-lock.sh
source "$root/scripts/cache-lock.sh"

build_dir=${KORVEL_WINDOWS_BUILD_DIR:-build-windows}
steps=${KORVEL_WINDOWS_STEPS:-all}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/korvel360
jobs=$(nproc)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
triplet=x86_64-w64-mingw32

fail() {
  echo "build-windows: $*" >&2
  exit 1
}

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

# --- packages -------------------------------------------------------------
# Qt's host tools (moc, rcc, uic) come from Debian's Qt of the same version as
# the source that is cross-built.
packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  cmake ninja-build zip unzip dpkg-dev
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
  libgif-dev libxlsxwriter-dev zlib1g-dev wine wine64 xvfb xauth
)
check_packages() {
  local p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      fail "package $p is missing (run bash scripts/build-windows.sh once as root)"
  done
}

missing=()
if [[ $steps == build ]]; then check_packages; packages=(); fi
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q || fail "apt-get update failed: no package archive reachable"
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" ||
    fail "could not install ${missing[*]}"
fi

# The source version: a binary-only rebuild adds "+bN" to the binary's.
source_version() { dpkg-query -W -f='${Version}' "$1" | sed -E 's/\+b[0-9]+$//'; }
qt_deb_version=$(source_version qt6-base-dev-tools)
qt_version=${qt_deb_version%%+*}
qt_version=${qt_version%%-*}
# giflib's source of the version the Linux build links.
gif_deb_version=$(source_version libgif-dev)
# libxlsxwriter's too, and the zlib it is built with.
xlsx_deb_version=$(source_version libxlsxwriter-dev)
zlib_deb_version=$(source_version zlib1g-dev)

# apt-get source needs a deb-src entry; give the archive this machine already
# uses one (deb822 .sources files and one-line .list files alike).
ensure_deb_src() {
  local list=/etc/apt/sources.list.d/korvel360-src.sources
  [[ -f $list ]] && return 0
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  local entries="" f
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    grep -q 'debian' "$f" || continue
    entries+=$(sed -e 's/^Types:.*$/Types: deb-src/' "$f")$'\n\n'
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] || continue
    while read -r type rest; do
      [[ $type == deb && $rest == *debian* ]] || continue
      entries+="# from $f"$'\n'
      entries+=$(awk '{
          opts=""; i=1
          if ($1 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
          printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", $i, $(i+1)
          for (j=i+2; j<=NF; j++) printf " %s", $j
          printf "\n"
        }' <<<"$rest")$'\n\n'
    done <"$f"
  done
  [[ -n $entries ]] || fail "no Debian archive in /etc/apt/sources.list*: cannot fetch the sources of qt6-base and giflib"
  printf '%s' "$entries" | "${sudo_cmd[@]}" tee "$list" >/dev/null
  "${sudo_cmd[@]}" apt-get update -q || fail "apt-get update failed after adding $list"
}

fetch_source() { # package=version into the current folder
  ensure_deb_src
  apt-get source -q "$1" >/dev/null 2>apt-source.log || {
    # A stale package list knows no deb-src yet.
    "${sudo_cmd[@]}" apt-get update -q >/dev/null
    apt-get source -q "$1" >/dev/null 2>apt-source.log
  } || { cat apt-source.log >&2; fail "apt-get source $1 failed"; }
}

if [[ $steps != build ]]; then ensure_deb_src; fi
[[ $steps == packages ]] && exit 0

# --- the cache --------------------------------------------------------------
# Filled under a lock on the cache folder: a second build waits for the first
# and then reuses what it built.
fill_cache() {
  # --- Qt -------------------------------------------------------------------
  qt_prefix=$cache/qt-$qt_version-mingw-x64
  # Only what the program uses: Core, Gui (with the PDF writer), Widgets,
  # Concurrent and the Windows platform plugin. Debian's source lacks wintab,
  # hence no tablet events; direct2d stays, the platform plugin needs it.
  qt_options=(
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_GENERATE_SBOM=OFF
    -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_dbus=OFF -DFEATURE_sql=OFF
    -DFEATURE_network=OFF -DFEATURE_testlib=OFF -DFEATURE_xml=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_tabletevent=OFF -DFEATURE_icu=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_concurrent=ON -DFEATURE_pdf=ON
  )
  qt_stamp_text="qt6-base $qt_deb_version ${qt_options[*]}"

  if [[ ! -f $qt_prefix/.korvel-complete || $(cat "$qt_prefix/.korvel-complete") != "$qt_stamp_text" ]]; then
    echo "Building static Qt $qt_version for Windows into $qt_prefix (once)"
    start=$SECONDS
    work=$cache/work-qt
    rm -rf "$work" "$qt_prefix"
    mkdir -p "$work"
    (cd "$work" && fetch_source "qt6-base=$qt_deb_version")
    src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
    [[ -n $src ]] || fail "the qt6-base source did not unpack"
    cmake -G Ninja -S "$src" -B "$work/build" \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      "${qt_options[@]}" >"$work/configure.log" 2>&1 ||
      { tail -n 40 "$work/configure.log" >&2; fail "Qt configure failed (log: $work/configure.log)"; }
    cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 ||
      { grep -m 20 -B 2 -A 8 'error' "$work/build.log" >&2 || tail -n 40 "$work/build.log" >&2
        fail "Qt build failed (log: $work/build.log)"; }
    cmake --install "$work/build" >"$work/install.log" 2>&1 || fail "Qt install failed"
    mkdir -p "$qt_prefix/licenses"
    cp "$src"/LICENSES/LGPL-3.0-only.txt "$src"/LICENSES/GPL-3.0-only.txt "$src/debian/copyright" \
      "$qt_prefix/licenses/" || fail "Qt's licence texts are missing from its source"
    mv "$qt_prefix/licenses/copyright" "$qt_prefix/licenses/debian-copyright"
    echo "$qt_deb_version" >"$qt_prefix/licenses/debian-version"
    printf '%s\n' "$qt_stamp_text" >"$qt_prefix/.korvel-complete"
    rm -rf "$work"
    echo "Qt built in $((SECONDS - start)) s"
  fi

  # --- giflib ---------------------------------------------------------------
  gif_version=${gif_deb_version%%-*}
  gif_prefix=$cache/giflib-$gif_version-mingw-x64
  if [[ ! -f $gif_prefix/.korvel-complete ]]; then
    echo "Building giflib $gif_version for Windows into $gif_prefix (once)"
    work=$cache/work-giflib
    rm -rf "$work" "$gif_prefix"
    mkdir -p "$work" "$gif_prefix/include" "$gif_prefix/lib" "$gif_prefix/licenses"
    (cd "$work" && fetch_source "giflib=$gif_deb_version")
    src=$(find "$work" -maxdepth 1 -type d -name 'giflib-*' | head -n1)
    [[ -n $src ]] || fail "the giflib source did not unpack"
    objects=()
    for c in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
      "$triplet-gcc-posix" -O2 -std=gnu99 -c "$src/$c.c" -I"$src" -o "$work/$c.o" || fail "giflib: $c.c did not compile"
      objects+=("$work/$c.o")
    done
    "$triplet-gcc-ar-posix" rcs "$gif_prefix/lib/libgif.a" "${objects[@]}"
    cp "$src/gif_lib.h" "$gif_prefix/include/"
    cp "$src/COPYING" "$gif_prefix/licenses/COPYING"
    echo "$gif_deb_version" >"$gif_prefix/licenses/debian-version"
    touch "$gif_prefix/.korvel-complete"
    rm -rf "$work"
  fi

  # --- libxlsxwriter and its zlib --------------------------------------------
  # Its own minizip and temporary files, zlib from Debian's source as well;
  # both static, like giflib.
  xlsx_version=${xlsx_deb_version%%-*}
  xlsx_prefix=$cache/libxlsxwriter-$xlsx_version-mingw-x64
  if [[ ! -f $xlsx_prefix/.korvel-complete ]]; then
    echo "Building libxlsxwriter $xlsx_version and zlib for Windows into $xlsx_prefix (once)"
    work=$cache/work-xlsxwriter
    rm -rf "$work" "$xlsx_prefix"
    mkdir -p "$work/objects" "$xlsx_prefix/include" "$xlsx_prefix/lib" "$xlsx_prefix/licenses/zlib"
    (cd "$work" && fetch_source "zlib=$zlib_deb_version" && fetch_source "libxlsxwriter=$xlsx_deb_version")
    zsrc=$(find "$work" -maxdepth 1 -type d -name 'zlib-*' | head -n1)
    src=$(find "$work" -maxdepth 1 -type d -name 'libxlsxwriter-*' | head -n1)
    [[ -n $zsrc && -n $src ]] || fail "the zlib or libxlsxwriter source did not unpack"
    objects=()
    for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
      "$triplet-gcc-posix" -O2 -c "$zsrc/$c.c" -I"$zsrc" -o "$work/objects/z-$c.o" || fail "zlib: $c.c did not compile"
      objects+=("$work/objects/z-$c.o")
    done
    "$triplet-gcc-ar-posix" rcs "$xlsx_prefix/lib/libz.a" "${objects[@]}"
    cp "$zsrc/zlib.h" "$zsrc/zconf.h" "$xlsx_prefix/include/"
    objects=()
    for c in "$src"/src/*.c "$src"/third_party/minizip/ioapi.c "$src"/third_party/minizip/zip.c \
      "$src"/third_party/tmpfileplus/tmpfileplus.c "$src"/third_party/md5/md5.c; do
      o=$work/objects/$(basename "$c" .c).o
      "$triplet-gcc-posix" -O2 -std=gnu99 -DUSE_FILE32API -DNOCRYPT -DNOUNCRYPT -c "$c" \
        -I"$src/include" -I"$xlsx_prefix/include" -o "$o" || fail "libxlsxwriter: $c did not compile"
      objects+=("$o")
    done
    "$triplet-gcc-ar-posix" rcs "$xlsx_prefix/lib/libxlsxwriter.a" "${objects[@]}"
    cp -r "$src/include/xlsxwriter.h" "$src/include/xlsxwriter" "$xlsx_prefix/include/"
    cp "$src/License.txt" "$xlsx_prefix/licenses/License.txt"
    cp "$zsrc/debian/copyright" "$xlsx_prefix/licenses/zlib/debian-copyright"
    echo "$xlsx_deb_version" >"$xlsx_prefix/licenses/debian-version"
    echo "$zlib_deb_version" >"$xlsx_prefix/licenses/zlib/debian-version"
    touch "$xlsx_prefix/.korvel-complete"
    rm -rf "$work"
  fi

  # --- fonts ----------------------------------------------------------------
  # The report's two faces with Times New Roman's and Courier New's metrics,
  # for a Windows that lacks those: Liberation 2 (SIL Open Font License 1.1),
  # taken from Debian's binary package without installing it, so that the Linux
  # build's fonts stay as they are.
  fonts_prefix=$cache/liberation2-fonts
  if [[ ! -f $fonts_prefix/.korvel-complete ]]; then
    echo "Fetching the Liberation 2 fonts into $fonts_prefix (once)"
    work=$cache/work-fonts
    rm -rf "$work" "$fonts_prefix"
    mkdir -p "$work" "$fonts_prefix/fonts" "$fonts_prefix/licenses"
    (cd "$work" && apt-get download -q fonts-liberation2 >/dev/null 2>apt-download.log) || {
      "${sudo_cmd[@]}" apt-get update -q >/dev/null
      (cd "$work" && apt-get download -q fonts-liberation2 >/dev/null 2>apt-download.log)
    } || { cat "$work/apt-download.log" >&2; fail "apt-get download fonts-liberation2 failed"; }
    deb=$(find "$work" -maxdepth 1 -name 'fonts-liberation2_*.deb' | head -n1)
    [[ -n $deb ]] || fail "apt-get download left no fonts-liberation2 package"
    dpkg-deb -x "$deb" "$work/unpacked" || fail "fonts-liberation2 did not unpack"
    for face in LiberationSerif-Regular LiberationMono-Regular; do
      cp "$work/unpacked/usr/share/fonts/truetype/liberation2/$face.ttf" "$fonts_prefix/fonts/" ||
        fail "fonts-liberation2 lacks $face.ttf"
    done
    cp "$work/unpacked/usr/share/doc/fonts-liberation2/copyright" "$fonts_prefix/licenses/debian-copyright" ||
      fail "fonts-liberation2 lacks its copyright file"
    dpkg-deb -f "$deb" Version >"$fonts_prefix/licenses/debian-version"
    touch "$fonts_prefix/.korvel-complete"
    rm -rf "$work"
  fi
}
with_cache_lock "$cache" fill_cache

[[ $steps == libs ]] && exit 0

# --- the program ----------------------------------------------------------
mkdir -p "$build_dir"
cmake -G Ninja -S "$root" -B "$build_dir" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DKORVEL_WINDOWS_PREFIXES="$qt_prefix;$gif_prefix;$xlsx_prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s \
  -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_BENCH=OFF \
  -DKORVEL_QT_LICENSES="$qt_prefix/licenses" -DKORVEL_GIF_LICENSES="$gif_prefix/licenses" \
  -DKORVEL_XLSXWRITER_LICENSES="$xlsx_prefix/licenses" \
  -DKORVEL_FONTS="$fonts_prefix" \
  >"$build_dir/configure.log" 2>&1 ||
  { tail -n 40 "$build_dir/configure.log" >&2; fail "configure of the Windows build failed"; }
cmake --build "$build_dir" --parallel "$jobs" || fail "the Windows build failed"
cmake --build "$build_dir" --target korvel_windows_zip || fail "packing the zip failed"
