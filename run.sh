#!/usr/bin/env bash
# The main job: builds the module and its suite, and runs the report window
# through the menu host against the embedded sample database.
set -euo pipefail
case "${1:-}" in
  -h|--help)
    cat <<'USAGE'
usage: ./run.sh [--script] [USER [SCRIPT]]

Sets up and runs the report window: installs the Debian packages that are
missing (scripts/deps.txt), builds everything in build/, lays down a suite
installation in build/zenvar and starts the module from the menu host as
USER. With a display ($DISPLAY) the window opens on it, in the menu's frame,
for a person to use until the frame is closed; with none, or with --script or
a SCRIPT named, the menu plays SCRIPT and prints everything the window shows.

  --script    plays the script even when there is a display
  USER        a sample user: CONSULTA (unless given), ADMIN, CONSULNO, DIGITA,
              SINEMPR, or BLOQUEO (the blocked one)
  SCRIPT      a menu-host script (scripts/menu/main.txt unless given; - reads
              standard input); its commands: build/bin/menuhost --help
  -h, --help  this text

The same without the set-up and the build: scripts/run-main.sh; over the
network or on PostgreSQL: scripts/run-network.sh, scripts/run-postgres.sh.
USAGE
    exit 0 ;;
esac
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)"
# Arguments go on to scripts/run-main.sh: a sample user, then a script.
# With a display (and no script named) the report window opens on it for a
# person; with none, or with --script first, the menu plays the script and
# prints what the window shows.
if [ "${1:-}" = --script ]; then
  shift
elif [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ $# -le 1 ]; then
  echo "run.sh: a display is there (${DISPLAY:-$WAYLAND_DISPLAY}): the report window opens on it;" \
       "close it to end (./run.sh --script plays the script instead)"
  exec scripts/run-main.sh --gui "$@"
fi
exec scripts/run-main.sh "$@"
