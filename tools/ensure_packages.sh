#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are not installed yet.
# Runs apt-get update once, only when something is missing.
#   tools/ensure_packages.sh [--report] PACKAGE...
# With --report one line on stdout says what was done: "all N present", or
# "installed P Q (N present)".
set -euo pipefail
report=0
if [ "${1:-}" = --report ]; then
  report=1
  shift
fi
# One query for all of them: this runs at every ./run.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null | awk '/ install ok installed$/ {print $1}' || true)
missing=()
for p in "$@"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done
present=$(($# - ${#missing[@]}))
if [ ${#missing[@]} -eq 0 ]; then
  [ $report -eq 1 ] && echo "all $present present"
  exit 0
fi
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
[ $report -eq 1 ] && echo "installed ${missing[*]} ($present present)"
exit 0
