#!/usr/bin/env bash
# Every value of a range by the zeta method against the tangent method's, byte
# for byte (plain lines): the check of the whole range 2..20000 that ./test
# leaves out for its time (./test compares 2..3000).
#
#   tools/zeta_vs_tangent.sh [UPPER [THREADS]]     default 20000 and the processors
#
# About two minutes for 2..20000 on two cores (the tangent method takes most).
set -euo pipefail
cd "$(dirname "$0")/.."
UPPER=${1:-20000}
THREADS=${2:-$(nproc)}
tools/ensure_packages.sh cmake g++ make
source tools/build_tree.sh
configure_once . build build/configure.log
build_targets build build/build.log bernoulli
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
build/app/cli/bernoulli --method=zeta --threads="$THREADS" --format=plain -q 2 "$UPPER" >"$dir/zeta" &
build/app/cli/bernoulli --method=tangent --format=plain -q 2 "$UPPER" >"$dir/tangent"
wait $!
if cmp -s "$dir/zeta" "$dir/tangent"; then
  echo "zeta = tangent: $(wc -l <"$dir/zeta") values of 2..$UPPER identical"
else
  cmp "$dir/zeta" "$dir/tangent" || true
  echo "zeta and tangent differ" >&2
  exit 1
fi
