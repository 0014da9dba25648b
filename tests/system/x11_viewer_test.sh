#!/usr/bin/env bash
# The whole program as its users run it: the real build/bin/quorvel in an X server of its
# own, driven only from outside with xdotool, watched through screenshots of the root
# window and through the sound file of SDL's disk audio driver. Frames of the headless
# capture tool, which runs the same viewer code, give the exact pictures to expect.
#   x11_viewer_test.sh QUORVEL QUORVEL_CAPTURE [QUORVEL_XM]
set -u
viewer=$1
capture=$2
xm=${3:-}
[ -x "$xm" ] || xm=""
. "$(dirname "$0")/x11_lib.sh"

. "$(dirname "$0")/../support/check.sh"

# The window's client area on a 1024 x 768 screen: a borderless 800 x 600 window, centred.
ox=112
oy=84

# region FILE X Y W H OUT: a part of a screenshot, in frame coordinates.
region() { convert "$1" -crop "$4x$5+$(($2 + ox))+$(($3 + oy))" +repage "$6"; }
# bright FILE: the mean brightness 0..255 of a picture.
bright() { convert "$1" -colorspace Gray -format '%[fx:int(255*mean)]' info:; }
lit_pixels() { convert "$1" -colorspace Gray -threshold 1% -format '%[fx:int(w*h*mean)]' info:; }

# Reference frames from the capture tool: the text window (42..761 x 197..579) of page 1
# as it comes up, of page 3 fresh and after End.
cat >"$work/ref.script" <<REF
at 0 move 790 590
at 61 click 2
at 70 shot $work/ref-page1.png
at 80 press F3
at 90 shot $work/ref-page3.png
at 100 press End
at 110 shot $work/ref-page3-end.png
at 120 end
REF
"$capture" "$work/ref.script" >/dev/null 2>&1
for f in page1 page3 page3-end; do
  convert "$work/ref-$f.png" -crop 720x383+42+197 +repage "$work/ref-$f-text.png"
done

start_viewer() {  # start_viewer ANSWER(Return|Escape): runs the viewer, answers the box
  rm -f "$work/sound.raw"
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" "$viewer" >"$work/viewer.log" 2>&1 &
  viewer_pid=$!
  local box
  if box=$(window_with_title QUORVEL 15); then
    xdotool key --window "$box" "$1"
    t0=$(date +%s.%N)
  else
    echo "FAIL: no question box appeared"; failures=$((failures + 1)); t0=$(date +%s.%N)
  fi
}
at() {  # at SECONDS: sleeps until that long after the answer
  local now left
  now=$(date +%s.%N)
  left=$(echo "$t0 + $1 - $now" | bc)
  case $left in -*) ;; *) sleep "$left" ;; esac
}
finish_viewer() {  # finish_viewer: waits for the viewer to end, prints its exit code
  local i
  for i in $(seq 1 100); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$viewer_pid" 2>/dev/null; then kill "$viewer_pid"; echo "still running"; return; fi
  wait "$viewer_pid"; echo $?
}
press() { xdotool keydown "$1" sleep "${2:-0.15}" keyup "$1"; }

echo "== a window (the answer No)"
start_xvfb 24 1024x768 || exit 1
start_viewer Escape
xdotool mousemove $((ox + 400)) $((oy + 300))
at 0.5; shot "$work/t0.5.png"; region "$work/t0.5.png" 0 0 800 600 "$work/t0.5-frame.png"
lit=$(lit_pixels "$work/t0.5-frame.png")
check "at 0.5 s the screen is black but for the pointer ($lit lit pixels, the pointer has 196)" test "$lit" -le 196 -a "$lit" -ge 50
at 2.0; shot "$work/t2.png"; region "$work/t2.png" 0 0 800 600 "$work/t2-frame.png"
lit=$(lit_pixels "$work/t2-frame.png")
check "at 2 s the splash dissolves in through a lattice ($lit lit pixels)" test "$lit" -gt 2000 -a "$lit" -lt 200000
at 4.0; shot "$work/t4.png"; region "$work/t4.png" 0 0 800 600 "$work/t4-frame.png"
convert "$(dirname "$0")/../../content/issue/splash.bmp" "$work/splash.png"
d=$(differing "$work/t4-frame.png" "$work/splash.png")
check "at 4 s the splash picture shows (differs in $d pixels: the pointer)" test "$d" -le 196
at 15.0; shot "$work/t15.png"
at 19.3; shot "$work/t19.png"; region "$work/t19.png" 0 0 800 600 "$work/t19-frame.png"
d=$(differing "$work/t19-frame.png" "$work/splash.png")
check "at 19.3 s the splash dissolves out over the interface ($d pixels differ from the splash)" test "$d" -gt 100000
xdotool mousemove $((ox + 790)) $((oy + 590))  # the pointer out of the text's way
at 25.0; shot "$work/t25.png"; region "$work/t25.png" 42 197 720 383 "$work/t25-text.png"
check "at 25 s the live interface shows page 1 ($(differing "$work/t25-text.png" "$work/ref-page1-text.png") pixels differ)" \
  same_pictures "$work/t25-text.png" "$work/ref-page1-text.png"
