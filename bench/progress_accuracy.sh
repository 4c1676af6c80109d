#!/usr/bin/env bash
# How close the progress line's "time left" comes to the time that in fact
# remained, for both table methods at 2..2000 and 2..5000 (and any further
# "METHOD UPPER" pairs given), timed by processor time so that other work on
# the machine stays out of the figures; --wall times by the wall clock as the
# command does. Each row of the output is bench/progress_accuracy's summary.
#   bench/progress_accuracy.sh [--wall] [METHOD UPPER ...]
set -euo pipefail
cd "$(dirname "$0")/.."
clock=--cpu
if [ "${1:-}" = --wall ]; then clock=""; shift; fi
runs=("$@")
[ ${#runs[@]} -eq 0 ] && runs=(recurrence 2000 recurrence 5000 tangent 2000 tangent 5000)
tools/ensure_packages.sh cmake g++ make libgmp-dev
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBZ_BENCH=ON -DBZ_TESTS=OFF -DBZ_GUI=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target progress_accuracy >/dev/null
for ((i = 0; i < ${#runs[@]}; i += 2)); do
  # shellcheck disable=SC2086
  build-bench/bench/progress_accuracy "${runs[i]}" 2 "${runs[i + 1]}" $clock
done
