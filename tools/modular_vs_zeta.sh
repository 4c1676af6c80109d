#!/usr/bin/env bash
# Single values by the modular method against the zeta method's, byte for byte
# (plain lines, each way on every thread): the large indices that ./test leaves
# out for their time (./test compares every even index of 2..3000).
#
#   tools/modular_vs_zeta.sh [N ...]     default 20000 40000 60000 80000 82618
#
# About five seconds for the default indices on two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- 20000 40000 60000 80000 82618
tools/ensure_packages.sh cmake g++ make
source tools/build_tree.sh
configure_once . build build/configure.log
build_targets build build/build.log bernoulli
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
status=0
for n in "$@"; do
  build/app/cli/bernoulli --method=modular --format=plain -q "$n" >"$dir/modular"
  build/app/cli/bernoulli --method=zeta --format=plain -q "$n" >"$dir/zeta"
  if cmp -s "$dir/modular" "$dir/zeta"; then
    echo "B($n): modular = zeta ($(wc -c <"$dir/zeta") bytes)"
  else
    echo "B($n): modular and zeta differ" >&2
    status=1
  fi
done
exit $status
