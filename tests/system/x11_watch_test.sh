#!/usr/bin/env bash
# quorvel --issue DIR --watch in a real X server: the folder's issue shows as the capture
# tool draws it; a saved change shows within half a second on the same page; a change that
# fails its checks is printed and the last good issue stays; a broken folder ends with 2
# before any window opens, unless watched: then it is listed, and shown once mended; the
# folder packed into an issue file, and into a program of its own, shows the same window
# picture, titled by its manifest; a FIFO
# saved in a file's place is refused at once, the frames go on and SIGTERM still ends it.
#   x11_watch_test.sh QUORVEL QUORVEL_CAPTURE EXAMPLE_DIR
set -u
viewer=$1 capture=$2 example=$3
. "$(dirname "$0")/x11_lib.sh"
. "$(dirname "$0")/../support/check.sh"
ox=112
oy=84
region() { convert "$1" -crop "$4x$5+$(($2 + ox))+$(($3 + oy))" +repage "$6"; }

issue="$work/issue"
cp -r "$example" "$issue"
# reference NAME: page 3 of the folder as it is now, drawn by the capture tool.
reference() {
  printf 'at 0 move 790 590\nat 120 click 2\nat 300 press F3\nat 320 shot %s\nat 321 end\n' "$work/ref.png" >"$work/ref.script"
  "$capture" --issue "$issue" "$work/ref.script" >/dev/null 2>&1
  convert "$work/ref.png" -crop 720x383+42+197 +repage "$work/$1.png"
}
reference before
printf 'RELOADED WHILE RUNNING\n' | cat - "$example/pages/page03.txt" >"$work/page03-changed.txt"
cp "$work/page03-changed.txt" "$issue/pages/page03.txt"
reference after
cp "$example/pages/page03.txt" "$issue/pages/page03.txt"

start_xvfb 24 1024x768 || exit 1
start_wm
echo "== a folder with a problem: no window, exit code 2"
cp -r "$issue" "$work/broken"
printf '%081d\n' 0 >"$work/broken/pages/page02.txt"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$viewer" --issue "$work/broken" >"$work/broken.log" 2>&1
code=$?
check "it ends with 2 (saw $code)" test "$code" = 2
check "and names the file and line: $(cat "$work/broken.log")" \
  test "$(cat "$work/broken.log")" = "$work/broken/pages/page02.txt:1: line is 81 characters long; a page line holds at most 80"
check "no window was opened" test -z "$(xwininfo -root -tree | grep -F '"QUORVEL"')"

# page3_shown NAME WHAT: from the question just answered, past the splash to page 3, checked
# against the capture tool's frame of the folder.
page3_shown() {
  local name=$1 what=$2
  xdotool mousemove $((ox + 400)) $((oy + 300)) mousedown 1 sleep 0.2 mouseup 1  # past the splash
  xdotool mousemove $((ox + 790)) $((oy + 590))
  sleep 3
  xdotool keydown F3 sleep 0.15 keyup F3
  sleep 0.5
  shot "$work/$name.png"; region "$work/$name.png" 42 197 720 383 "$work/$name-text.png"
  check "$what ($(differing "$work/$name-text.png" "$work/before.png") pixels differ)" \
    test "$(differing "$work/$name-text.png" "$work/before.png")" = 0
}
# ended_by_escape: Escape ends the viewer started last, with exit code 0.
ended_by_escape() {
  xdotool keydown Escape sleep 0.15 keyup Escape
  for i in $(seq 1 50); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$viewer_pid" 2>/dev/null; then kill -9 "$viewer_pid"; echo "FAIL: still running"; failures=$((failures + 1)); fi
  wait "$viewer_pid"; code=$?
  check "Escape ends it with 0 (saw $code)" test "$code" = 0
}

echo "== the folder, watched"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$viewer" --issue "$issue" --watch >"$work/viewer.log" 2>&1 &
viewer_pid=$!
# The question box and the window are titled by the folder's manifest.
title="Chart Beat, issue 1 (January 2027)"
if box=$(window_with_title "$title" 15); then xdotool key --window "$box" Escape; else echo "FAIL: no question box"; exit 1; fi
sleep 2
check "the window is titled by the manifest: $title" window_with_title "$title" 5
page3_shown s1 "page 3 of the folder shows as the capture tool draws it"

cp "$work/page03-changed.txt" "$issue/pages/page03.txt"
sleep 0.5
shot "$work/s2.png"; region "$work/s2.png" 42 197 720 383 "$work/s2-text.png"
check "half a second after the save page 3 shows the change ($(differing "$work/s2-text.png" "$work/after.png") pixels differ)" \
  test "$(differing "$work/s2-text.png" "$work/after.png")" = 0

