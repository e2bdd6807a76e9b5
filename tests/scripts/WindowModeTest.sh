#!/usr/bin/env bash
# The window mode as a person starts it: scripts/run-main.sh --gui on a
# display (a private X server here) opens the menu's frame, found on the
# display by its title, with the report window in it; interrupted, the menu
# unloads the module and ends well. Without a display the script plays.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*"; [ -f "$tmp/out" ] && cat "$tmp/out"; exit 1; }
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
command -v xdotool >/dev/null || skip "xdotool is not installed"

tmp=$(mktemp -d)
xvfb= menu= program=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$menu" ] && kill "$menu" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
export ZEN_ROOT=$tmp/zenvar
# The toolkit keeps a table the leak checker of a sanitizer build reports
# unless it sees the whole stack (see scripts/lsan.supp).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"

Xvfb -displayfd 3 -nolisten tcp -dpi 96 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || fail "Xvfb did not start"
display=":$(head -n1 "$tmp/display")"

DISPLAY=$display "$repo/scripts/run-main.sh" --gui > "$tmp/out" 2>&1 &
menu=$!
DISPLAY=$display timeout 60 xdotool search --sync --onlyvisible --name "ZENVAR" >/dev/null ||
  fail "the menu's frame did not show on the display"
for _ in $(seq 100); do grep -q "shown in the menu's frame" "$tmp/out" && break; sleep 0.1; done
grep -q '== Window "GESTIÓN ADMÓN. REC. HUMANOS - Nómina - Reporte Cadena de Encargos" shown in the menu'"'"'s frame' \
  "$tmp/out" || fail "the report window is not in the frame"
grep -q "cmbEmpresa: \[ZENVAR DEMOSTRACIÓN S.A.\]" "$tmp/out" || fail "the window did not log in"

# The about box, opened from the logo and closed with Enter: what it leaves
# behind must not outlive the module.
frame=$(DISPLAY=$display xdotool search --onlyvisible --name "ZENVAR" | head -n1)
# The frame can be on the display before the form inside it is drawn (slow
# under a sanitizer): a click that finds no logo yet is given again.
opened=
for _ in $(seq 15); do
  DISPLAY=$display xdotool mousemove --window "$frame" 590 50 click 1
  if DISPLAY=$display timeout 4 xdotool search --sync --onlyvisible --name "Acerca de ZenvaR" >/dev/null 2>&1; then
    opened=1
    break
  fi
done
[ -n "$opened" ] || fail "the logo did not open the about box"
about=$(DISPLAY=$display xdotool search --onlyvisible --name "Acerca de ZenvaR" | head -n1)
DISPLAY=$display xdotool windowfocus --sync "$about" key Return
for _ in $(seq 100); do
  DISPLAY=$display xdotool search --onlyvisible --name "Acerca de ZenvaR" >/dev/null 2>&1 || break
  sleep 0.1
done
DISPLAY=$display xdotool search --onlyvisible --name "Acerca de ZenvaR" >/dev/null 2>&1 &&
  fail "Enter did not close the about box"

# Interrupted, as with Ctrl+C in its terminal.
program=$(pgrep -P "$menu" -x menuhost) || fail "no menu host runs"
kill -INT "$program"
for _ in $(seq 300); do kill -0 "$menu" 2>/dev/null || break; sleep 0.1; done
kill -0 "$menu" 2>/dev/null && fail "the menu did not end when interrupted"
status=0
wait "$menu" || status=$?
menu= program=
[ "$status" -eq 0 ] || fail "the menu ended with status $status"
grep -q "== Module unloaded" "$tmp/out" || fail "the module was not unloaded"

# No display: the script plays instead.
printf 'company 2\nunload\n' > "$tmp/script.txt"
env -u DISPLAY -u WAYLAND_DISPLAY "$repo/scripts/run-main.sh" --gui CONSULTA "$tmp/script.txt" > "$tmp/out" 2>&1 ||
  fail "without a display the script did not play"
grep -q "the script plays instead" "$tmp/out" || fail "run-main.sh did not say the script plays"
grep -q "> company 2" "$tmp/out" || fail "the script's lines were not played"
grep -q "== Module unloaded" "$tmp/out" || fail "the script did not run to its end"
echo "window mode: ok"
