#!/usr/bin/env bash
# Builds the library's fuzzer (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for a bounded time, by default 60
# seconds: `tools/fuzz.sh 1800` runs half an hour. Exits non-zero on any
# finding; the input that found it is left in build-fuzz/findings/ and can be
# replayed with `build-fuzz/mp_fuzz FILE`.
#
# New inputs that reach new code go to build-fuzz/corpus/; the committed seeds
# in fuzz/corpus/ are only read. The library takes the widest digit kernels the
# processor has; MP_VECTOR_ISA=avx2 or MP_VECTOR_ISA=scalar in the environment
# fuzzes the narrower ones.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
tools/ensure_packages.sh cmake make clang-14 libclang-rt-14-dev libgmp-dev

cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build build-fuzz -j "$(nproc)"

mkdir -p build-fuzz/corpus build-fuzz/findings
echo "== fuzzing for ${seconds} s =="
# Freed memory goes back to the system soon, and the sanitizer's quarantine of
# freed blocks stays small, so that the resident size of a long run stays low.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=64:allocator_release_to_os_interval_ms=500"
# The machine is shared: the fuzzer runs at low priority.
nice -n 10 build-fuzz/mp_fuzz -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -max_len=492 \
  -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ build-fuzz/corpus fuzz/corpus
