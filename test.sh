#!/usr/bin/env bash
# Builds everything and runs every test: first a normal build, then the same
# tests under the address and undefined-behaviour sanitizers.
#   ./test.sh          both builds
#   ./test.sh fast     the normal build only
#   ./test.sh asan     the sanitizer build only
set -euo pipefail
usage() {
  cat <<'USAGE'
usage: ./test.sh [all|fast|asan]

Installs the Debian packages that are missing, starts a private PostgreSQL
server for the tests that use one (they skip themselves without it), then
builds and runs every test.

  all         the normal build in build/, then the address and
              undefined-behaviour sanitizer build in build-asan/ (unless given)
  fast        the normal build only
  asan        the sanitizer build only
  -h, --help  this text

ZEN_JOBS=N runs N build and test jobs at once (as many as there are
processors unless given).
USAGE
}
cd "$(dirname "$0")"
mode=${1:-all}
case "$mode" in
  all|fast|asan) ;;
  -h|--help) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac
jobs=${ZEN_JOBS:-$(nproc)}  # ZEN_JOBS: fewer parallel jobs on a shared machine

./scripts/install-deps.sh

run_build() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$jobs"
  ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 600
}

# Services the tests talk to (a private PostgreSQL server, when set up).
if [ -x scripts/services.sh ]; then
  # shellcheck disable=SC1091
  source scripts/services.sh
  services_start
  trap services_stop EXIT
fi

# The sanitizer build. The leak checker is told once, for every test program
# and every program a test starts, what system libraries keep for the life of
# the process (fontconfig's caches).
run_asan() {
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
    run_build build-asan -DCMAKE_BUILD_TYPE=Debug -DZEN_SANITIZE=ON
}

case "$mode" in
  all)  run_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
        run_asan ;;
  fast) run_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo ;;
  asan) run_asan ;;
esac
