#!/bin/sh
# The processor time (user + system) of two builds of the command side by
# side: bench/methods_cpu.sh OLD NEW [ROUNDS]. For each run below, OLD and NEW
# alternate ROUNDS times (default 5), so that a machine busy with other work
# weighs on both alike; prints the median of each and NEW / OLD.
set -u
if [ $# -lt 2 ]; then
  echo "usage: $0 OLD NEW [ROUNDS]" >&2
  exit 2
fi
old=$1
new=$2
rounds=${3:-5}
times=$(mktemp)
trap 'rm -f "$times"' EXIT

cpu() {
  /usr/bin/time -f "%U %S" -o "$times" "$@" >/dev/null 2>&1
  awk '{ printf "%.3f\n", $1 + $2 }' "$times"
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

compare() {
  label=$1
  shift
  o=""
  n=""
  i=0
  while [ $i -lt "$rounds" ]; do
    o="$o $(cpu "$old" "$@")"
    n="$n $(cpu "$new" "$@")"
    i=$((i + 1))
  done
  mo=$(echo "$o" | tr ' ' '\n' | grep . | median)
  mn=$(echo "$n" | tr ' ' '\n' | grep . | median)
  echo "$label: old $mo s, new $mn s, new/old $(awk -v a="$mn" -v b="$mo" 'BEGIN { printf "%.3f", a / b }')"
}

compare "zeta 2..20000" --method=zeta --format=plain -q 2 20000
compare "zeta B(50000)" --method=zeta --format=plain -q 50000
compare "tangent 2..5000" --method=tangent --format=plain -q 2 5000
compare "recurrence 2..2000" --method=recurrence --format=plain -q 2 2000
