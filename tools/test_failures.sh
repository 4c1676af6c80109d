#!/usr/bin/env bash
# What failed in a ctest run, from its log (ctest --output-on-failure):
# each failed test's name and the first lines of its assertion messages,
# then the log's name for the rest.
#   tools/test_failures.sh DIR/ctest.log
set -uo pipefail
log=${1:?usage: test_failures.sh CTEST_LOG}
max_tests=10  # failed tests shown in full; the rest are only named
max_lines=8   # lines of messages shown per test

# The failed tests, as ctest lists them at the end ("  12 - Suite.Case (Failed)").
mapfile -t failed < <(sed -n '/^The following tests FAILED:/,$p' "$log" |
  sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (\(.*\))$/\1 (\2)/p')
if [ ${#failed[@]} -eq 0 ]; then
  tail -n 20 "$log"
  echo "(log: $log)"
  exit 0
fi
echo "${#failed[@]} failed:"
shown=0
for entry in "${failed[@]}"; do
  name=${entry% (*}
  echo "  $entry"
  shown=$((shown + 1))
  [ $shown -gt $max_tests ] && continue
  # The test's own output follows its status line ("12/300 Test #12: NAME ...")
  # up to the next status line; of it, the assertion messages with the lines
  # that explain them.
  awk -v name="$name" '
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { inside = (index($0, ": " name " ") > 0); next }
    /^[0-9]+% tests passed/ { inside = 0 }
    inside' "$log" |
    grep -E -A3 'Failure|FAILED:|ERROR|error:|runtime error|Sanitizer|terminate|Exception|timed out|Timeout' |
    grep -v '^\[  FAILED  \]' | head -n "$max_lines" | sed 's/^/      /'
done
echo "(the whole output: $log)"
