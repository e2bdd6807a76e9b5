#!/usr/bin/env bash
# The chain and the employee report of a whole company, run end to end by
# scripts/run-postgres.sh (PostgreSQL, the server program, DCOM) and by
# scripts/run-main.sh (the embedded database through the bridge) with one
# window script: the same sample data gives the same PDF text on both, but
# for the date and time each was made at.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
skip() { echo "skipped: $*"; exit 77; }
[ -n "${ZEN_PG_HOST:-}" ] || skip "no PostgreSQL for the tests (ZEN_PG_HOST unset; ./test.sh starts one)"
command -v pdftotext >/dev/null || skip "pdftotext is not installed"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export ZEN_ROOT=$tmp/zenvar

for run in sqlite pg; do
  cat > "$tmp/$run.txt" <<SCRIPT
company 1
answer export pdf | Close
answer $tmp/$run-chain.pdf | OK
click BitBtnPrelimin
presentation Empleado
select SUE_BASI > 0
answer export pdf | Close
answer $tmp/$run-employee.pdf | OK
click BitBtnPrelimin
unload
SCRIPT
done

fail() { echo "FAILED: $*"; exit 1; }
"$repo/scripts/run-main.sh" ADMIN "$tmp/sqlite.txt" > "$tmp/sqlite.out" 2>&1 ||
  { cat "$tmp/sqlite.out"; fail "the run on the embedded database"; }
"$repo/scripts/run-postgres.sh" ADMIN "$tmp/pg.txt" > "$tmp/pg.out" 2>&1 ||
  { cat "$tmp/pg.out"; fail "the run on PostgreSQL"; }
grep -q "Motor :SQLite" "$tmp/sqlite.out" || fail "the embedded run's engine is not SQLite"
grep -q "Motor :PG" "$tmp/pg.out" || fail "scripts/run-postgres.sh did not run on PostgreSQL"

# The text of a PDF, its date and time of making left out.
text() { pdftotext -layout "$1" - | sed -E 's/(Fecha|Hora): [0-9/:]+/\1: -/'; }
for report in chain employee; do
  for run in sqlite pg; do
    [ -s "$tmp/$run-$report.pdf" ] || fail "the $run run wrote no $report report"
    text "$tmp/$run-$report.pdf" > "$tmp/$run-$report.pdf.txt"
  done
  diff "$tmp/sqlite-$report.pdf.txt" "$tmp/pg-$report.pdf.txt" || fail "the $report report differs on PostgreSQL"
done
# Both hold the whole company: every chain, every selected assignment.
chains=$(grep -c "SECUENCIAL DE CADENA" "$tmp/pg-chain.pdf.txt")
[ "$chains" -ge 6 ] || fail "the chain report shows $chains chains"
grep -q "TOTAL DE ENCARGOS [1-9][0-9]" "$tmp/pg-employee.pdf.txt" || fail "the employee report has no total"
echo "passed: both reports are the same on PostgreSQL ($chains chains)"
