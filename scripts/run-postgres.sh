#!/usr/bin/env bash
# The main job on PostgreSQL: a private PostgreSQL server, started in a
# temporary folder and stopped at the end as the tests start theirs
# (scripts/services.sh); the suite database made on it with the sample data;
# the application server program serving it; and the menu host playing the
# same script as ./run.sh, through DCOM to that program. Prints what the user
# sees; the chain report is exported to the same PDF.
#   scripts/run-postgres.sh [USER [SCRIPT]]     (as scripts/run-main.sh)
set -euo pipefail
case "${1:-}" in
  -h|--help)
    cat <<'USAGE'
usage: scripts/run-postgres.sh [USER [SCRIPT]]

The main job on PostgreSQL: starts a private PostgreSQL server in a temporary
folder, makes the suite database on it with the sample data, serves it with
the application server program and runs scripts/run-main.sh through DCOM to
that program. Both servers stop at the end.

  USER        a sample user: CONSULTA (unless given), ADMIN, CONSULNO, DIGITA,
              SINEMPR, or BLOQUEO (the blocked one)
  SCRIPT      a menu-host script (scripts/menu/main.txt unless given; - reads
              standard input); its commands: build/bin/menuhost --help
  -h, --help  this text

ZEN_ROOT and ZEN_BUILD as for scripts/run-main.sh.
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
# shellcheck source=scripts/services.sh
source "$repo/scripts/services.sh"
# shellcheck source=scripts/appserver.sh
source "$repo/scripts/appserver.sh"

export ZEN_ROOT=${ZEN_ROOT:-$build/zenvar}
"$bin/zensetup" >/dev/null
export ZEN_APPSERVER_KEYFILE=${ZEN_APPSERVER_KEYFILE:-$ZEN_ROOT/appserver.key}

trap 'appserver_stop; services_stop' EXIT
services_start
if [ -z "${ZEN_PG_PORT:-}" ]; then
  echo "run-postgres: no PostgreSQL server could be started here" >&2
  exit 1
fi

# The steps of the README's "On PostgreSQL and over the network", with the
# database server and the application server both on this computer.
export PGHOST=$ZEN_PG_HOST PGPORT=$ZEN_PG_PORT PGUSER=$ZEN_PG_USER PGPASSWORD=$ZEN_PG_PASSWORD
ZEN_APPSERVER_DB_PASSWORD=$(head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n')
ZEN_APPSERVER_READ_PASSWORD=$(head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n')
export ZEN_APPSERVER_DB_PASSWORD ZEN_APPSERVER_READ_PASSWORD
# The sessions' statements run as a role of their own, that reads only the
# views the server's login makes for it (--grant-read).
psql -q -v ON_ERROR_STOP=1 -v password="$ZEN_APPSERVER_DB_PASSWORD" -v rpassword="$ZEN_APPSERVER_READ_PASSWORD" \
  -d postgres <<'SQL'
CREATE ROLE zenvar LOGIN PASSWORD :'password';
CREATE ROLE zenvar_lector LOGIN PASSWORD :'rpassword';
CREATE DATABASE zenvar OWNER zenvar;
SQL
unset PGPASSWORD
appserver_start --driver PG --param SERVER="$PGHOST" --param PORT="$PGPORT" --param DATABASE=zenvar \
  --param USER_NAME=zenvar --read-param USER_NAME=zenvar_lector --sample 6 --grant-read \
  --port 0 --key-file "$ZEN_APPSERVER_KEYFILE"
echo "== Application server program (process $APPSERVER_PID) serving the database zenvar on" \
     "$PGHOST:$PGPORT, listening on localhost:$APPSERVER_PORT"

ZEN_APPSERVER="localhost:$APPSERVER_PORT" "$repo/scripts/run-main.sh" "$@"
