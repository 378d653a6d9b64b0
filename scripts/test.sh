#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir=${KORVEL_BUILD_DIR:-build}
jobs=$(nproc)
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" --parallel "$jobs"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 300

# The Debian package built from the same build, checked and started unpacked.
bash scripts/test-package.sh "$build_dir"

# The same suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
bash scripts/test-sanitized.sh
