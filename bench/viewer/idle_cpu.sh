#!/usr/bin/env bash
# The viewer's processor time at rest: the real program under Xvfb with openbox, the music
# playing (into SDL's disk driver, which keeps real time), its user + system time read from
# /proc for a span of wall-clock time in each state, as a share of one core. Beside it, in
# the same run, the same states for the floor: quorvel-bare-present, a bare SDL loop that
# only shows a frame each interval (with the sound device open).
#   bench/viewer/idle_cpu.sh QUORVEL [SECONDS] [BARE]   (default 20 s a state; BARE:
#   quorvel-bare-present beside QUORVEL)
# Prints a Markdown table. Not a test: the figures depend on the machine and its load.
set -u
viewer=$1
span=${2:-20}
bare=${3:-$(dirname "$viewer")/quorvel-bare-present}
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
# start PROGRAM OPTIONS...: the program at rest, playing into SDL's disk driver.
start() {
  if [ "$1" = "$bare" ]; then title='^bare present$'; else title='^QUORVEL$'; fi
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$@" >/dev/null 2>&1 &
  vpid=$!
  pids+=("$vpid")
  sleep "$settle"
}
stop() {
  kill -TERM "$vpid" 2>/dev/null
  wait "$vpid" 2>/dev/null
}
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# measure: the share of one core the program used over the span, in per cent, and after a
# slash the X server's share over the same span (what drawing the frames cost it).
measure() {
  local hz a b xa xb t0 t1
  hz=$(getconf CLK_TCK)
  a=$(ticks "$vpid"); xa=$(ticks "$xvfb"); t0=$(date +%s.%N)
  sleep "$span"
  b=$(ticks "$vpid"); xb=$(ticks "$xvfb"); t1=$(date +%s.%N)
  printf '%.1f/%.1f' "$(echo "scale=3; 100 * ($b - $a) / $hz / ($t1 - $t0)" | bc)" \
    "$(echo "scale=3; 100 * ($xb - $xa) / $hz / ($t1 - $t0)" | bc)"
}
window_id() { xdotool search --name "$title" | head -n1; }
minimize() { xdotool windowminimize "$(window_id)"; sleep 1; }
restore() { xdotool windowactivate "$(window_id)" 2>/dev/null; sleep 1; }
cover() {
  display -geometry "$1+0+0" -size "$1" xc:gray >/dev/null 2>&1 &
  covering=$!
  pids+=("$covering")
  sleep 1
}
uncover() { kill "$covering" 2>/dev/null; wait "$covering" 2>/dev/null; }

# window_states SCREEN PROGRAM OPTIONS...: a window as it opens, minimized, then covered.
window_states() {
  local screen=$1 a b c
  shift
  start "$@"
  a=$(measure)
  minimize; b=$(measure); restore
  cover "$screen"; c=$(measure); uncover
  stop
  echo "$a $b $c"
}
# full_states PROGRAM OPTIONS...: full screen, then minimized.
full_states() {
  local a b
  start "$@"
  a=$(measure)
  minimize; b=$(measure)
  stop
  echo "$a $b"
}
# one PROGRAM OPTIONS...: the program as it opens.
one() {
  start "$@"
  measure
  stop
}

# row STATE SCREEN VIEWER BARE GOAL (VIEWER and BARE as measure prints them)
row() {
  local v=${3%/*} vx=${3#*/} b=${4%/*} bx=${4#*/}
  printf '| %s | %s | %s %% | %s %% | %s %% | %s %% | %s %% | %s |\n' "$1" "$2" "$v" "$b" \
    "$(printf '%.1f' "$(echo "$v - $b" | bc)")" "$vx" "$bx" "$5"
}
echo "| state | screen | viewer (one core) | bare SDL loop | viewer less the loop | X server, viewer | X server, loop | goal |"
echo "|---|---|---|---|---|---|---|---|"

start_x 1920x1080
read -r v1 v2 v3 < <(window_states 1920x1080 "$viewer" --no-intro --window --scale 1)
read -r b1 b2 b3 < <(window_states 1920x1080 "$bare")
row "window, 1x" 1920x1080 "$v1" "$b1" "2 %"
row "window, minimized" 1920x1080 "$v2" "$b2" "0.3 %"
row "window, fully covered" 1920x1080 "$v3" "$b3" "0.3 %"
stop_x

start_x 2560x1440
v=$(one "$viewer" --no-intro --window --scale 2)
b=$(one "$bare" --scale 2)
row "window, 2x" 2560x1440 "$v" "$b" "-"
stop_x

start_x 1920x1080
read -r v1 v2 < <(full_states "$viewer" --no-intro --fullscreen)
read -r b1 b2 < <(full_states "$bare" --fullscreen)
row "full screen, 1x centred" 1920x1080 "$v1" "$b1" "-"
row "full screen, minimized" 1920x1080 "$v2" "$b2" "0.3 %"
stop_x

start_x 3840x2160
v=$(one "$viewer" --no-intro --fullscreen)
b=$(one "$bare" --fullscreen)
row "full screen, 3x centred" 3840x2160 "$v" "$b" "5 %"
stop_x
