# Sourced by ./run and ./test: configuring and building a CMake tree quietly.

# configure_once SRC DIR LOG CMAKE_ARGS...: configures DIR for the project in
# SRC unless it has been configured before (later changes to the CMake files
# are picked up by the build itself). ccache compiles when it is installed.
# Messages go to LOG, shown when configuring fails.
configure_once() {
  local src=$1 dir=$2 log=$3
  shift 3
  [ -f "$dir/CMakeCache.txt" ] && return 0
  local launcher=()
  command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  mkdir -p "$dir"
  if ! cmake -S "$src" -B "$dir" "${launcher[@]}" "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "configuring $dir failed (log: $log)" >&2
    rm -f "$dir/CMakeCache.txt"  # so that the next run configures again
    return 1
  fi
}

# build_targets DIR LOG TARGET...: builds the targets; the compiler's
# messages go to LOG and are shown when the build fails.
build_targets() {
  local dir=$1 log=$2
  shift 2
  local args=()
  for t in "$@"; do args+=(--target "$t"); done
  if ! cmake --build "$dir" -j "$(nproc)" "${args[@]}" >"$log" 2>&1; then
    grep -E -B2 -A12 'error|Error' "$log" | head -n 80 >&2 || true
    echo "building $dir failed (log: $log)" >&2
    return 1
  fi
}
