#!/usr/bin/env bash
# The viewer on a desktop (Xvfb with openbox), driven from outside: the window manager's
# close, Alt+F4, wmctrl and the signals end it with exit code 0 within a second; a full
# screen run gives the desktop its mode back; the window at --scale 2 and full screen on
# a 1920 x 1080 desktop show the capture tool's frame pixel for pixel (2x blocks, 1x
# centred); Ctrl+Plus, Ctrl+Minus and Ctrl+0 change the window's multiple; a drag on the
# top band moves the window; a scale the screen has no room for is lowered with a line
# saying so; Page Down, Space, the wheel and the keypad move the page as the capture
# tool's frames say.
#   x11_desktop_test.sh QUORVEL QUORVEL_CAPTURE
set -u
viewer=$1
capture=$2
. "$(dirname "$0")/x11_lib.sh"

. "$(dirname "$0")/../support/check.sh"

start_viewer() {  # start_viewer OPTIONS...: the viewer, silent, and its window's id in $win
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$viewer" "$@" >"$work/viewer.log" 2>&1 &
  viewer_pid=$!
  win=$(window_of "$viewer_pid") || { echo "FAIL: no window appeared"; failures=$((failures + 1)); }
  sleep 1
}
# window_of PID: the id of the viewer's own window (a window of an earlier run may linger
# for a moment under the same title).
window_of() {
  local i id
  for i in $(seq 1 150); do
    id=$(xdotool search --pid "$1" --name '^QUORVEL$' 2>/dev/null | head -n1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}
# ends_within_a_second: waits up to 1 s for the viewer to end; its exit code in $code.
ends_within_a_second() {
  local i
  for i in $(seq 1 20); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$viewer_pid" 2>/dev/null; then
    kill -KILL "$viewer_pid"; wait "$viewer_pid" 2>/dev/null; code="still running"; return
  fi
  wait "$viewer_pid"; code=$?
}
# origin: the window's client area on the screen, as "X Y".
origin() { xwininfo -id "$win" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}'; }
# text_region SHOT X0 Y0 SCALE OUT: the text window (42..761 x 197..579) of a frame shown at
# (X0, Y0) at SCALE.
text_region() { convert "$1" -crop "$((720 * $4))x$((383 * $4))+$(($2 + 42 * $4))+$(($3 + 197 * $4))" +repage "$5"; }

# Reference frames from the capture tool: page 1 fresh, then each paging key in turn.
cat >"$work/ref.script" <<REF
at 0 move 790 590
at 61 click 2
at 70 shot $work/ref-page1.png
at 80 press PageDown
at 90 shot $work/ref-pagedown.png
at 100 press Space
at 110 shot $work/ref-space.png
at 120 wheel 2
at 130 shot $work/ref-wheel.png
at 140 press KP_PageUp
at 150 shot $work/ref-kp-pageup.png
at 160 press KP_End
at 170 shot $work/ref-kp-end.png
at 180 end
REF
"$capture" "$work/ref.script" >/dev/null 2>&1 || { echo "FAIL: the capture tool could not draw the references"; exit 1; }
for f in page1 pagedown space wheel kp-pageup kp-end; do
  convert "$work/ref-$f.png" -crop 720x383+42+197 +repage "$work/ref-$f-text.png"
done

echo "== closing like every other window"
start_xvfb 24 1024x768 || exit 1
start_wm
for way in alt-f4 wmctrl SIGTERM SIGINT SIGHUP; do
  start_viewer --window --no-intro
  case $way in
    alt-f4) xdotool windowactivate --sync "$win" key alt+F4 ;;
    wmctrl) wmctrl -c QUORVEL ;;
    *) kill -s "$way" "$viewer_pid" ;;
  esac
  ends_within_a_second
  check "$way ends the viewer with exit code 0 within a second (got $code)" test "$code" = 0
done
# While the question box waits for its answer there is nothing to take down yet: a signal
# ends the viewer at once, and the box's own process with it (SDL shows the box from a
# child), killed and reaped. SIGKILL, which the viewer never sees, kills the box too; that
# orphan is for the system's first process to reap, which not every container's does.
box_left() {  # box_left PID: waits up to a second for PID and the box's window to go; prints what is left
  local i state
  for i in $(seq 1 20); do
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null || echo gone)
    xwininfo -root -tree 2>/dev/null | grep -F '"QUORVEL"' | grep -qv '1x1+' && state="$state, a box on the screen"
    [ "$state" = gone ] && break
    sleep 0.05
  done
  echo "$state"
}
for way in TERM:0:gone INT:0:gone HUP:0:gone KILL:137:gone/Z; do
  IFS=: read -r signal want_code want_left <<<"$way"
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$viewer" >"$work/viewer.log" 2>&1 &
  viewer_pid=$!
  window_with_title QUORVEL 15 >/dev/null
  box_pid=$(ps -o pid= --ppid "$viewer_pid" | tr -d ' ' | head -n1)
  kill -s "$signal" "$viewer_pid"
  ends_within_a_second
  left=$(box_left "${box_pid:-0}")
  check "SIG$signal while the question box is up ends the viewer with $want_code (got $code)" test "$code" = "$want_code"
  check "and its box's process (${box_pid:-none found}) with it: $want_left (left: $left)" \
    sh -c "[ -n '$box_pid' ] && case '/$want_left/' in */$left/*) true ;; *) false ;; esac"
