#!/bin/sh
# Installs the library of a build tree into a temporary prefix, compiles each
# installed header on its own, and builds the consumer project against it
# twice, with find_package(mp CONFIG REQUIRED) and with pkg-config; each
# program must print 100!.
#
#   install_and_consume.sh BUILD_DIR CONSUMER_DIR CXX PKG_CONFIG [FLAGS]
#
# FLAGS go to the consumer's compiler and linker (the sanitizer flags when the
# library was built with them).
set -eu
build=$1 consumer=$2 cxx=$3 pkgconfig=$4 flags=${5:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
expected=93326215443944152681699238856266700490715968264381621468592963895217599993229915608941463976156518286253697920827223758251185210916864000000000000000000000000

check() {  # name, program
  out=$("$2")
  if [ "$out" != "$expected" ]; then
    echo "$1: the consumer printed '$out'" >&2
    exit 1
  fi
  echo "$1: ok"
}

cmake --install "$build" --component mp --prefix "$tmp/prefix" >/dev/null
test -z "$(find "$tmp/prefix" -path '*/bin/*')" || { echo "programs installed with the library" >&2; exit 1; }

# Every installed header compiles on its own, with nothing but the installed
# tree on the include path: none leans on a header that is not installed.
for h in "$tmp/prefix/include/mp/"*.h; do
  # shellcheck disable=SC2086  # the flags are a word list
  printf '#include "mp/%s"\n' "$(basename "$h")" |
    "$cxx" -std=c++20 $flags -fsyntax-only -x c++ -I "$tmp/prefix/include" - ||
    { echo "installed header $(basename "$h") does not compile on its own" >&2; exit 1; }
done

cmake -S "$consumer" -B "$tmp/with-cmake" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$tmp/prefix" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$tmp/with-cmake" >/dev/null
check find_package "$tmp/with-cmake/consumer"

pcdir=$(dirname "$(find "$tmp/prefix" -name mp.pc)")
# shellcheck disable=SC2046,SC2086  # the flags are word lists
"$cxx" -std=c++20 $flags "$consumer/main.cpp" $(PKG_CONFIG_PATH="$pcdir" "$pkgconfig" --cflags --libs mp) \
  -o "$tmp/with-pkg-config"
check pkg-config "$tmp/with-pkg-config"
