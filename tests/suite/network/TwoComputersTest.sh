#!/usr/bin/env bash
# The suite across a real network: the database server, the application
# server and the menu each on a computer of its own (a network namespace that
# this test makes, linked by virtual Ethernet), set up by the commands of the
# README's "On PostgreSQL and over the network" as they stand there. Then a
# login and a report across the link; a menu with another installation's key
# and one with no key, refused; and the link cut while a report runs: a clear
# error, no hang, and the unload completes.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../../.." && pwd)
build=${ZEN_BUILD:-$repo/build}
skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "only root can make network namespaces"
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$pgbin/initdb" ] || skip "PostgreSQL is not installed"
id postgres >/dev/null 2>&1 || skip "no postgres user to own the database server"

tmp=$(mktemp -d /tmp/zen-net.XXXXXX)
chmod 755 "$tmp"
db=zen-db-$$ app=zen-app-$$ menu=zen-menu-$$
made=()
cleanup() {
  set +e
  for ns in "${made[@]}"; do
    # Everything that runs in the namespaces was started by this test.
    [ "$ns" = "$db" ] && ip netns exec "$db" runuser -u postgres -- "$pgbin/pg_ctl" -D "$tmp/pg/data" -m fast \
      -w stop >/dev/null 2>&1
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done
    ip netns del "$ns" 2>/dev/null
    rm -rf "/etc/netns/$ns"
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
for ns in "$db" "$app" "$menu"; do
  ip netns add "$ns" 2>"$tmp/netns.err" || skip "network namespaces cannot be made here: $(cat "$tmp/netns.err")"
  made+=("$ns")
  ip -n "$ns" link set lo up
done
# Two links: database server to application server, application server to menu.
ip link add zd$$a netns "$app" type veth peer name zd$$b netns "$db" ||
  skip "virtual Ethernet links cannot be made here"
ip link add zm$$a netns "$app" type veth peer name zm$$b netns "$menu"
ip -n "$db" addr add 10.231.1.1/24 dev zd$$b
ip -n "$app" addr add 10.231.1.2/24 dev zd$$a
ip -n "$app" addr add 10.231.2.1/24 dev zm$$a
ip -n "$menu" addr add 10.231.2.2/24 dev zm$$b
for link in "$db zd$$b" "$app zd$$a" "$app zm$$a" "$menu zm$$b"; do
  read -r ns dev <<<"$link"
  ip -n "$ns" link set "$dev" up
done
# Each computer knows the others by the names the README gives them, and its
# own name (which it shares with this one) by its own address.
for own in "$db 10.231.1.1" "$app 10.231.2.1" "$menu 10.231.2.2"; do
  read -r ns address <<<"$own"
  mkdir -p "/etc/netns/$ns"
  printf '127.0.0.1 localhost\n10.231.1.1 dbserver\n10.231.2.1 appserver\n%s %s\n' "$address" "$(hostname)" \
    > "/etc/netns/$ns/hosts"
done
on() { local ns=$1; shift; ip netns exec "$ns" "$@"; }

# A README block, found by the comment that stands before it.
block() {
  local text
  text=$(awk -v mark="<!-- $1 -->" '
    $0 == mark { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$repo/README.md")
  [ -n "$text" ] || fail "the README has no block marked <!-- $1 -->"
  printf '%s\n' "$text"
}

# The database server: PostgreSQL listening on its own address, letting the
# application server's computer in as the README asks.
mkdir -p "$tmp/pg"
chown postgres: "$tmp/pg"
adminpw=$(head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n')
printf '%s\n' "$adminpw" > "$tmp/pg/pw"
chown postgres: "$tmp/pg/pw"
on "$db" runuser -u postgres -- "$pgbin/initdb" -D "$tmp/pg/data" -U postgres -E UTF8 --locale=C.UTF-8 \
  --auth=scram-sha-256 --pwfile="$tmp/pg/pw" -N >"$tmp/pg/initdb.log" 2>&1 ||
  { cat "$tmp/pg/initdb.log"; fail "initdb"; }
rm -f "$tmp/pg/pw"
echo "host zenvar zenvar,zenvar_lector 10.231.1.2/32 scram-sha-256" >> "$tmp/pg/data/pg_hba.conf"
on "$db" runuser -u postgres -- "$pgbin/pg_ctl" -D "$tmp/pg/data" -l "$tmp/pg/server.log" -w -t 30 \
  -o "-p 5432 -k $tmp/pg -c listen_addresses=10.231.1.1 -c fsync=off" start >/dev/null ||
  { cat "$tmp/pg/server.log"; fail "PostgreSQL did not start on the database server"; }

export ZEN_APPSERVER_DB_PASSWORD ZEN_APPSERVER_READ_PASSWORD
ZEN_APPSERVER_DB_PASSWORD=$(head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n')
ZEN_APPSERVER_READ_PASSWORD=$(head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n')
on "$db" env PGHOST="$tmp/pg" PGPORT=5432 PGUSER=postgres PGPASSWORD="$adminpw" \
  bash -euo pipefail -c "$(block 'on dbserver')" > "$tmp/dbserver.out" 2>&1 ||
  { cat "$tmp/dbserver.out"; fail "the database server's commands"; }

# The application server's computer: the README's start, with the programs
# of this build, in a home of its own where it makes the installation's key.
mkdir -p "$tmp/app-home"
: > "$tmp/appserver.out"
on "$app" env -u ZEN_APPSERVER_KEYFILE HOME="$tmp/app-home" PATH="$build/bin:$PATH" \
  bash -euo pipefail -c "$(block 'on appserver')" > "$tmp/appserver.out" 2>&1 &
server_pid=$!
for _ in $(seq 300); do
  grep -q '^zen_appserver: serving ' "$tmp/appserver.out" && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q "^zen_appserver: serving .* on appserver:20311$" "$tmp/appserver.out" ||
  { cat "$tmp/appserver.out"; fail "the application server does not listen on appserver:20311"; }
key=$tmp/app-home/.config/zenvar/appserver.key
[ "$(stat -c %a "$key")" = 600 ] || fail "the installation's key is readable by others"

# A menu's computer: the key carried over, put in place by the README's command.
menu_home() {  # HOME, with the installation's key or not
  mkdir -p "$1/carried"
  if [ "${2:-}" = key ]; then cp "$key" "$1/carried/appserver.key"; fi
  if [ -f "$1/carried/appserver.key" ]; then
    (cd "$1/carried" && HOME=$1 bash -euo pipefail -c "$(block 'on the menu computer')")
  fi
}
# Plays SCRIPT as USER from the menu with HOME; the transcript goes to OUT.
run_menu() {  # HOME USER SCRIPT OUT
  on "$menu" env -u ZEN_APPSERVER_KEYFILE HOME="$1" ZEN_ROOT="$1/zenvar" ZEN_BUILD="$build" \
    ZEN_APPSERVER=appserver:20311 timeout 120 "$repo/scripts/run-main.sh" "$2" "$3" > "$4" 2>&1
}

menu_home "$tmp/menu-home" key
[ "$(stat -c %a "$tmp/menu-home/.config/zenvar/appserver.key")" = 600 ] || fail "the key is readable by others"
cat > "$tmp/report.txt" <<SCRIPT
select DBQbe1 COD_EMPL = 1000002
answer export pdf | Close
answer $tmp/chain.pdf | OK
click BitBtnPrelimin
unload
SCRIPT
run_menu "$tmp/menu-home" CONSULTA "$tmp/report.txt" "$tmp/report.out" ||
  { cat "$tmp/report.out"; fail "the report across the link"; }
grep -q "Motor :PG  Base : zenvar  Servidor : dbserver .*Protocolo: DCOM" "$tmp/report.out" ||
  { cat "$tmp/report.out"; fail "the menu did not log in to the server across the link"; }
grep -q "^\[ReportPreview\]" "$tmp/report.out" || fail "no report was shown"
[ -s "$tmp/chain.pdf" ] || fail "the report was not exported"
# The menu's settings name the computer as the README says.
settings=$tmp/menu-home/zenvar/menu/CONSULTA.ini
while IFS= read -r line; do
  grep -qxF "$line" "$settings" || fail "the menu's settings lack the README's line: $line"
done < <(block 'menu settings')
echo "ok: login and report across the link"

# Refused before any login: another installation's key, and no key at all.
mkdir -p "$tmp/other-home/carried"
head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$tmp/other-home/carried/appserver.key"
menu_home "$tmp/other-home"
menu_home "$tmp/nokey-home"
printf 'unload\n' > "$tmp/unload.txt"
for who in other nokey; do
  run_menu "$tmp/$who-home" CONSULTA "$tmp/unload.txt" "$tmp/$who.out" || true
  grep -q "Access is denied" "$tmp/$who.out" || { cat "$tmp/$who.out"; fail "the menu ($who key) was not refused"; }
  grep -q "Motor :PG" "$tmp/$who.out" && fail "the menu ($who key) logged in"
  grep -q "== Module unloaded" "$tmp/$who.out" || fail "the refused menu ($who key) did not unload"
done
# Only the server makes the installation's key: a menu's own would never fit.
[ -e "$tmp/nokey-home/.config/zenvar/appserver.key" ] && fail "the menu without a key made one of its own"
echo "ok: another installation's key and no key are refused"

# The link cut while a report runs. The report's answers are slowed down to
# a trickle, so that it is surely under way when the cable goes.
mkfifo "$tmp/cut.fifo"
: > "$tmp/cut.out"
# A server silent for 10 s is taken for gone (30 s unless told).
ZEN_APPSERVER_TIMEOUT=10 run_menu "$tmp/menu-home" CONSULTA "$tmp/cut.fifo" "$tmp/cut.out" &
menu_pid=$!
exec 3>"$tmp/cut.fifo"
echo "company 1" >&3
for _ in $(seq 300); do grep -q "^> company 1" "$tmp/cut.out" && break; sleep 0.1; done
grep -q "^> company 1" "$tmp/cut.out" || { cat "$tmp/cut.out"; fail "the menu did not start"; }
sent() { on "$app" tc -s class show dev zm$$a | awk '/Sent/ { print $2; exit }'; }
{ on "$app" tc qdisc add dev zm$$a root handle 1: htb default 10 &&
  on "$app" tc class add dev zm$$a parent 1: classid 1:10 htb rate 16kbit burst 2k quantum 1514; } 2>"$tmp/tc.err" ||
  skip "the link cannot be slowed down here (htb): $(cat "$tmp/tc.err")"
before=$(sent)
start=$SECONDS
printf 'answer export pdf | Close\nanswer %s | OK\nclick BitBtnPrelimin\n' "$tmp/cut.pdf" >&3
for _ in $(seq 300); do [ "$(sent)" -gt $((before + 3000)) ] && break; sleep 0.05; done
[ "$(sent)" -gt $((before + 3000)) ] || fail "the report sent nothing across the link"
on "$app" ip link set zm$$a down
cut=$SECONDS
echo "unload" >&3
exec 3>&-
status=0
wait "$menu_pid" || status=$?
took=$((SECONDS - cut))
[ "$status" -ne 124 ] || { cat "$tmp/cut.out"; fail "the menu hung after the link was cut"; }
grep -q "^\[ReportPreview\]" "$tmp/cut.out" && fail "the report was done before the link was cut"
grep -q "The RPC server is unavailable" "$tmp/cut.out" ||
  { cat "$tmp/cut.out"; fail "the cut link gave no clear error"; }
grep -q "== Module unloaded" "$tmp/cut.out" || { cat "$tmp/cut.out"; fail "the unload did not complete"; }
[ -e "$tmp/cut.pdf" ] && fail "a report was exported from a cut link"
echo "ok: the link cut $((cut - start)) s into the report ($(( $(sent) - before )) bytes of it across) gave its" \
     "error $took s later; the unload completed"
echo "passed"