done
# A second signal while the first is being acted on does no harm.
start_viewer --window --no-intro
kill -TERM "$viewer_pid"; kill -TERM "$viewer_pid" 2>/dev/null
ends_within_a_second
check "two SIGTERMs end the viewer with exit code 0 (got $code)" test "$code" = 0
# Escape still ends it, by the viewer's own poll.
start_viewer --window --no-intro
xdotool windowactivate --sync "$win" keydown Escape sleep 0.2 keyup Escape
ends_within_a_second
check "Escape ends the viewer with exit code 0 (got $code)" test "$code" = 0

echo "== failures said plainly"
env -u DISPLAY -u WAYLAND_DISPLAY "$viewer" 2>"$work/nodisplay.err" >/dev/null
code=$?
check "without a display: exit code -1 (got $code)" test "$code" = 255
check "and one line that says so: $(head -c 200 "$work/nodisplay.err")" \
  test "$(wc -l <"$work/nodisplay.err")" = 1 -a "$(grep -c '^quorvel: cannot open a display (.*); set DISPLAY, or use quorvel-capture' "$work/nodisplay.err")" = 1
# Without a sound device: the window all the same, and one line saying what is missing.
for way in "no-such-device||names no sound driver" "pulseaudio|PULSE_SERVER=unix:$work/no-server|no PulseAudio sound server is answering" \
  "alsa|AUDIODEV=hw:31|there is no ALSA sound card"; do
  IFS='|' read -r driver setting reason <<<"$way"
  env SDL_AUDIODRIVER="$driver" ${setting:+"$setting"} "$viewer" --window --no-intro 2>"$work/nosound.err" >/dev/null &
  viewer_pid=$!
  win=$(window_of "$viewer_pid")
  check "SDL_AUDIODRIVER=$driver ${setting}: without a sound device the viewer still opens its window" test -n "$win"
  kill -TERM "$viewer_pid"; ends_within_a_second
  check "and says why in one line, nothing else: $(head -c 200 "$work/nosound.err")" \
    test "$(wc -l <"$work/nosound.err")" = 1 -a \
    "$(grep -c "^quorvel: no sound device could be opened: .*$reason.*; reading on without music\$" "$work/nosound.err")" = 1
done

echo "== paging keys as the capture tool draws them"
start_viewer --window --no-intro
read -r x0 y0 < <(origin)
xdotool mousemove $((x0 + 790)) $((y0 + 590))
sleep 0.3
page_step() {  # page_step NAME ACTION...: does the action, compares the text with the reference
  local name=$1; shift
  "$@"; sleep 0.4
  shot "$work/$name.png"; text_region "$work/$name.png" "$x0" "$y0" 1 "$work/$name-text.png"
  check "$name shows what the capture tool draws ($(differing "$work/$name-text.png" "$work/ref-$name-text.png") pixels differ)" \
    same_pictures "$work/$name-text.png" "$work/ref-$name-text.png"
}
page_step page1 true
page_step pagedown xdotool key Next
page_step space xdotool key space
page_step wheel xdotool click 5 sleep 0.1 click 5
page_step kp-pageup xdotool key KP_Prior
page_step kp-end xdotool key KP_End
kill -TERM "$viewer_pid"; ends_within_a_second

echo "== the screen's mode after a full screen run"
xrandr --newmode 800x600_60 38.25 800 832 912 1024 600 603 607 624 -hsync +vsync >/dev/null 2>&1
xrandr --addmode screen 800x600_60 >/dev/null 2>&1
mode() { xdpyinfo | awk '/dimensions:/{print $2}'; }
before=$(mode)
start_viewer --fullscreen --no-intro
during=$(mode)
kill -TERM "$viewer_pid"
ends_within_a_second
sleep 0.5
after=$(mode)
check "full screen ran in the 800 x 600 mode ($during) and SIGTERM ended it with 0 (got $code)" test "$during" = 800x600 -a "$code" = 0
check "the desktop's mode is back afterwards ($before, then $after)" test "$after" = "$before"
stop_xvfb

