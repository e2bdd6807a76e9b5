#!/usr/bin/env bash
# The application server program for the scripts that run one. Sourced:
#   appserver_start ARGS...   starts $ZEN_BUILD/bin/zen_appserver ARGS (or
#                             the build's of this repository) in the
#                             background and waits until it says where it
#                             listens: sets APPSERVER_PID and APPSERVER_PORT.
#                             When it ends first, prints what it said and
#                             fails.
#   appserver_stop            stops it (SIGTERM) and waits for it.

# Run rather than sourced, it only says what it is for.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case "${1:-}" in
    -h|--help) out=1 status=0 ;;
    *) out=2 status=64 ;;
  esac
  cat >&"$out" <<'USAGE'
usage: source scripts/appserver.sh; appserver_start ARGS...; ...; appserver_stop

The application server program for the scripts that run one
(scripts/run-network.sh, scripts/run-postgres.sh), which source this file:
appserver_start starts build/bin/zen_appserver ARGS (the build of $ZEN_BUILD
when set) in the background and waits until it says where it listens, then
sets APPSERVER_PID and APPSERVER_PORT; appserver_stop stops it. The server's
own options: build/bin/zen_appserver --help.

  -h, --help  this text (run, not sourced)
USAGE
  exit "$status"
fi

appserver_start() {
  local repo bin
  repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  bin="${ZEN_BUILD:-$repo/build}/bin"
  APPSERVER_SAID=$(mktemp)
  APPSERVER_PORT=
  "$bin/zen_appserver" "$@" 2>"$APPSERVER_SAID" &
  APPSERVER_PID=$!
  # It says where it listens once it does (any free port with --port 0).
  for _ in $(seq 300); do
    APPSERVER_PORT=$(sed -n 's/^zen_appserver: serving .*:\([0-9][0-9]*\)$/\1/p' "$APPSERVER_SAID")
    [ -n "$APPSERVER_PORT" ] && return 0
    kill -0 "$APPSERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  cat "$APPSERVER_SAID" >&2
  appserver_stop
  echo "the application server did not start" >&2
  return 1
}

appserver_stop() {
  if [ -n "${APPSERVER_PID:-}" ]; then
    kill "$APPSERVER_PID" 2>/dev/null || true
    wait "$APPSERVER_PID" 2>/dev/null || true
  fi
  [ -n "${APPSERVER_SAID:-}" ] && rm -f "$APPSERVER_SAID"
  APPSERVER_PID= APPSERVER_SAID=
}