printf '%s\n' "$(printf '%081d' 0)" >>"$issue/pages/page03.txt"
sleep 0.6
shot "$work/s3.png"; region "$work/s3.png" 42 197 720 383 "$work/s3-text.png"
check "a change that fails keeps the last good page on screen" test "$(differing "$work/s3-text.png" "$work/after.png")" = 0
want="$issue/pages/page03.txt:$(($(wc -l <"$work/page03-changed.txt") + 1)): line is 81 characters long; a page line holds at most 80"
check "and prints its problem" grep -qxF -- "$want" "$work/viewer.log"
ended_by_escape

# page3_of NAME WHAT PROGRAM [ARGUMENTS]: starts the packed example as a reader would, past the
# question and the splash, shows page 3 and checks it against the capture tool's frame of the
# folder, then ends it with Escape.
page3_of() {
  local name=$1 what=$2
  shift 2
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$@" >"$work/$name.log" 2>&1 &
  viewer_pid=$!
  if box=$(window_with_title "$title" 15); then xdotool key --window "$box" Escape; else echo "FAIL: no question box"; exit 1; fi
  sleep 2
  page3_shown "$name" "$what"
  ended_by_escape
}

echo "== the example packed into an issue file, opened as a file manager opens it"
"$viewer" pack "$example" -o "$work/example.qvi" >/dev/null
page3_of f1 "page 3 of example.qvi shows as the capture tool draws the folder" "$viewer" "$work/example.qvi"

echo "== the example packed into a program of its own, started without options"
"$viewer" pack "$example" --program -o "$work/example-viewer" >/dev/null
page3_of g1 "its page 3 shows as the capture tool draws the folder" "$work/example-viewer"

echo "== a folder broken from the start, watched: listed, and shown once mended"
cp "$example/pages/page03.txt" "$issue/pages/page03.txt"
rm -rf "$work/broken"; cp -r "$issue" "$work/broken"
printf '%081d\n' 0 >"$work/broken/pages/page02.txt"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$viewer" --issue "$work/broken" --watch >"$work/broken.log" 2>&1 &
viewer_pid=$!
if box=$(window_with_title QUORVEL 15); then xdotool key --window "$box" Escape; else echo "FAIL: no question box"; exit 1; fi
sleep 2
check "it waits (running: $(kill -0 "$viewer_pid" 2>/dev/null && echo yes || echo no))" kill -0 "$viewer_pid"
check "and lists the problem" grep -qxF -- \
  "$work/broken/pages/page02.txt:1: line is 81 characters long; a page line holds at most 80" "$work/broken.log"
check "and says what it shows meanwhile" grep -qF -- "the issue built in is shown until $work/broken passes" "$work/broken.log"
xdotool mousemove $((ox + 400)) $((oy + 300)) mousedown 1 sleep 0.2 mouseup 1  # past the splash
xdotool mousemove $((ox + 790)) $((oy + 590))
cp "$issue/pages/page02.txt" "$work/broken/pages/page02.txt"
check "the mended folder is taken up within a second" wait_line "$work/broken.log" "$work/broken: reloaded" 1
sleep 3
xdotool keydown F3 sleep 0.15 keyup F3
sleep 0.5
shot "$work/s4.png"; region "$work/s4.png" 42 197 720 383 "$work/s4-text.png"
check "and its page 3 shows as the capture tool draws it ($(differing "$work/s4-text.png" "$work/before.png") pixels differ)" \
  test "$(differing "$work/s4-text.png" "$work/before.png")" = 0

echo "== a FIFO saved in place of a page: refused at once; the frames go on, SIGTERM ends it"
mv "$work/broken/pages/page05.txt" "$work/page05-aside.txt"
mkfifo "$work/broken/pages/page05.txt"
check "the FIFO is named as what it is within a second" \
  wait_line "$work/broken.log" "$work/broken/pages/page05.txt: is a FIFO (named pipe), not a file" 1
shot "$work/s5.png"; sleep 0.3; shot "$work/s6.png"
check "the frames go on ($(differing "$work/s5.png" "$work/s6.png") pixels moved)" \
  test "$(differing "$work/s5.png" "$work/s6.png")" -gt 0
kill -TERM "$viewer_pid"
for i in $(seq 1 10); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$viewer_pid" 2>/dev/null; then kill -9 "$viewer_pid"; echo "FAIL: SIGTERM left it running"; failures=$((failures + 1)); fi
wait "$viewer_pid"; code=$?
check "SIGTERM ends it within a second with 0 (saw $code)" test "$code" = 0
[ "$failures" = 0 ] && echo "all checks passed" || { echo "viewer said:"; cat "$work/viewer.log" "$work/broken.log"; }
exit $((failures > 0))
