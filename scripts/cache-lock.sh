# shellcheck shell=bash
# Sourced by build-windows.sh (and its test): one build at a time fills the
# cache of Windows libraries, so that a second build started beside the first
# never removes the folders the first is building in.

# with_cache_lock CACHE COMMAND...: runs COMMAND holding an exclusive lock on
# CACHE/.lock. A build that finds the lock held says so and waits; its COMMAND
# then finds the cache filled and reuses it. Meant for scripts under set -e:
# a failing COMMAND ends the script, and that releases the lock.
with_cache_lock() {
  local cache=$1 lock_fd
  shift
  mkdir -p "$cache"
  exec {lock_fd}>>"$cache/.lock"
  if ! flock --nonblock "$lock_fd"; then
    echo "build-windows: another build is filling $cache; waiting for it" >&2
    flock "$lock_fd"
  fi
  "$@"
  exec {lock_fd}>&-
}
