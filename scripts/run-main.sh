#!/usr/bin/env bash
# Lays down a suite installation with the sample database (when it is not
# there yet), then starts the report window from the menu host as a sample
# user would: through the local bridge to the application server of this
# computer, with the menu's hand-off token. Prints what the user sees.
#   scripts/run-main.sh [--gui] [USER [SCRIPT]]
# USER is a sample user (CONSULTA by default; BLOQUEO is the blocked one);
# SCRIPT a menu-host script (scripts/menu/main.txt by default; - for
# standard input). With --gui the window opens on the display for a person
# instead, until it is closed; when no display can be opened, the script
# plays.
# With ZEN_APPSERVER=COMPUTER:PORT the module takes its DCOM path to the
# server program there instead (see scripts/run-network.sh). ZEN_BUILD names
# another build folder than build/ (the sanitizer build's, say).
set -euo pipefail
case "${1:-}" in
  -h|--help)
    cat <<'USAGE'
usage: scripts/run-main.sh [--gui] [USER [SCRIPT]]

Starts the report window from the menu host as a sample user would, on what
./run.sh has built: lays down the suite installation when it is not there
yet, writes the menu's settings for USER and plays SCRIPT through the local
bridge to the application server of this computer, with the menu's hand-off
token. Everything the window shows is printed; a chain report the script
exports goes to build/Cadena de encargos.pdf.

  --gui       opens the window on the display instead, in the menu's frame, for
              a person to use until the frame is closed; with no display the
              script plays
  USER        a sample user: CONSULTA (unless given), ADMIN, CONSULNO, DIGITA,
              SINEMPR, or BLOQUEO (the blocked one)
  SCRIPT      a menu-host script (scripts/menu/main.txt unless given; - reads
              standard input); its commands: build/bin/menuhost --help
  -h, --help  this text

ZEN_ROOT names the installation (build/zenvar unless given); ZEN_BUILD another
build folder than build/; ZEN_APPSERVER=COMPUTER:PORT takes the DCOM path to
the server program there instead (see scripts/run-network.sh).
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
gui=
if [ "${1:-}" = --gui ]; then gui=1; shift; fi
user=${1:-CONSULTA}
script=${2:-$repo/scripts/menu/main.txt}
# "-" reads the script from standard input.
[ "$script" = - ] || script=$(realpath "$script")
# The scripts name the files they write from the repository's folder.
cd "$repo"

# The installation lives with the build unless one is given.
export ZEN_ROOT=${ZEN_ROOT:-$build/zenvar}
"$bin/zensetup"

# The user-type string the menu passes for each sample user: company 1, the
# user's type letter and its permission characters.
case "$user" in
  ADMIN) tipo=1ANNNNN ;;
  CONSULTA|BLOQUEO) tipo=1CNNNNS ;;
  CONSULNO) tipo=1CNNNNN ;;
  DIGITA|SINEMPR) tipo=1DSSSSS ;;
  *) echo "run-main: $user is not a sample user" >&2; exit 64 ;;
esac

# Where the application server runs: inside the menu, serving the
# installation's database to the bridge, or in a program on COMPUTER that the
# module reaches as DCOM reaches another computer.
if [ -n "${ZEN_APPSERVER:-}" ]; then
  protocolo=DCOM
  equipo=${ZEN_APPSERVER%:*}
  servidor="Puerto=${ZEN_APPSERVER##*:}"
else
  protocolo=LOCAL
  equipo=
  servidor='Motor=SQLite
Base=c:\Zenvar\Datos\ZenvarSuite.db'
fi

# The menu's settings hold the login values: readable by their user only.
# (Only they: the reports the menu exports keep the usual permissions.)
old_umask=$(umask)
umask 077
settings="$ZEN_ROOT/menu/$user.ini"
mkdir -p "$(dirname "$settings")"
# A new file each time: one left there before keeps its own permissions
# through a rewrite, and a link would take the values to its target.
rm -f "$settings"
cat > "$settings" <<INI
[Modulo]
Nombre=CNmTobrel
Token=1
[Servidor]
$servidor
[Argumentos]
1=
2=$protocolo
3=
4=$equipo
5=$user
6=zenvar
7=$tipo
8=
9=Menú ZENVAR;$(date '+%d/%m/%Y %H:%M:%S')
INI
umask "$old_umask"

# A report the script exported, so that it can be opened afterwards.
pdf="$repo/build/Cadena de encargos.pdf"
rm -f "$pdf"
status=0
if [ -n "$gui" ]; then
  "$bin/menuhost" --settings "$settings" --gui || status=$?
  # 69: no display after all; the script shows what the window would.
  if [ "$status" -eq 69 ]; then
    echo "$(basename "$0"): no display could be opened; the script plays instead"
    status=0
    gui=
  fi
fi
if [ -z "$gui" ]; then
  "$bin/menuhost" --settings "$settings" --script "$script" || status=$?
fi
if [ -f "$pdf" ]; then echo "The chain report was exported to $pdf"; fi
exit "$status"
