#!/usr/bin/env bash
# The report window over the network: the suite's application server runs as
# a program of its own on a free loopback port, over the installation's
# sample database, and the menu host starts the module on its DCOM path to it.
# Both prove themselves with the installation's key. The server stops when
# the menu ends.
#   scripts/run-network.sh [USER [SCRIPT]]     (as scripts/run-main.sh)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
bin="$repo/build/bin"
if [ ! -x "$bin/menuhost" ]; then
  echo "$(basename "$0"): nothing is built yet; run ./run.sh first" >&2
  exit 69
fi

export ZEN_ROOT=${ZEN_ROOT:-$repo/build/zenvar}
"$bin/zensetup" >/dev/null
export ZEN_APPSERVER_KEYFILE=${ZEN_APPSERVER_KEYFILE:-$ZEN_ROOT/appserver.key}
database="${ZEN_DRIVE_C:-$ZEN_ROOT/drives/c}/Zenvar/Datos/ZenvarSuite.db"

said=$(mktemp)
"$bin/zen_appserver" --port 0 --key-file "$ZEN_APPSERVER_KEYFILE" --param "DATABASE=$database" 2>"$said" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$said"' EXIT

# It says where it listens once it does.
port=
for _ in $(seq 100); do
  port=$(sed -n 's/^zen_appserver: serving .*:\([0-9][0-9]*\)$/\1/p' "$said")
  [ -n "$port" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  cat "$said" >&2
  echo "run-network: the application server did not start" >&2
  exit 1
fi
echo "== Application server program (process $server) listening on localhost:$port"

ZEN_APPSERVER="localhost:$port" "$repo/scripts/run-main.sh" "$@"
