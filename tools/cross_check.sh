#!/usr/bin/env bash
# Builds the library and the command line for 64-bit ARM (aarch64) with
# Debian's cross compiler, statically, and runs them under user-mode emulation
# (qemu-aarch64): the library's suites that need no GMP, the example program,
# and the table of B(2)..B(1000) by both table methods, whose output must
# match the native build's byte for byte. The cross build must also be free
# of compiler warnings.
#
# Installs the cross compiler and qemu-user (tools/ensure_packages.sh) when
# they are missing; when they still cannot be had, says so and succeeds
# without checking. Trees: build/ (the native Release tree ./test uses, only
# the two programs are built in it), build-aarch64/ (googletest and the
# library for the target). The last line of output is the summary.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/build_tree.sh

qemu() { command -v qemu-aarch64 || command -v qemu-aarch64-static; }

need=(libgtest-dev)
command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 || need+=(g++-aarch64-linux-gnu)
qemu >/dev/null 2>&1 || need+=(qemu-user)
tools/ensure_packages.sh "${need[@]}" >&2 || true
if ! command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 || ! qemu >/dev/null 2>&1; then
  echo "skipped: no aarch64 cross compiler or qemu-user could be installed"
  exit 0
fi
QEMU=$(qemu)
TOOLCHAIN=$PWD/tools/aarch64-linux-gnu.cmake
CROSS=build-aarch64
mkdir -p "$CROSS"

# The native programs, the reference.
configure_once . build build/configure.log -DCMAKE_BUILD_TYPE=Release
build_targets build build/cross_reference.log bernoulli factorial_bernoulli

# googletest for the target, from the sources libgtest-dev installs.
GTEST=$PWD/$CROSS/gtest-install
if [ ! -f "$GTEST/lib/cmake/GTest/GTestConfig.cmake" ]; then
  configure_once /usr/src/googletest "$CROSS/gtest" "$CROSS/gtest-configure.log" \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
    -DCMAKE_INSTALL_PREFIX="$GTEST"
  build_targets "$CROSS/gtest" "$CROSS/gtest-build.log"
  cmake --install "$CROSS/gtest" >"$CROSS/gtest-install.log" 2>&1
fi

# The library, its GMP-free suites and the programs for the target.
configure_once . "$CROSS/tree" "$CROSS/configure.log" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$QEMU" -DCMAKE_BUILD_TYPE=Release -DBZ_GUI=OFF -DBZ_TESTS_GMP=OFF \
  -DGTest_DIR="$GTEST/lib/cmake/GTest"
# Every source is compiled again, so that warnings show (ccache replays them).
cmake --build "$CROSS/tree" --target clean >/dev/null
build_targets "$CROSS/tree" "$CROSS/build.log" mp_standalone_tests bernoulli factorial_bernoulli
# The compiler's warnings (the static linker's note on glibc's name lookup,
# which googletest links, is not one).
if grep -Eq '\.(cpp|h):[0-9]+(:[0-9]+)?: warning:' "$CROSS/build.log"; then
  grep -E -A4 '\.(cpp|h):[0-9]+(:[0-9]+)?: warning:' "$CROSS/build.log" | head -n 40 >&2
  echo "the aarch64 build has warnings (log: $CROSS/build.log)" >&2
  exit 1
fi

if ! (cd "$CROSS/tree" && ctest --output-on-failure --timeout 300 >ctest.log 2>&1); then
  sed -n '/tests failed out of/,$p' "$CROSS/tree/ctest.log" >&2
  echo "failed tests under $QEMU (log: $CROSS/tree/ctest.log)" >&2
  exit 1
fi
tests=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$CROSS/tree/ctest.log")

# The same bytes from both builds.
same() {
  local name=$1
  shift
  "build/$@" >"$CROSS/$name.native" && "$QEMU" "$CROSS/tree/$@" >"$CROSS/$name.aarch64" &&
    cmp "$CROSS/$name.native" "$CROSS/$name.aarch64" >&2 ||
    { echo "$name differs on aarch64 (files $CROSS/$name.*)" >&2; exit 1; }
}
same example examples/factorial_bernoulli
for method in recurrence tangent; do
  same "table-$method" app/cli/bernoulli --format=plain --method="$method" --no-progress -q 2 1000
done
echo "${tests:-0} tests passed under $(basename "$QEMU"); example and table 2..1000 (recurrence, tangent) identical"
