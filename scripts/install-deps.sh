#!/usr/bin/env bash
# Installs the Debian packages of scripts/deps.txt that are not installed yet,
# with one `apt-get update` first only when something is missing. apt's own
# lines go to a log file; what is shown is where it has got to: a line for
# each step it reports (one line, rewritten in place, on a terminal). When
# apt fails, the end of its log is shown.
set -euo pipefail
case "${1:-}" in
  -h|--help)
    cat <<'USAGE'
usage: scripts/install-deps.sh

Installs the Debian packages listed in scripts/deps.txt (one a line) that are
not installed yet, without recommended packages, through sudo unless run as
root. Shows apt's progress as it downloads, unpacks and sets up; prints
nothing when everything is installed already. ./run.sh and ./test.sh run it
first.

  -h, --help  this text
USAGE
    exit 0 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done < "$here/deps.txt"
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing the missing Debian packages (${#missing[@]}): ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
log=$(mktemp "${TMPDIR:-/tmp}/zen-install-deps.XXXXXX")
failed() {
  echo "install-deps: $1 failed (exit status $2); the end of its log ($log):" >&2
  tail -n 25 "$log" >&2
  exit "$2"
}

# apt's status lines (APT::Status-Fd) read "dlstatus:N:PERCENT:TEXT" while it
# downloads and "pmstatus:PACKAGE:PERCENT:TEXT" while it unpacks and sets up;
# every other line is its ordinary output, kept in the log.
progress() {
  local tty=0
  [ -t 1 ] && tty=1
  awk -v logfile="$log" -v tty="$tty" -F: '
    /^(dl|pm)status:/ {
      step = ($1 == "dlstatus") ? "download" : "install"
      text = $4
      for (i = 5; i <= NF; i++) text = text ":" $i
      pct = int($3)
      if (step == last_step && pct == last_pct) next
      last_step = step; last_pct = pct
      line = sprintf("  %-8s %3d%%  %s", step, pct, text)
      if (tty) { printf "\r%-79.79s", line; shown = 1 } else print line
      fflush()
      next
    }
    { print >> logfile }
    END { if (tty && shown) printf "\n" }'
}

echo "  updating the package lists"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q >>"$log" 2>&1 || failed "apt-get update" $?
status=0
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  -o APT::Status-Fd=1 -o Dpkg::Use-Pty=0 "${missing[@]}" 2>&1 | progress || status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || failed "apt-get install" "$status"
rm -f "$log"
echo "  installed: ${missing[*]}"
