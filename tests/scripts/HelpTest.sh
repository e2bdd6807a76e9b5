#!/usr/bin/env bash
# Every program and script answers --help at once: its usage first, on
# standard output, with status 0, each of its options explained on a line of
# its own. The scripts run from a copy of the repository's scripts alone,
# where anything else they did first (installing, building, starting a
# server) would fail. Wrong usage fails, and the menu host without anything
# to start says what is missing.
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${ZEN_BUILD:-$repo/build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/repo/scripts"
cp "$repo/run.sh" "$repo/test.sh" "$tmp/repo/"
cp "$repo"/scripts/*.sh "$tmp/repo/scripts/"
export ZEN_ROOT=$tmp/root
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run COMMAND...: runs it in the copy; sets status, out and err.
run() {
  out=$(cd "$tmp/repo" && "$@" 2>"$tmp/err")
  status=$?
  err=$(cat "$tmp/err")
}

# help 'WORDS' COMMAND...: COMMAND --help as above, explaining every option
# its usage names (--name) and the WORDS (its other arguments).
help() {
  local words=$1 what usage
  shift
  what="$* --help"
  run "$@" --help
  [ "$status" -eq 0 ] || fail "$what: exit status $status; $err"
  [ -z "$err" ] || fail "$what wrote to standard error: $err"
  [[ "$out" == usage:* ]] || fail "$what does not begin with its usage: ${out:0:160}"
  usage=$(sed '/^$/q' <<<"$out")
  local option
  for option in $words --help $(grep -oE -- '--[a-z][a-z-]*' <<<"$usage" | sort -u); do
    tail -n +2 <<<"$out" | grep -qE -- "^ +(-[a-z], )?$option( |$)" || fail "$what does not explain $option"
  done
}

help "USER SCRIPT" ./run.sh
help "all fast asan" ./test.sh
for script in run-main run-network run-postgres; do
  help "USER SCRIPT" "scripts/$script.sh"
done
help "" scripts/run-blocked.sh
help "SECONDS TARGET" scripts/fuzz.sh
help "" scripts/install-deps.sh
help "" bash scripts/services.sh
help "" bash scripts/appserver.sh
help "ARG1" "$build/bin/menuhost"
help "" "$build/bin/zen_appserver"
help "" "$build/bin/zensetup"
# The benchmarks, when this build has them.
for program in "$build"/bin/bench_*; do
  [ -x "$program" ] && help "" "$program"
done
[ -e "$ZEN_ROOT" ] && fail "zensetup --help laid down an installation"

# Wrong usage: no work done, the usage on standard error, a failing status.
for bad in "./test.sh nonsense" "scripts/run-blocked.sh extra" "scripts/fuzz.sh nonsense" "$build/bin/zensetup --nonsense" \
           "$build/bin/menuhost --nonsense"; do
  # shellcheck disable=SC2086
  run $bad
  [ "$status" -ne 0 ] || fail "$bad succeeded"
  [[ "$err" == *usage:* ]] || fail "$bad did not show its usage on standard error: $err"
done
[ -e "$ZEN_ROOT" ] && fail "wrong usage of zensetup laid down an installation"

# With neither settings nor load arguments the menu has nothing to start.
run "$build/bin/menuhost"
[ "$status" -ne 0 ] || fail "menuhost without arguments succeeded: $out"
[[ "$err" == *--settings* && "$err" == *scripts/run-main.sh* ]] ||
  fail "menuhost without arguments does not say what is missing: $err"
[ -z "$out" ] || fail "menuhost without arguments started something: $out"

[ "$failures" -eq 0 ] || exit 1
echo "every program and script answered --help"
