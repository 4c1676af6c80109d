#!/usr/bin/env bash
# The window under a real X server (Xvfb) with a window manager (openbox),
# driven from outside with xdotool as a person would:
#   1. a run of 2..5000 started with Enter, stopped with Esc: the program
#      keeps running but stops computing;
#   2. a second run, then a close request through the window manager (Alt+F4)
#      while it computes: the program ends with status 0.
# Nothing here depends on the machine's speed beyond generous waits: "busy"
# and "idle" are told apart by the processor time the program takes, and the
# time a stop or a close takes is measured by bench/gui_stop, not here.
# Usage: x11_stop_close.sh PATH/TO/bernoulli-gui
# Exits 77 (skipped) when Xvfb, openbox or xdotool is missing.
set -uo pipefail
gui=${1:?usage: x11_stop_close.sh PATH/TO/bernoulli-gui}
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

# A free display number.
display=""
for n in $(seq 40 99); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
[ -n "$display" ] || { echo "no free display"; exit 1; }
export DISPLAY=$display
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
# In the sanitizer build: what the system's bus library keeps until exit is
# not ours to report (see the suppression file).
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan_system_libraries.supp:print_suppressions=0"

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

fail() {
  echo "FAILED: $*"
  exit 1
}

# CPU time of a process in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

"$gui" &
app=$!
pids+=("$app")
win=""
for _ in $(seq 100); do
  win=$(xdotool search --sync --onlyvisible --name '^Bernoulli-Zahlen$' 2>/dev/null | head -1) && [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || fail "the window did not appear"
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
sleep 0.5

# Clicks into the lower and the upper index field (their centres in the
# window), types the indices and presses Enter.
start_run() {
  xdotool mousemove --window "$win" 268 516 click 1
  xdotool key ctrl+a
  xdotool type "$1"
  xdotool mousemove --window "$win" 384 516 click 1
  xdotool key ctrl+a
  xdotool type "$2"
  xdotool key Return
}

# The processor time the program takes in one second.
ticks_in_a_second() {
  local a b
  a=$(cpu_ticks "$app")
  sleep 1
  b=$(cpu_ticks "$app")
  echo $((b - a))
}

# Waits up to 20 s for the program to compute (a tenth of a core or more) or
# to be idle (under two hundredths), as the first argument says.
wait_until() {
  local want=$1 t
  for _ in $(seq 20); do
    t=$(ticks_in_a_second)
    case $want in
      busy) [ "$t" -ge 10 ] && return 0 ;;
      idle) [ "$t" -le 2 ] && return 0 ;;
    esac
  done
  return 1
}

# 1. Esc stops the run: the process then stops using the processor.
start_run 2 5000
wait_until busy || fail "the run did not start"
xdotool key Escape
wait_until idle || fail "still computing 20 s after Esc"
kill -0 "$app" 2>/dev/null || fail "the program ended after Esc"
echo "Esc stopped the run"

# 2. A close request during a run ends the program, status 0.
# The focus is on the button after the stop: Enter starts the same run again.
xdotool key Return
wait_until busy || fail "the second run is not computing"
t0=$(date +%s%N)
xdotool key alt+F4
for _ in $(seq 400); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
t1=$(date +%s%N)
kill -0 "$app" 2>/dev/null && fail "still running 20 s after the close request"
wait "$app"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
echo "closed during a run: ended after $(( (t1 - t0) / 1000000 )) ms with status 0"
