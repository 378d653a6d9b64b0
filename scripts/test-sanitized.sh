#!/usr/bin/env bash
# Builds the project a second time with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test there. Any finding ends its
# process with a failure, so the test that met it fails. Known faults of
# system libraries are listed, each with its reason, in tests/sanitizers/
# (UndefinedBehaviorSanitizer needs none: only our code carries its checks).
# Expects the dependencies installed (scripts/test.sh does that).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${KORVEL_SANITIZE_BUILD_DIR:-build-asan}
jobs=$(nproc)
supp=$PWD/tests/sanitizers

# Exported for the build as well: test discovery runs the test programs.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1:symbolize=1:suppressions=$supp/asan.supp"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:report_error_type=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"

# This sanitizer runtime cannot place its shadow memory when the kernel
# randomises mmap with more than 28 bits: processes crash at start.
# Such a machine runs the suite without address randomisation.
run=()
if (($(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0) > 28)); then
    if ! setarch "$(uname -m)" -R true 2>/dev/null; then
        echo "test-sanitized: vm.mmap_rnd_bits is above 28 and address randomisation" \
            "cannot be turned off here (setarch -R); lower it: sysctl vm.mmap_rnd_bits=28" >&2
        exit 1
    fi
    run=(setarch "$(uname -m)" -R)
fi

# Unoptimised with line tables only: the quickest build here, and the reports
# still name file and line. Debug keeps Qt's and our assertions on.
# Benchmarks measure nothing useful here.
cmake -S . -B "$build_dir" -DKORVEL_SANITIZE=ON -DKORVEL_BUILD_BENCH=OFF -DKORVEL_WINE_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1"
"${run[@]}" cmake --build "$build_dir" --parallel "$jobs"
"${run[@]}" ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 300