bar=$(pixel "$work/t25.png" $((ox + 400)) $((oy + 584)))
check "the ticker bar's white frame is drawn (saw $bar)" test "$bar" = FFFFFF
region "$work/t25.png" 42 587 717 12 "$work/ticker.png"
check "the ticker is drawn on the bar" test "$(lit_pixels "$work/ticker.png")" -gt 20
xdotool mousemove $((ox + 790)) $((oy + 590))
press F3; sleep 0.3
shot "$work/f3.png"; region "$work/f3.png" 42 197 720 383 "$work/f3-text.png"
check "F3 shows the monthly chart ($(differing "$work/f3-text.png" "$work/ref-page3-text.png") pixels differ)" \
  same_pictures "$work/f3-text.png" "$work/ref-page3-text.png"
press F2; sleep 0.2; shot "$work/f2.png"; region "$work/f2.png" 42 197 720 383 "$work/f2-text.png"
press Down 1.0; sleep 0.2
shot "$work/down.png"; region "$work/down.png" 42 197 720 383 "$work/down-text.png"
check "holding Down moves the text" test "$(differing "$work/f2-text.png" "$work/down-text.png")" -gt 1000
press F3; sleep 0.2; press End; sleep 0.3
shot "$work/end.png"; region "$work/end.png" 42 197 720 383 "$work/end-text.png"
check "End shows the page's last lines ($(differing "$work/end-text.png" "$work/ref-page3-end-text.png") pixels differ)" \
  same_pictures "$work/end-text.png" "$work/ref-page3-end-text.png"
