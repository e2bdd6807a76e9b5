#!/usr/bin/env bash
# The report window over the network: the suite's application server runs as
# a program of its own on a free loopback port, over the installation's
# sample database, and the menu host starts the module on its DCOM path to it.
# Both prove themselves with the installation's key. The server stops when
# the menu ends.
#   scripts/run-network.sh [USER [SCRIPT]]     (as scripts/run-main.sh)
set -euo pipefail
case "${1:-}" in
  -h|--help)
    cat <<'USAGE'
usage: scripts/run-network.sh [USER [SCRIPT]]

The report window over the network: starts the suite's application server as
a program of its own (build/bin/zen_appserver) on a free loopback port, over
the installation's sample database, and runs scripts/run-main.sh with the
module on its DCOM path to it. Both prove themselves with the installation's
key; the server stops when the menu ends.

  USER        a sample user: CONSULTA (unless given), ADMIN, CONSULNO, DIGITA,
              SINEMPR, or BLOQUEO (the blocked one)
  SCRIPT      a menu-host script (scripts/menu/main.txt unless given; - reads
              standard input); its commands: build/bin/menuhost --help
  -h, --help  this text

ZEN_APPSERVER_KEYFILE names the key (the installation's appserver.key unless
given); ZEN_ROOT and ZEN_BUILD as for scripts/run-main.sh.
USAGE
    exit 0 ;;
esac
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${ZEN_BUILD:-$repo/build}
bin="$build/bin"
if [ ! -x "$bin/menuhost" ]; then
  echo "$(basename "$0"): nothing is built yet; run ./run.sh first" >&2
  exit 69
fi
# shellcheck source=scripts/appserver.sh
source "$repo/scripts/appserver.sh"

export ZEN_ROOT=${ZEN_ROOT:-$build/zenvar}
"$bin/zensetup" >/dev/null
export ZEN_APPSERVER_KEYFILE=${ZEN_APPSERVER_KEYFILE:-$ZEN_ROOT/appserver.key}
database="${ZEN_DRIVE_C:-$ZEN_ROOT/drives/c}/Zenvar/Datos/ZenvarSuite.db"

trap appserver_stop EXIT
appserver_start --port 0 --key-file "$ZEN_APPSERVER_KEYFILE" --param "DATABASE=$database"
echo "== Application server program (process $APPSERVER_PID) listening on localhost:$APPSERVER_PORT"

ZEN_APPSERVER="localhost:$APPSERVER_PORT" "$repo/scripts/run-main.sh" "$@"
