#!/usr/bin/env bash
# The menu settings that scripts/run-main.sh writes hold a user's login
# values: whatever stood at their name before (a file others may read, a
# link), the file written is the user's alone and nothing else is written.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAILED: $*"; exit 1; }
[ -x "${ZEN_BUILD:-$repo/build}/bin/menuhost" ] || { echo "skipped: nothing is built"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export ZEN_ROOT=$tmp/zenvar
mkdir -p "$ZEN_ROOT/menu"
echo "unload" > "$tmp/script.txt"
echo "theirs" > "$tmp/theirs"
for before in file link; do
  rm -f "$ZEN_ROOT/menu/CONSULTA.ini"
  if [ "$before" = file ]; then
    (umask 022; echo "[Modulo]" > "$ZEN_ROOT/menu/CONSULTA.ini")
  else
    ln -s "$tmp/theirs" "$ZEN_ROOT/menu/CONSULTA.ini"
  fi
  "$repo/scripts/run-main.sh" CONSULTA "$tmp/script.txt" > "$tmp/out" 2>&1 ||
    { cat "$tmp/out"; fail "the run with a $before there before"; }
  settings=$ZEN_ROOT/menu/CONSULTA.ini
  [ -f "$settings" ] && [ ! -L "$settings" ] || fail "with a $before there before, the settings are no file of their own"
  [ "$(stat -c %a "$settings")" = 600 ] || fail "with a $before there before, others may read the settings"
  grep -q "^6=" "$settings" || fail "the settings were not written"
  [ "$(cat "$tmp/theirs")" = theirs ] || fail "the link's target was written"
done
echo "passed"
