#!/usr/bin/env bash
# The viewer's processor time at rest: the real program under Xvfb with openbox, the music
# playing (into SDL's disk driver, which keeps real time), its user + system time read from
# /proc for a span of wall-clock time in each state, as a share of one core.
#   bench/viewer/idle_cpu.sh QUORVEL [SECONDS]      (default 20 s a state)
# Prints a Markdown table. Not a test: the figures depend on the machine and its load.
set -u
viewer=$1
span=${2:-20}
settle=3
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-cpu.XXXXXX")
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_x() {  # start_x WIDTHxHEIGHT: an X server and a window manager of our own
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  local i
  for i in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$work/display")"
  openbox >/dev/null 2>&1 </dev/null &
  wm=$!
  pids+=("$wm")
  sleep 1
}
stop_x() {
  kill "$wm" "$xvfb" 2>/dev/null
  wait "$wm" "$xvfb" 2>/dev/null
  rm -f "$work/display"
}
start_viewer() {  # start_viewer OPTIONS...
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$viewer" --no-intro "$@" >/dev/null 2>&1 &
  vpid=$!
  pids+=("$vpid")
  sleep "$settle"
}
stop_viewer() {
  kill -TERM "$vpid" 2>/dev/null
  wait "$vpid" 2>/dev/null
}
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# measure: the share of one core the viewer used over the span, in per cent.
measure() {
  local hz a b t0 t1
  hz=$(getconf CLK_TCK)
  a=$(ticks "$vpid"); t0=$(date +%s.%N)
  sleep "$span"
  b=$(ticks "$vpid"); t1=$(date +%s.%N)
  printf '%.1f' "$(echo "scale=3; 100 * ($b - $a) / $hz / ($t1 - $t0)" | bc)"
}
window_id() { xdotool search --name '^QUORVEL$' | head -n1; }

row() { printf '| %s | %s | %s %% | %s |\n' "$1" "$2" "$3" "$4"; }
echo "| state | screen | CPU (one core) | goal |"
echo "|---|---|---|---|"

start_x 1920x1080
start_viewer --window
row "window, 1x" 1920x1080 "$(measure)" "4 %"
xdotool windowminimize "$(window_id)"; sleep 1
row "window, minimized" 1920x1080 "$(measure)" "1 %"
xdotool windowactivate "$(window_id)" 2>/dev/null; sleep 1
display -geometry 1920x1080+0+0 -size 1920x1080 xc:gray >/dev/null 2>&1 &
cover=$!
pids+=("$cover")
sleep 1
row "window, fully covered" 1920x1080 "$(measure)" "1 %"
kill "$cover" 2>/dev/null
stop_viewer
stop_x

start_x 2560x1440
start_viewer --window
row "window, 2x" 2560x1440 "$(measure)" "-"
stop_viewer
stop_x

start_x 1920x1080
start_viewer --fullscreen
row "full screen, 1x centred" 1920x1080 "$(measure)" "6 %"
xdotool windowminimize "$(window_id)"; sleep 1
row "full screen, minimized" 1920x1080 "$(measure)" "1 %"
stop_viewer
stop_x

start_x 3840x2160
start_viewer --fullscreen
row "full screen, 3x centred" 3840x2160 "$(measure)" "10 %"
stop_viewer
stop_x
