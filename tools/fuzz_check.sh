#!/usr/bin/env bash
# The fuzzer as a repeatable check, for ./test: replays every committed input
# of fuzz/corpus/ with the long operations on (the size class at the digit
# limit among them), then fuzzes the common sizes from that corpus with a
# fixed seed for a fixed number of runs, so that the same tree always gives
# the same result.
#   tools/fuzz_check.sh [RUNS [SEED]]     (defaults 1500 and 1)
# The fuzzer's output goes to build-fuzz/check.log; one summary line is
# printed. Exits non-zero on a finding, which is left in build-fuzz/findings/.
# Long random fuzzing is tools/fuzz.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-1500}
seed=${2:-1}
tools/ensure_packages.sh cmake make clang-14 libclang-rt-14-dev libgmp-dev
source tools/build_tree.sh

configure_once fuzz build-fuzz build-fuzz/configure.log -DCMAKE_CXX_COMPILER=clang++-14
build_targets build-fuzz build-fuzz/build.log mp_fuzz

log=build-fuzz/check.log
mkdir -p build-fuzz/findings
# New inputs of this run go to a scratch directory that starts empty every
# time, never into the committed corpus.
scratch=$(mktemp -d build-fuzz/check-corpus.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=64:allocator_release_to_os_interval_ms=500:malloc_context_size=5"

inputs=(fuzz/corpus/*)
status=0
{
  echo "== replaying ${#inputs[@]} inputs of fuzz/corpus"
  MP_FUZZ_LONG=1 build-fuzz/mp_fuzz -timeout=60 -rss_limit_mb=4096 "${inputs[@]}" &&
    echo "== fuzzing: $runs runs with seed $seed" &&
    MP_FUZZ_LONG=0 build-fuzz/mp_fuzz -seed="$seed" -runs="$runs" -timeout=60 -rss_limit_mb=4096 -max_len=492 \
      -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ "$scratch" fuzz/corpus
} >"$log" 2>&1 || status=$?

if [ "$status" -ne 0 ]; then
  tail -n 40 "$log" >&2
  echo "fuzzing found a fault (log: $log; the input is in build-fuzz/findings/)" >&2
  exit 1
fi
echo "${#inputs[@]} corpus inputs replayed, $runs runs with seed $seed: no finding"