echo "== a window at --scale 2"
start_xvfb 24 2560x1440 || exit 1
start_wm
start_viewer --window --no-intro --scale 2
read -r x0 y0 < <(origin)
xdotool mousemove $((x0 + 2 * 790)) $((y0 + 2 * 590)); sleep 0.4
shot "$work/scale2.png"
size=$(xwininfo -id "$win" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
check "the window is 1600 x 1200 (saw $size)" test "$size" = 1600x1200
text_region "$work/scale2.png" "$x0" "$y0" 2 "$work/scale2-text.png"
convert "$work/ref-page1-text.png" -scale 200% "$work/ref-page1-text2.png"
check "at 2x the frame is the capture tool's enlarged 2x ($(differing "$work/scale2-text.png" "$work/ref-page1-text2.png") pixels differ)" \
  same_pictures "$work/scale2-text.png" "$work/ref-page1-text2.png"
# Only the rows that changed are enlarged again and sent: Page Down and Page Up at 2x show
# what the capture tool draws, enlarged.
xdotool key Next; sleep 0.4
shot "$work/scale2-next.png"; text_region "$work/scale2-next.png" "$x0" "$y0" 2 "$work/scale2-next-text.png"
convert "$work/ref-pagedown-text.png" -scale 200% "$work/ref-pagedown-text2.png"
check "at 2x Page Down shows the capture tool's page enlarged ($(differing "$work/scale2-next-text.png" "$work/ref-pagedown-text2.png") pixels differ)" \
  same_pictures "$work/scale2-next-text.png" "$work/ref-pagedown-text2.png"
xdotool key Prior; sleep 0.4
shot "$work/scale2-back.png"; text_region "$work/scale2-back.png" "$x0" "$y0" 2 "$work/scale2-back-text.png"
check "and Page Up the first page again ($(differing "$work/scale2-back-text.png" "$work/ref-page1-text2.png") pixels differ)" \
  same_pictures "$work/scale2-back-text.png" "$work/ref-page1-text2.png"
# The pointer maps back exactly: the down arrow's hit area starts at frame (712, 182).
xdotool mousemove $((x0 + 2 * 712)) $((y0 + 2 * 182 + 1)) mousedown 1 sleep 0.5 mouseup 1
xdotool mousemove $((x0 + 2 * 790)) $((y0 + 2 * 590)); sleep 0.3
shot "$work/scale2-arrow.png"; text_region "$work/scale2-arrow.png" "$x0" "$y0" 2 "$work/scale2-arrow-text.png"
check "a click at the down arrow's corner at 2x scrolls" test "$(differing "$work/scale2-text.png" "$work/scale2-arrow-text.png")" -gt 1000
kill -TERM "$viewer_pid"; ends_within_a_second
# Ctrl+Plus makes a 1x window 2x, block for block; Ctrl+Minus and Ctrl+0 take it back.
start_viewer --window --no-intro --scale 1
xdotool windowactivate --sync "$win" key ctrl+plus; sleep 0.6
read -r x0 y0 < <(origin)
size=$(xwininfo -id "$win" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
check "Ctrl+Plus makes the 800 x 600 window 1600 x 1200 (saw $size)" test "$size" = 1600x1200
check "about its centre, inside the screen (at $x0, $y0)" test "$x0 $y0" = "480 120"
xdotool mousemove $((x0 + 2 * 790)) $((y0 + 2 * 590)); sleep 0.4
shot "$work/plus.png"; text_region "$work/plus.png" "$x0" "$y0" 2 "$work/plus-text.png"
check "and shows the capture tool's frame enlarged 2x ($(differing "$work/plus-text.png" "$work/ref-page1-text2.png") pixels differ)" \
  same_pictures "$work/plus-text.png" "$work/ref-page1-text2.png"
xdotool key ctrl+minus; sleep 0.6
size=$(xwininfo -id "$win" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
check "Ctrl+Minus makes it 800 x 600 again (saw $size)" test "$size" = 800x600
xdotool key ctrl+plus sleep 0.6 key ctrl+0; sleep 0.6
size=$(xwininfo -id "$win" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
check "Ctrl+0 gives it the size it starts at without --scale (saw $size)" test "$size" = 1600x1200
kill -TERM "$viewer_pid"; ends_within_a_second
# --fullscreen --scale 2 shows the frame at 2x, centred on the desktop's own mode.
start_viewer --fullscreen --no-intro --scale 2
xdotool mousemove $((480 + 2 * 790)) $((120 + 2 * 590)); sleep 0.4
shot "$work/full2.png"; text_region "$work/full2.png" 480 120 2 "$work/full2-text.png"
check "--fullscreen --scale 2 shows the frame 2x at (480, 120) ($(differing "$work/full2-text.png" "$work/ref-page1-text2.png") pixels differ)" \
  same_pictures "$work/full2-text.png" "$work/ref-page1-text2.png"
kill -TERM "$viewer_pid"; ends_within_a_second
stop_xvfb

echo "== a window that moves and stays on a 1920 x 1080 screen"
start_xvfb 24 1920x1080 || exit 1
start_wm
start_viewer --window --no-intro --scale 2
read -r x0 y0 < <(origin)
size=$(xwininfo -id "$win" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
check "--scale 2 opens an 800 x 600 window inside the screen (saw $size at $x0, $y0)" test "$size $x0 $y0" = "800x600 560 240"
check "with one line saying why: $(head -c 200 "$work/viewer.log")" \
  test "$(wc -l <"$work/viewer.log")" = 1 -a "$(grep -c '^quorvel: --scale 2 makes a 1600 x 1200 window, larger than the 1920 x 1080 .* at 1x' "$work/viewer.log")" = 1
# A drag on the masthead moves the window by the drag, as a title bar would.
xdotool mousemove $((x0 + 300)) $((y0 + 60)) sleep 0.3 mousedown 1 sleep 0.2 mousemove $((x0 + 350)) $((y0 + 90)) \
  sleep 0.2 mousemove $((x0 + 420)) $((y0 + 130)) sleep 0.3 mouseup 1
sleep 0.4
read -r x1 y1 < <(origin)
check "a drag of (120, 70) on the top band moves the window from ($x0, $y0) to ($x1, $y1)" \
  test "$x1 $y1" = "$((x0 + 120)) $((y0 + 70))"
# The menu stays a menu: a press on entry 3 loads page 3 and moves nothing.
xdotool mousemove $((x1 + 650)) $((y1 + 37)) sleep 0.3 mousedown 1 sleep 0.2 mousemove $((x1 + 700)) $((y1 + 60)) \
  sleep 0.2 mouseup 1
sleep 0.4
read -r x2 y2 < <(origin)
check "a press and drag on the menu leaves the window where it was (at $x2, $y2)" test "$x2 $y2" = "$x1 $y1"
xdotool mousemove $((x2 + 790)) $((y2 + 590)); sleep 0.4
shot "$work/menu3.png"; text_region "$work/menu3.png" "$x2" "$y2" 1 "$work/menu3-text.png"
check "and loads page 3 ($(differing "$work/menu3-text.png" "$work/ref-page1-text.png") pixels differ from page 1)" \
  test "$(differing "$work/menu3-text.png" "$work/ref-page1-text.png")" -gt 1000
# The window manager's own move.
wmctrl -r QUORVEL -e 0,100,50,-1,-1; sleep 0.5
read -r x3 y3 < <(origin)
check "the window manager moves it too (to $x3, $y3)" test "$x3 $y3" = "100 50"
kill -TERM "$viewer_pid"; ends_within_a_second
# Full screen with a scale the screen cannot hold: the largest that fits, and why.
start_viewer --fullscreen --no-intro --scale 2
check "--fullscreen --scale 2 says why the frame is at 1x: $(head -c 200 "$work/viewer.log")" \
  test "$(grep -c '^quorvel: --scale 2 needs 1600 x 1200 and the screen is 1920 x 1080: full screen at 1x$' "$work/viewer.log")" = 1
kill -TERM "$viewer_pid"; ends_within_a_second
stop_xvfb

echo "== full screen on a 1920 x 1080 desktop"
start_xvfb 24 1920x1080 || exit 1
start_wm
start_viewer --fullscreen --no-intro
xdotool mousemove $((560 + 790)) $((240 + 590)); sleep 0.4
shot "$work/full1080.png"
text_region "$work/full1080.png" 560 240 1 "$work/full1080-text.png"
check "the frame shows 1x at (560, 240) ($(differing "$work/full1080-text.png" "$work/ref-page1-text.png") pixels differ)" \
  same_pictures "$work/full1080-text.png" "$work/ref-page1-text.png"
convert "$work/full1080.png" -crop 1920x240+0+0 +repage "$work/above.png"
convert "$work/full1080.png" -crop 560x600+0+240 +repage "$work/left.png"
black() { [ "$(convert "$1" -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)" = 0 ]; }
check "above and beside the frame is black" black "$work/above.png"
check "and to its left" black "$work/left.png"
kill -TERM "$viewer_pid"; ends_within_a_second
stop_xvfb

if [ "$failures" -gt 0 ]; then
  echo "$failures checks failed; the viewer said:"; cat "$work/viewer.log"
  echo "screenshots are in $work (kept)"; KEEP_X11_WORK=1
  exit 1
fi
echo "all checks passed"
