#!/usr/bin/env bash
# zen_appserver's options take what they say or nothing starts.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../../.." && pwd)
export ZEN_BUILD=${ZEN_BUILD:-$repo/build}
fail() { echo "FAILED: $*"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
key=$tmp/appserver.key

# A number that is not one, or not in range, or an option left without its
# value, is refused before anything starts: none may turn into another port
# (atoi read "abc" as 0, any free port, and 70000 as 4464), no sample, or an
# empty address (every interface).
while read -r option value; do
  status=0
  args=(--param DATABASE="$tmp/numbers.db" --key-file "$key" "$option")
  [ "$value" = "<none>" ] || args+=("${value//\'/}")
  # One that was taken would serve until stopped: 10 s is more than a refusal takes.
  timeout 10 "$ZEN_BUILD/bin/zen_appserver" "${args[@]}" > "$tmp/out" 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "$option $value was taken (status $status)"
  grep -q -- "$option" "$tmp/out" || fail "the refusal of $option $value does not name the option"
  grep -q "serving" "$tmp/out" && fail "$option $value served"
done <<'CASES'
--port abc
--port 70000
--port 8O
--port -1
--port 99999999999999999999
--port <none>
--sample abc
--sample 0
--sample 2x
--idle-limit 0
--max-connections many
--listen ''
--key-file ''
--driver <none>
CASES
[ -e "$tmp/numbers.db" ] && fail "a refused start made a database"

# A suite database that is not there is said at once, and not made.
status=0
timeout 10 "$ZEN_BUILD/bin/zen_appserver" --param DATABASE="$tmp/typo.db" --key-file "$key" --port 0 \
  > "$tmp/out" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "a database that is not there was served (status $status)"
grep -q "typo.db does not exist" "$tmp/out" || fail "the refusal does not name the database: $(cat "$tmp/out")"
[ -e "$tmp/typo.db" ] && fail "the refused start made the database"
[ -e "$key" ] && fail "a refused start made a key"

echo "passed"
