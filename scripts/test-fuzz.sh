#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz and runs each over its seeds and
# then for a short while beyond them, as many at once as there are cores. A
# crash, a sanitizer finding, a leak, a hang or a failed check fails the run;
# the input that did it is kept beside the target's log.
# Environment: KORVEL_FUZZ_BUILD_DIR (default build-fuzz), KORVEL_FUZZ_SECONDS
# (default 20: how long each target searches beyond its seeds).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${KORVEL_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${KORVEL_FUZZ_SECONDS:-20}
jobs=$(nproc)

# Each target with its seeds in fuzz/.
targets=(
  records_fuzz:corpus
  records_plain_fuzz:corpus-plain
  summary_fuzz:corpus-summary
  csv_fuzz:corpus-csv
  plan_fuzz:corpus-plan
  sitedata_fuzz:corpus-sitedata
)

fail() {
  echo "test-fuzz: $*" >&2
  exit 1
}

# A target that is built but never run would go stale unnoticed.
for source in fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  [[ " ${targets[*]} " == *" $name:"* ]] || fail "$source is not in the list of targets this script runs"
done

# --- packages: the project's own list, clang and libFuzzer among them ------
bash scripts/install-deps.sh

# This sanitizer runtime cannot place its shadow memory when the kernel
# randomises mmap with more than 28 bits (see scripts/test-sanitized.sh).
run=()
if (($(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0) > 28)); then
  setarch "$(uname -m)" -R true 2>/dev/null ||
    fail "vm.mmap_rnd_bits is above 28 and address randomisation cannot be turned off here" \
      "(setarch -R); lower it: sysctl vm.mmap_rnd_bits=28"
  run=(setarch "$(uname -m)" -R)
fi

# --- build --------------------------------------------------------------------
# The whole fuzz configuration, so that everything it links stays linkable.
cmake -S . -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ -DKORVEL_BUILD_FUZZ=ON \
  -DKORVEL_BUILD_UI=OFF -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --parallel "$jobs"

# --- run ----------------------------------------------------------------------
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:symbolize=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
runs=$build_dir/fuzz-runs

# One target: its seeds first (libFuzzer also tries the empty input), then
# the search, into a corpus of its own that starts empty each time.
fuzz_one() {
  local name=$1 seeds=$2 work=$runs/$1
  rm -rf "$work"
  mkdir -p "$work/corpus"
  [[ -n $(ls -A "fuzz/$seeds") ]] || { echo "fuzz/$seeds holds no seeds" >"$work/log"; return 1; }
  "${run[@]}" "$build_dir/fuzz/$name" "$work/corpus" "fuzz/$seeds" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/" >"$work/log" 2>&1
}

declare -A pids=()
failed=()
start=$SECONDS
wait_one() {
  local pid status=0 name
  wait -n -p pid "${!pids[@]}" || status=$?
  name=${pids[$pid]}
  unset "pids[$pid]"
  if ((status)); then
    failed+=("$name")
  else
    echo "test-fuzz: $name ok ($(grep -Eo 'number_of_executed_units: *[0-9]+' "$runs/$name/log" | grep -Eo '[0-9]+$') runs)"
  fi
}
for entry in "${targets[@]}"; do
  while ((${#pids[@]} >= jobs)); do wait_one; done
  fuzz_one "${entry%%:*}" "${entry#*:}" &
  pids[$!]=${entry%%:*}
done
while ((${#pids[@]})); do wait_one; done

for name in "${failed[@]}"; do
  echo "test-fuzz: $name failed (log: $runs/$name/log); its end:" >&2
  tail -n 40 "$runs/$name/log" >&2
  for artifact in "$runs/$name"/{crash,leak,timeout,oom}-*; do
    [[ -e $artifact ]] && echo "test-fuzz: the input: $artifact" >&2
  done
done
((${#failed[@]} == 0)) || fail "${#failed[@]} of ${#targets[@]} fuzz targets failed"
echo "test-fuzz: ${#targets[@]} targets ran without a finding in $((SECONDS - start)) s"
