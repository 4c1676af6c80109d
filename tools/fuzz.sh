#!/usr/bin/env bash
# Builds the library's fuzzer (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for a bounded time, by default 60
# seconds: `tools/fuzz.sh 1800` runs half an hour. Exits non-zero on any
# finding; the input that found it is left in build-fuzz/findings/ and can be
# replayed with `build-fuzz/mp_fuzz FILE` (with MP_FUZZ_LONG=1 for a finding
# of a --long run).
#
#   tools/fuzz.sh [SECONDS]          the common sizes, long operations
#                                    skipped: some hundred inputs a second
#   tools/fuzz.sh --long [SECONDS]   also the long operations and the size
#                                    class at the digit limit: a few a second
#
# New inputs that reach new code go to build-fuzz/corpus/; the committed seeds
# in fuzz/corpus/ are only read. The library takes the widest digit kernels the
# processor has; MP_VECTOR_ISA=avx2 or MP_VECTOR_ISA=scalar in the environment
# fuzzes the narrower ones.
set -euo pipefail
cd "$(dirname "$0")/.."
long=0
if [ "${1:-}" = --long ]; then
  long=1
  shift
fi
seconds=${1:-60}
tools/ensure_packages.sh cmake make clang-14 libclang-rt-14-dev libgmp-dev

cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build build-fuzz -j "$(nproc)"

mkdir -p build-fuzz/findings
corpus=build-fuzz/corpus
[ $long -eq 1 ] && corpus=build-fuzz/corpus-long
mkdir -p "$corpus"
echo "== fuzzing for ${seconds} s$([ $long -eq 1 ] && echo ", long operations too") =="
# Freed memory goes back to the system soon, and the sanitizer's quarantine of
# freed blocks stays small. The sanitizer keeps every distinct stack that
# allocated, for its reports, and never lets go of them: with the recursions'
# many paths that alone grew a half-hour run to 1.9 GB; five frames per
# allocation stack keep it at some megabytes (the crash's own stack is whole).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=64:allocator_release_to_os_interval_ms=500:malloc_context_size=5"
export MP_FUZZ_LONG=$long
# The machine is shared: the fuzzer runs at low priority. Its time-out is
# wall-clock time, so it is generous: an input of a second's work (a long
# operation at the digit limit) took over a minute at this priority on a
# machine loaded twelve-fold; a hang still ends the run after ten minutes.
# -len_control=0: an input may hold the full forty operations from the start.
nice -n 10 build-fuzz/mp_fuzz -max_total_time="$seconds" -timeout=600 -rss_limit_mb=4096 -max_len=492 -len_control=0 \
  -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ "$corpus" fuzz/corpus
