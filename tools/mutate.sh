#!/usr/bin/env bash
# Measures the library's test suite by mutation: applies one small, plausible
# slip at a time from tools/mutations/*.patch, rebuilds mp_tests
# incrementally, runs it with a time-out, reverts the slip, and prints for
# each patch whether the suite killed it (a test failed, or the run did not
# end within the time-out) or whether it survived. Re-run it after rewriting
# a part of the library; refresh a patch that no longer applies.
#
#   tools/mutate.sh [PATCH...]     default: every tools/mutations/*.patch
#
# A patch may begin with header lines before its diff:
#   # what: TEXT              the slip, for the report
#   # filter: GTEST_FILTER    run only these tests (default: all of mp_tests);
#                             a filter keeps a run short, so choose one that
#                             holds every suite that could see the slip
#   # env: NAME=VALUE         set for the test run, e.g. MP_VECTOR_ISA=avx2
#
# Environment: BUILD (default build; configured already), TIMEOUT seconds per
# test run (default 120), LOCK (default /tmp/bz-cpu.lock: each patch's build
# and run hold it; empty: no locking, for a caller that holds the lock for the
# whole run, e.g. `flock /tmp/bz-cpu.lock env LOCK= tools/mutate.sh`).
# Not part of ./test. The working tree must not have changes of its own in the
# files the patches touch.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
TIMEOUT=${TIMEOUT:-120}
LOCK=${LOCK-/tmp/bz-cpu.lock}

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  echo "mutate.sh: configure $BUILD first (cmake -S . -B $BUILD -DCMAKE_BUILD_TYPE=Release)" >&2
  exit 2
fi
if [ $# -gt 0 ]; then patches=("$@"); else patches=(tools/mutations/*.patch); fi

applied=""
revert() {
  if [ -n "$applied" ]; then
    git apply -R "$applied" || echo "mutate.sh: could not revert $applied" >&2
    applied=""
  fi
}
trap 'revert; exit 130' INT TERM
locked() { if [ -n "$LOCK" ]; then flock "$LOCK" "$@"; else "$@"; fi; }

log=$(mktemp)
killed=0 survived=0 other=0
printf '%-40s %s\n' "patch" "result"
for p in "${patches[@]}"; do
  name=$(basename "$p" .patch)
  filter=$(sed -n 's/^# filter: *//p' "$p" | head -n 1)
  envs=$(sed -n 's/^# env: *//p' "$p" | tr '\n' ' ')
  if ! git apply --check "$p" 2>/dev/null; then
    printf '%-40s %s\n' "$name" "does not apply (refresh the patch)"
    other=$((other + 1))
    continue
  fi
  git apply "$p" && applied=$p
  # One hold of the lock for the build and the run (125: the build failed).
  # shellcheck disable=SC2086 # envs is a list of NAME=VALUE words
  locked bash -c 'cmake --build "$0" --target mp_tests -j 2 >"$1" 2>&1 || exit 125
    timeout "$2" env $3 "$0/tests/mp_tests" --gtest_brief=1 ${4:+--gtest_filter="$4"} >"$1" 2>&1' \
    "$BUILD" "$log" "$TIMEOUT" "$envs" "$filter"
  rc=$?
  revert
  if [ $rc -eq 125 ]; then
    printf '%-40s %s\n' "$name" "does not build"
    other=$((other + 1))
    continue
  fi
  if [ $rc -eq 0 ]; then
    result="SURVIVED"
    survived=$((survived + 1))
  elif [ $rc -eq 124 ]; then
    result="killed (no end within ${TIMEOUT} s)"
    killed=$((killed + 1))
  else
    failed=$(sed -n 's/^\[  FAILED  \] \([^ ,]*\).*/\1/p' "$log" | sort -u | head -n 3 | tr '\n' ' ')
    result="killed by ${failed:-exit status $rc}"
    killed=$((killed + 1))
  fi
  printf '%-40s %s\n' "$name" "$result"
done
rm -f "$log"
echo "killed $killed, survived $survived, not run $other"
# Leave the binary built from the unmutated sources.
locked bash -c 'cmake --build "$0" --target mp_tests -j 2 >/dev/null 2>&1' "$BUILD" ||
  echo "mutate.sh: the final rebuild failed" >&2
[ "$survived" -eq 0 ]
