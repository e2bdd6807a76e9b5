#!/usr/bin/env bash
# Builds everything and runs every test: first a normal build, then the same
# tests under the address and undefined-behaviour sanitizers.
#   ./test.sh          both builds
#   ./test.sh fast     the normal build only
#   ./test.sh asan     the sanitizer build only
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-all}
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
  *) echo "usage: $0 [all|fast|asan]" >&2; exit 2 ;;
esac
