#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang's libFuzzer and the sanitizers
# and runs each for a bounded time (see usage below).
set -euo pipefail
usage() {
  cat <<'USAGE'
usage: scripts/fuzz.sh [SECONDS [TARGET...]]

Builds the fuzz targets of fuzz/ with clang's libFuzzer and the address and
undefined-behaviour sanitizers (in build-fuzz), then runs each for SECONDS,
starting from its stored inputs. New inputs that reach further are kept in
build-fuzz/corpus/TARGET; an input that finds a fault is written to
build-fuzz/faults/TARGET/, and the script ends with status 1 once every
target has run. ./test.sh replays the stored inputs of fuzz/corpus and
fuzz/reproducers: copy a fault's input into fuzz/reproducers/TARGET/ when it
is mended, so that it stays mended.

  SECONDS     each target's time (60 unless given)
  TARGET      a target, the name of fuzz/TARGETFuzz.cpp without Fuzz.cpp
              (every one unless given)
  -h, --help  this text

ZEN_JOBS sets how many build jobs run at once.
USAGE
}
case "${1:-}" in
  -h|--help) usage; exit 0 ;;
esac
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "fuzz.sh: SECONDS must be a whole number above 0, not '$seconds'" >&2
  usage >&2
  exit 64
fi
jobs=${ZEN_JOBS:-$(nproc)}

"$repo/scripts/install-deps.sh"
cc=$(command -v clang-14 || command -v clang || true)
cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cc" ] || [ -z "$cxx" ]; then
  echo "fuzz.sh: clang is not installed" >&2
  exit 69
fi

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for f in "$repo"/fuzz/*Fuzz.cpp; do
    n=$(basename "$f" Fuzz.cpp)
    targets+=("$n")
  done
fi
for t in "${targets[@]}"; do
  if [ ! -f "$repo/fuzz/${t}Fuzz.cpp" ]; then
    echo "fuzz.sh: no target $t (fuzz/${t}Fuzz.cpp)" >&2
    usage >&2
    exit 64
  fi
done

out="$repo/build-fuzz"
cmake -S "$repo" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEN_FUZZ=ON \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$out" --target fuzz --parallel "$jobs"

failed=()
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t" "$out/faults/$t"
  stored=("$repo/fuzz/corpus/$t")
  [ -d "$repo/fuzz/reproducers/$t" ] && stored+=("$repo/fuzz/reproducers/$t")
  echo "== $t: ${seconds}s"
  # New inputs go to the first folder; the stored ones are only read.
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     LSAN_OPTIONS="suppressions=$repo/scripts/lsan.supp" \
     "$out/bin/fuzz_$t" -max_total_time="$seconds" -max_len=8192 -timeout=20 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$out/faults/$t/" \
       "$out/corpus/$t" "${stored[@]}" >"$out/fuzz-$t.log" 2>&1; then
    grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$out/fuzz-$t.log" | tail -1 || true
  else
    echo "   a fault: see $out/fuzz-$t.log and $out/faults/$t/"
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "faults found by: ${failed[*]}"
  exit 1
fi
echo "no faults found"
