#!/usr/bin/env bash
# Services the tests talk to. test.sh sources this file and calls
# services_start before the tests and services_stop after them.
#
# services_start starts a private PostgreSQL server on loopback, in a
# temporary folder, and exports its settings for the tests:
#   ZEN_PG_HOST ZEN_PG_PORT ZEN_PG_USER ZEN_PG_PASSWORD ZEN_PG_DB
# When PostgreSQL cannot start, nothing is exported and the PostgreSQL
# tests skip themselves with a message.

# Run rather than sourced, it only says what it is for.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case "${1:-}" in
    -h|--help) out=1 status=0 ;;
    *) out=2 status=64 ;;
  esac
  cat >&"$out" <<'USAGE'
usage: source scripts/services.sh; services_start; ...; services_stop

The services the tests talk to, for ./test.sh, which sources this file:
services_start starts a private PostgreSQL server on loopback in a temporary
folder and exports ZEN_PG_HOST, ZEN_PG_PORT, ZEN_PG_USER, ZEN_PG_PASSWORD and
ZEN_PG_DB for the tests (nothing when it cannot start: the PostgreSQL tests
then skip themselves); services_stop stops it and removes the folder.

  -h, --help  this text (run, not sourced)
USAGE
  exit "$status"
fi

_zen_pg_bin() {
  local d
  for d in /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin; do
    [ -x "$d/pg_ctl" ] && { echo "$d"; return 0; }
  done
  return 1
}

# Runs a command as the cluster's owner: root may not run the server.
_zen_pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

services_start() {
  local bin port pw
  if ! bin=$(_zen_pg_bin); then
    echo "services: PostgreSQL is not installed; the PostgreSQL tests will be skipped" >&2
    return 0
  fi
  if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
    echo "services: no postgres user to own the server; the PostgreSQL tests will be skipped" >&2
    return 0
  fi
  ZEN_PG_TMP=$(mktemp -d /tmp/zen-pg.XXXXXX)
  chmod 755 "$ZEN_PG_TMP"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$ZEN_PG_TMP"
  pw=$(head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n')
  # The folder is open to all (the server's owner must reach it): the
  # password file is not, for the seconds initdb reads it.
  (umask 077; printf '%s\n' "$pw" > "$ZEN_PG_TMP/pw")
  [ "$(id -u)" -eq 0 ] && chown postgres: "$ZEN_PG_TMP/pw"
  if ! _zen_pg_as_owner "$bin/initdb" -D "$ZEN_PG_TMP/data" -U postgres -E UTF8 --locale=C.UTF-8 \
        --auth=scram-sha-256 --pwfile="$ZEN_PG_TMP/pw" >"$ZEN_PG_TMP/initdb.log" 2>&1; then
    echo "services: initdb failed (see $ZEN_PG_TMP/initdb.log); the PostgreSQL tests will be skipped" >&2
    return 0
  fi
  rm -f "$ZEN_PG_TMP/pw"
  # A free port: try a few, the server refuses one that is taken.
  for port in $(shuf -i 20000-45000 -n 8); do
    if _zen_pg_as_owner "$bin/pg_ctl" -D "$ZEN_PG_TMP/data" -l "$ZEN_PG_TMP/server.log" -w -t 30 \
         -o "-p $port -k $ZEN_PG_TMP -c listen_addresses=localhost -c max_connections=200 -c fsync=off" \
         start >/dev/null 2>&1; then
      export ZEN_PG_HOST=localhost ZEN_PG_PORT=$port ZEN_PG_USER=postgres ZEN_PG_PASSWORD=$pw ZEN_PG_DB=postgres
      ZEN_PG_BIN=$bin
      echo "services: PostgreSQL running on localhost:$port" >&2
      return 0
    fi
  done
  echo "services: PostgreSQL did not start (see $ZEN_PG_TMP/server.log); the PostgreSQL tests will be skipped" >&2
  return 0
}

services_stop() {
  if [ -n "${ZEN_PG_PORT:-}" ] && [ -n "${ZEN_PG_TMP:-}" ]; then
    _zen_pg_as_owner "$ZEN_PG_BIN/pg_ctl" -D "$ZEN_PG_TMP/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  [ -n "${ZEN_PG_TMP:-}" ] && rm -rf "$ZEN_PG_TMP"
  unset ZEN_PG_HOST ZEN_PG_PORT ZEN_PG_USER ZEN_PG_PASSWORD ZEN_PG_DB ZEN_PG_TMP
}
