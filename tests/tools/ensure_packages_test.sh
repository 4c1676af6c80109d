#!/usr/bin/env bash
# tools/ensure_packages.sh --report says what it did, against stand-ins for
# dpkg-query, apt-get and sudo that install nothing: "all N present" when
# nothing was missing (and apt-get is not run), "installed P Q (N present)"
# after installing the missing ones; without --report it prints nothing on
# stdout.
# Usage: ensure_packages_test.sh PATH/TO/ensure_packages.sh
set -uo pipefail
script=${1:?usage: ensure_packages_test.sh PATH/TO/ensure_packages.sh}
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
export APT_LOG=$stubs/apt.log
# The installed packages are those named in INSTALLED.
cat >"$stubs/dpkg-query" <<'STUB'
#!/usr/bin/env bash
shift 2  # -W -f=FORMAT
for p in "$@"; do
  for i in $INSTALLED; do [ "$p" = "$i" ] && echo "$p install ok installed"; done
done
exit 0
STUB
cat >"$stubs/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$APT_LOG"
STUB
cat >"$stubs/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
chmod +x "$stubs"/*
export PATH=$stubs:$PATH

failed=0
check() {  # check WHAT GOT WANT
  if [ "$2" != "$3" ]; then
    echo "FAILED: $1: got '$2', want '$3'"
    failed=1
  fi
}

: >"$APT_LOG"
out=$(INSTALLED="cmake make" "$script" --report cmake make 2>/dev/null)
check "nothing missing" "$out" "all 2 present"
check "nothing missing: apt-get" "$(cat "$APT_LOG")" ""

: >"$APT_LOG"
out=$(INSTALLED="cmake" "$script" --report cmake xvfb openbox 2>/dev/null)
check "two missing" "$out" "installed xvfb openbox (1 present)"
check "two missing: apt-get" "$(tail -n 1 "$APT_LOG")" "apt-get install -y -qq --no-install-recommends xvfb openbox"

out=$(INSTALLED="" "$script" cmake 2>/dev/null)
check "without --report" "$out" ""

[ $failed -eq 0 ] && echo "ensure_packages: all cases passed"
exit $failed
