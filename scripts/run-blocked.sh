#!/usr/bin/env bash
# The report window started by the blocked sample user: the server's message,
# then the module asks the application to end.
exec "$(dirname "$0")/run-main.sh" BLOQUEO "$(dirname "$0")/menu/blocked.txt"