before=$(pixel "$work/end.png" $((ox + 690)) $((oy + 50)))
xdotool mousemove $((ox + 700)) $((oy + 48)); sleep 0.3  # entry 4: rows 43 to 53
shot "$work/hover.png"; after=$(pixel "$work/hover.png" $((ox + 690)) $((oy + 50)))
# Blending with 0x1E3CF0 at weight 110/256 pulls every channel towards it.
tinted() {
  local b=$1 a=$2 i x y t
  local target=(30 60 240)
  for i in 0 1 2; do
    x=$((16#${b:$((2 * i)):2})); y=$((16#${a:$((2 * i)):2})); t=${target[$i]}
    [ $(((x * 146 + t * 110) >> 8)) -eq "$y" ] || return 1
  done
}
check "a hover over a menu entry tints it blue ($before became $after)" tinted "$before" "$after"
# A quick click: xdotool's press and release come within a millisecond, between two frames.
# The press is read all the same: entry 3 shows page 3 from its top, in place of its end.
xdotool mousemove $((ox + 650)) $((oy + 36)) click 1
xdotool mousemove $((ox + 790)) $((oy + 590)); sleep 0.3
shot "$work/quick.png"; region "$work/quick.png" 42 197 720 383 "$work/quick-text.png"
check "a quick click on entry 3 shows page 3 from its top ($(differing "$work/quick-text.png" "$work/ref-page3-text.png") pixels differ)" \
  same_pictures "$work/quick-text.png" "$work/ref-page3-text.png"
press Home; sleep 0.2; shot "$work/home.png"; region "$work/home.png" 42 197 720 383 "$work/home-text.png"
xdotool mousemove $((ox + 720)) $((oy + 190)) mousedown 1 sleep 0.5 mouseup 1
xdotool mousemove $((ox + 790)) $((oy + 590)); sleep 0.2
shot "$work/arrow.png"; region "$work/arrow.png" 42 197 720 383 "$work/arrow-text.png"
check "a click on the down arrow scrolls" test "$(differing "$work/home-text.png" "$work/arrow-text.png")" -gt 1000

if [ -n "$xm" ]; then
  # The sound so far is the module from its start: the same samples as an offline render.
  sleep 0.5
  press F11; sleep 1.5
  size1=$(stat -c %s "$work/sound.raw" 2>/dev/null || echo 0)
  sleep 1.2
  size2=$(stat -c %s "$work/sound.raw" 2>/dev/null || echo 0)
  tail_silent() {  # the last second written, if any, is silent
    [ "$size2" -le "$size1" ] && return 0
    local peak
    peak=$(tail -c 176400 "$work/sound.raw" | sox -t raw -r 44100 -e signed -b 16 -c 2 - -n stat 2>&1 | awk '/Maximum amplitude/{print $3}')
    awk -v p="$peak" 'BEGIN{exit !(p < 0.0001)}'
  }
  check "F11 stops the sound (file $size1 then $size2 bytes)" tail_silent
  cp "$work/sound.raw" "$work/first-run.raw" 2>/dev/null
  press F11; sleep 3
  "$xm" render "$(dirname "$0")/../../content/issue/issue.xm" "$work/render.wav" --seconds 8 --mode viewer >/dev/null 2>&1
  sox "$work/render.wav" -t raw "$work/render.raw" 2>/dev/null
  # While the device is still paused (the player renders its first 16 blocks before it
  # queues them), SDL's disk driver writes whole buffers of silence; on a loaded machine one
  # or two such buffers can come first. Past them the file matches the render exactly.
  matches_render() {  # the sound file matches the render after the first block, for 2 s
    local skip=4096 span=352800 i lead
    for i in $(seq 1 100); do  # a loaded machine may take longer to write 2 s of sound
      [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -ge $((skip + span + 16384)) ] && break
      sleep 0.1
    done
    for lead in 0 4096 8192 12288 16384; do
      cmp -s <(tail -c +$((skip + lead + 1)) "$1" | head -c $span) <(tail -c +$((skip + 1)) "$work/render.raw" | head -c $span) &&
        { [ "$lead" = 0 ] || echo "  (after $((lead / 4096)) buffer(s) of silence from the paused device)"; return 0; }
    done
    cmp <(tail -c +$((skip + 1)) "$1" | head -c $span) <(tail -c +$((skip + 1)) "$work/render.raw" | head -c $span)
    return 1
  }
  check "the sound of the first run matches an offline render of the module" matches_render "$work/first-run.raw"
  check "F11 again starts the module from its beginning: the sound matches an offline render" matches_render "$work/sound.raw"
fi

press Escape
code=$(finish_viewer)
check "Escape ends the program with exit code 0 (got $code)" test "$code" = 0
stop_xvfb

echo "== full screen (the answer Yes)"
start_xvfb 24 1024x768 || exit 1
start_wm
xrandr --newmode 800x600_60 38.25 800 832 912 1024 600 603 607 624 -hsync +vsync >/dev/null 2>&1
xrandr --addmode screen 800x600_60 >/dev/null 2>&1
start_viewer Return
at 3.0
xdotool mousemove 400 300 mousedown 1 sleep 0.2 mouseup 1
sleep 1
shot "$work/full.png"
bar=$(pixel "$work/full.png" 400 584)
size=$(xdpyinfo | awk '/dimensions:/{print $2}')
check "full screen shows the 800 x 600 picture at the screen's corner (ticker bar $bar, screen $size)" test "$bar" = FFFFFF
xdotool mousemove 5 5 mousedown 1 sleep 0.2 mouseup 1
code=$(finish_viewer)
check "the close box ends the program with exit code 0 (got $code)" test "$code" = 0
stop_xvfb

echo "== no X server"
start=$(date +%s.%N)
DISPLAY=:7777 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/none.raw" timeout 20 "$viewer" >/dev/null 2>&1
code=$?
took=$(echo "$(date +%s.%N) - $start" | bc)
check "with no X server the program exits with -1 at once (code $code after $took s)" test "$code" = 255
check "and starts no music" test ! -e "$work/none.raw"

if [ "$failures" -gt 0 ]; then
  echo "$failures checks failed; the viewer said:"; cat "$work/viewer.log"
  echo "screenshots are in $work (kept)"; KEEP_X11_WORK=1
  exit 1
fi
echo "all checks passed"
