#!/usr/bin/env bash
# The display library on a real X server at depths 24, 16 and 15: the question answered
# with xdotool, a window, a pattern of known colours in a screenshot of the root window,
# and the mouse and keys of xdotool in the input state.
#   x11_display_test.sh DISPLAY_PROBE
set -u
probe=$1
. "$(dirname "$0")/x11_lib.sh"

. "$(dirname "$0")/../support/check.sh"

colors=(FF0000 00FF00 0000FF FFFFFF 777777 001122 123456 FEDCBA)

# The colour a display of the depth keeps: 16 bits keep 5, 6 and 5 bits, 15 keep 5 each.
kept() {
  local c=$1 depth=$2 r g b
  r=$((16#${c:0:2})); g=$((16#${c:2:2})); b=$((16#${c:4:2}))
  case $depth in
    16) r=$((r & 0xF8)); g=$((g & 0xFC)); b=$((b & 0xF8)) ;;
    15) r=$((r & 0xF8)); g=$((g & 0xF8)); b=$((b & 0xF8)) ;;
  esac
  printf '%02X%02X%02X' $r $g $b
}

for depth in 24 16 15; do
  echo "== depth $depth"
  start_xvfb "$depth" 1024x768 || exit 1
  out="$work/probe$depth.out"
  "$probe" 40 >"$out" 2>&1 &
  pid=$!
  if box=$(window_with_title QUORVEL 15); then
    xdotool key --window "$box" Escape  # No: a window
  else
    echo "FAIL: no question box"; xwininfo -root -tree | head -30; failures=$((failures + 1))
  fi
  check "a window opens after the answer" wait_line "$out" "open window" 10
  sleep 1.5
  shot "$work/shot$depth.png"
  # The borderless window is centred: its client area starts at (112, 84).
  tolerance=0; [ "$depth" = 24 ] || tolerance=7
  for i in 0 1 2 3 4 5 6 7; do
    x=$((112 + 100 * i + 50)); y=$((84 + 150))
    got=$(pixel "$work/shot$depth.png" $x $y)
    want=$(kept "${colors[$i]}" "$depth")
    check "bar $i at ($x, $y) is $want (saw $got)" near "${got:-000000}" "$want" "$tolerance"
  done
  xdotool mousemove 512 384
  check "the mouse arrives in frame pixels (saw: $(grep mouse "$out" | tail -n1))" wait_line "$out" "mouse 400 300" 5
  xdotool mousemove 112 84
  check "the top-left client pixel is (0, 0)" wait_line "$out" "mouse 0 0" 5
  # The button is read once a frame: a press let go before the next frame is never seen,
  # so it is held a while.
  xdotool mousemove 600 300 mousedown 1 sleep 0.2 mouseup 1
  check "the left button arrives" wait_line "$out" "button 1" 5
  check "and goes up again" wait_line "$out" "button 0" 5
  xdotool key F3
  check "F3 arrives in the key state" wait_line "$out" "key 114 " 5
  xdotool keydown Down; sleep 0.3; xdotool keyup Down
  check "a held key reads as down" wait_line "$out" "key 40 8000" 5
  xdotool keydown Escape sleep 0.2 keyup Escape
  wait "$pid"; code=$?
  check "Escape ends the probe with exit code 0 (got $code)" test "$code" = 0
  stop_xvfb
done

if [ "$failures" -gt 0 ]; then
  echo "$failures checks failed; probe output and screenshots:"; for f in "$work"/probe*.out; do echo "-- $f"; cat "$f"; done
  exit 1
fi
echo "all checks passed"
