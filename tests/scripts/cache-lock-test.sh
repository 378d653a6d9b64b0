#!/usr/bin/env bash
# Two builds beside each other on an empty cache: the second waits for the
# first's lock, says so, and then reuses what the first filled; the filling
# never runs twice at once. A fill that fails releases the lock.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lock_script=$here/../../scripts/cache-lock.sh

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cache=$tmp/cache/korvel360

fail() {
  echo "cache-lock-test: $*" >&2
  exit 1
}

# Waits, without a deadline of its own (CTest has one), until a file holds
# the text or the process has ended.
await() {
  until [[ -f $1 ]] && grep -q "$2" "$1"; do
    kill -0 "$3" 2>/dev/null || return 0
    sleep 0.05
  done
}

# The cheap stand-in for building Qt: fills once, reuses afterwards, and holds
# the lock until the test lets it go.
cat >"$tmp/build.sh" <<'STEP'
set -euo pipefail
source "$1"
cache=$2 name=$3 log=$4
fill() {
  [[ ! -e $cache/busy ]] || { echo "$name: another fill is running" >>"$log"; exit 1; }
  touch "$cache/busy"
  echo "$name: in" >>"$log"
  if [[ -f $cache/stamp ]]; then
    echo "$name: reuse" >>"$log"
  else
    mkdir -p "$cache/work"
    until [[ -f $cache/../release-$name ]]; do sleep 0.05; done
    [[ -d $cache/work ]] || { echo "$name: work folder gone" >>"$log"; exit 1; }
    [[ $name != broken ]] || exit 3
    echo "$name: fill" >>"$log"
    rm -rf "$cache/work"
    touch "$cache/stamp"
  fi
  rm "$cache/busy"
}
with_cache_lock "$cache" fill
echo "$name: done" >>"$log"
STEP

log=$tmp/log
bash "$tmp/build.sh" "$lock_script" "$cache" first "$log" 2>"$tmp/first.err" &
first=$!
await "$log" "first: in" "$first"
bash "$tmp/build.sh" "$lock_script" "$cache" second "$log" 2>"$tmp/second.err" &
second=$!
await "$tmp/second.err" "waiting" "$second"
touch "$tmp/cache/release-first"
wait "$first" || fail "the first build failed: $(cat "$log")"
wait "$second" || fail "the second build failed: $(cat "$log")"

expected=$'first: in\nfirst: fill\nfirst: done\nsecond: in\nsecond: reuse\nsecond: done'
[[ $(cat "$log") == "$expected" ]] || fail "unexpected order:"$'\n'"$(cat "$log")"
[[ ! -s $tmp/first.err ]] || fail "the first build, which did not wait, said: $(cat "$tmp/first.err")"
grep -q "another build is filling $cache" "$tmp/second.err" ||
  fail "the second build did not say what it waits for: $(cat "$tmp/second.err")"

# A fill that fails ends its script, and the next build gets the lock at once.
rm -rf "$cache" "$log"
touch "$tmp/cache/release-broken"
status=0
bash "$tmp/build.sh" "$lock_script" "$cache" broken "$log" 2>/dev/null || status=$?
((status == 3)) || fail "the failing fill ended with $status, not 3"
rm -f "$cache/busy"
touch "$tmp/cache/release-after"
bash "$tmp/build.sh" "$lock_script" "$cache" after "$log" 2>"$tmp/after.err" ||
  fail "the build after a failed fill failed: $(cat "$log")"
[[ ! -s $tmp/after.err ]] || fail "the build after a failed fill waited: $(cat "$tmp/after.err")"
grep -q "after: fill" "$log" || fail "the build after a failed fill did not fill: $(cat "$log")"
echo "cache-lock-test: ok"
