#!/bin/sh
# Compares what two builds of the command write: tools/compare_outputs.sh OLD NEW
# (the two `bernoulli` programs). For every method x format x encoding at
# 2..3000, single values, several thread counts, the refusals and --help, it
# compares the exit status, stdout and stderr, with the elapsed times masked
# (the summary's time line in the report, the time at the end of the counts
# line on stderr). Then it interrupts NEW in the middle of runs and checks
# that stdout holds whole blocks, a prefix of the complete output. Prints one
# line per difference and a total; the status is 1 when anything differs.
set -u
if [ $# -ne 2 ]; then
  echo "usage: $0 OLD NEW" >&2
  exit 2
fi
old=$1
new=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cases=0
diffs=0

# The times: a report line that is only a time ("0.0123 s", "1.2E-5 s", with
# the locale's separator), and the ", <time> s" that ends the counts line.
mask() {
  sed -E -e 's/^[0-9][0-9.,E+-]* s$/<time> s/' -e 's/, [0-9][0-9.,E+-]* s$/, <time> s/' "$1"
}

# Runs both programs with the given arguments and compares.
same() {
  cases=$((cases + 1))
  "$old" "$@" >"$work/o.out" 2>"$work/o.err"
  o_status=$?
  "$new" "$@" >"$work/n.out" 2>"$work/n.err"
  n_status=$?
  o_sum=$(mask "$work/o.out" | sha256sum)
  n_sum=$(mask "$work/n.out" | sha256sum)
  if [ "$o_status" != "$n_status" ] || [ "$o_sum" != "$n_sum" ] ||
     [ "$(mask "$work/o.err" | sha256sum)" != "$(mask "$work/n.err" | sha256sum)" ]; then
    diffs=$((diffs + 1))
    echo "DIFFERS: $* (status $o_status / $n_status)"
  fi
}

for method in recurrence tangent zeta; do
  for format in report plain csv; do
    for encoding in utf-8 cp1252; do
      same --no-progress --method=$method --format=$format --encoding=$encoding 2 3000
    done
  done
  for n in 2 3 4 7 12 500 2999 3000; do
    same --no-progress --method=$method --format=csv "$n"
  done
  same --no-progress --method=$method 1001 1101
  same --no-progress --method=$method --format=plain -q 9 41
  same --no-progress --method=$method
done
same --no-progress --method=recurrence --format=plain 5000
same --no-progress --method=tangent --format=plain 12000
same --no-progress --method=zeta --format=plain 50000
for threads in 1 2 3 64; do
  same --no-progress --method=zeta --threads=$threads --format=plain 4000 5000
done
# Refusals and usage errors.
for args in "0" "1" "5002" "2 5002" "4 2" "abc" "2 '12 '" "'\$10000'" "-q 2 3 4" "--bogus" "--format=xml 12" \
            "--encoding=latin1 12" "--method=fast 12" "--threads=0 12" "--threads=65 12" "--threads" \
            "--method=tangent 20002" "--method=tangent 2 30000" "--method=zeta 82620" "--method=zeta 0 100" \
            "--help" "-h" "--version" "-qV" "--format" "-- -5" "--method=recurrence 2 3 --" \
            "--threads=2 --method=zeta x 12"; do
  eval "same $args"
done

# Interrupted: status 130 after SIGINT, stdout whole blocks of the complete
# output (here: lines of a block of six in the report, single lines in plain).
interrupted() {
  delay=$1
  shift
  cases=$((cases + 1))
  "$new" "$@" >"$work/full.out" 2>/dev/null
  "$new" "$@" >"$work/cut.out" 2>"$work/cut.err" &
  pid=$!
  sleep "$delay"
  kill -INT $pid 2>/dev/null
  wait $pid
  status=$?
  size=$(wc -c <"$work/cut.out")
  lines=$(wc -l <"$work/cut.out")
  per=1
  case "$*" in *--format=report*) per=6 ;; esac
  if ! cmp -s -n "$size" "$work/cut.out" "$work/full.out" || [ $((lines % per)) -ne 0 ] ||
     { [ "$status" != 130 ] && [ "$status" != 0 ]; } ||
     { [ "$size" -gt 0 ] && [ "$(tail -c 1 "$work/cut.out" | od -An -c | tr -d ' ')" != '\n' ]; }; then
    diffs=$((diffs + 1))
    echo "NOT WHOLE BLOCKS: $* (status $status, $lines lines)"
  fi
}
interrupted 1 --no-progress --method=recurrence --format=report 2 3000
interrupted 1 --no-progress --method=recurrence --format=plain 2 3000
interrupted 0.3 --no-progress --method=tangent --format=report 2 5000
interrupted 1 --no-progress --method=zeta --format=report 2 20000
interrupted 0.5 --no-progress --method=zeta --format=csv 2 20000

echo "$cases cases, $diffs differing"
[ "$diffs" -eq 0 ]
