#!/usr/bin/env bash
# scripts/install-deps.sh in front of an apt that only talks: the progress it
# reports shows as it comes, its ordinary lines stay in the log, and when it
# fails the end of that log is shown with its status.
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/scripts" "$tmp/bin"
cp "$repo/scripts/install-deps.sh" "$tmp/scripts/"
echo "zen-package-nobody-has" > "$tmp/scripts/deps.txt"
cat > "$tmp/bin/apt-get" <<'APT'
#!/bin/sh
case " $* " in *" update "*) echo "Hit:1 http://deb.example bookworm InRelease"; exit 0 ;; esac
echo "Reading package lists..."
echo "dlstatus:1:0.0000:Retrieving file 1 of 2"
echo "dlstatus:1:0.4000:Retrieving file 1 of 2"
echo "dlstatus:2:50.0000:Retrieving file 2 of 2"
echo "Get:1 http://deb.example bookworm/main zen-package-nobody-has 1.0"
echo "pmstatus:zen-package-nobody-has:12.5000:Installing zen-package-nobody-has (amd64)"
echo "pmstatus:zen-package-nobody-has:87.5000:Configuring zen-package-nobody-has (amd64)"
if [ -n "${FAKE_APT_FAILS:-}" ]; then
  echo "E: Sub-process /usr/bin/dpkg returned an error code (1)" >&2
  exit 100
fi
echo "Setting up zen-package-nobody-has (1.0) ..."
APT
printf '#!/bin/sh\nexec "$@"\n' > "$tmp/bin/sudo"
chmod +x "$tmp/bin/apt-get" "$tmp/bin/sudo"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

out=$(PATH="$tmp/bin:$PATH" TMPDIR=$tmp "$tmp/scripts/install-deps.sh" 2>&1)
status=$?
expected="installing the missing Debian packages (1): zen-package-nobody-has
  updating the package lists
  download   0%  Retrieving file 1 of 2
  download  50%  Retrieving file 2 of 2
  install   12%  Installing zen-package-nobody-has (amd64)
  install   87%  Configuring zen-package-nobody-has (amd64)
  installed: zen-package-nobody-has"
[ "$status" -eq 0 ] || fail "a successful install ended with $status"
[ "$out" = "$expected" ] || fail "a successful install showed:
$out"
ls "$tmp"/zen-install-deps.* >/dev/null 2>&1 && fail "the log of a successful install was left behind"

out=$(PATH="$tmp/bin:$PATH" TMPDIR=$tmp FAKE_APT_FAILS=1 "$tmp/scripts/install-deps.sh" 2>&1)
status=$?
[ "$status" -eq 100 ] || fail "a failed install ended with $status, not apt's 100"
for line in "install   87%  Configuring zen-package-nobody-has (amd64)" \
            "install-deps: apt-get install failed (exit status 100)" \
            "Get:1 http://deb.example bookworm/main zen-package-nobody-has 1.0" \
            "E: Sub-process /usr/bin/dpkg returned an error code (1)"; do
  grep -qF -- "$line" <<<"$out" || fail "a failed install did not show: $line
$out"
done

[ "$failures" -eq 0 ] || exit 1
echo "the install showed its progress, and its log when it failed"
