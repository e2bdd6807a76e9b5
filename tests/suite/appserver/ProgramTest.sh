#!/usr/bin/env bash
# zen_appserver as an installation starts it: --schema makes the suite's
# tables in a new database and serves it, and refuses a database that has
# them already, leaving it as it was; a password on the command line is
# refused before anything is done.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../../.." && pwd)
export ZEN_BUILD=${ZEN_BUILD:-$repo/build}
fail() { echo "FAILED: $*"; exit 1; }
command -v sqlite3 >/dev/null || { echo "skipped: sqlite3 is not installed"; exit 77; }
# shellcheck source=scripts/appserver.sh
source "$repo/scripts/appserver.sh"
tmp=$(mktemp -d)
trap 'appserver_stop; rm -rf "$tmp"' EXIT
key=$tmp/appserver.key

status=0
"$ZEN_BUILD/bin/zen_appserver" --param DATABASE="$tmp/suite.db" --param PASSWORD=secreto --schema \
  > "$tmp/out" 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "a password on the command line was taken (status $status)"
grep -q ZEN_APPSERVER_DB_PASSWORD "$tmp/out" || fail "the refusal does not say where the password goes"
grep -q secreto "$tmp/out" && fail "the refusal shows the password"
[ -e "$tmp/suite.db" ] && fail "the refused start made a database"

appserver_start --param DATABASE="$tmp/suite.db" --schema --port 0 --key-file "$key"
tables=$(sqlite3 "$tmp/suite.db" "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name LIKE '%\_%' ESCAPE '\'")
users=$(sqlite3 "$tmp/suite.db" "SELECT COUNT(*) FROM GN_USUAR")
[ "$tables" -gt 20 ] && [ "$users" -eq 0 ] || fail "--schema made $tables tables and $users users"
# It will hold the users' secret hashes: nobody else reads it.
[ "$(stat -c %a "$tmp/suite.db")" = 600 ] || fail "the new database is readable by others ($(stat -c %a "$tmp/suite.db"))"
appserver_stop

sqlite3 "$tmp/suite.db" "INSERT INTO GN_PROGR (COD_PROG, NOM_PROG) VALUES ('ZNmTobre', 'kept')"
status=0
"$ZEN_BUILD/bin/zen_appserver" --param DATABASE="$tmp/suite.db" --schema --port 0 --key-file "$key" \
  > "$tmp/out" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "--schema on a database with the tables ended with status $status"
grep -q "^zen_appserver: " "$tmp/out" || fail "the failure says nothing"
[ "$(sqlite3 "$tmp/suite.db" "SELECT NOM_PROG FROM GN_PROGR")" = kept ] || fail "the database was changed"
echo "passed"
