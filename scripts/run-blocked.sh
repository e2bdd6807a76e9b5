#!/usr/bin/env bash
# The report window started by the blocked sample user: the server's message,
# then the module asks the application to end.
case "${1:-}" in
  -h|--help)
    cat <<'USAGE'
usage: scripts/run-blocked.sh

Starts the report window as the blocked sample user BLOQUEO, through
scripts/run-main.sh with scripts/menu/blocked.txt: the server's message is
shown, the user presses OK and the module asks the application to end.

  -h, --help  this text
USAGE
    exit 0 ;;
  "") ;;
  *) echo "usage: scripts/run-blocked.sh (it takes no arguments; --help says more)" >&2; exit 64 ;;
esac
exec "$(dirname "$0")/run-main.sh" BLOQUEO "$(dirname "$0")/menu/blocked.txt"
