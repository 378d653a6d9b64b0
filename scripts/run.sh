#!/usr/bin/env bash
# Installs what is missing, builds the program and the report tool and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir=${KORVEL_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" --parallel "$(nproc)" --target korvel360 korvel360-report
# As in the Windows zip: the record and picture folders beside the program.
mkdir -p "$build_dir/ui/Данные" "$build_dir/ui/Результаты"
echo "korvel360-report: $build_dir/tools/korvel360-report"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "KORVEL.360 is a desktop program and needs a graphical display." >&2
  echo "Start it from a desktop session, or under a virtual one: xvfb-run -s '-screen 0 1280x1024x24' bash scripts/run.sh" >&2
  exit 1
fi
exec "$build_dir/ui/korvel360"
