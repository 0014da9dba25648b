#!/usr/bin/env bash
# The Windows programs as a Windows reader runs them, under wine on an X server of our own
# (Xvfb with openbox), checked against the Linux build of the same tree: the renders of
# every module the player's tests use are byte-identical, the viewer's window shows the
# capture tool's frames, closes with exit code 0 by Escape, its drawn close box and the
# window's close command, its music reaches the sound device (an ALSA file PCM written by
# this test's own .asoundrc) as the very samples of the Linux render, bad input gets the
# Linux messages and exit codes, and a module in a folder named in other languages plays.
#   tests/windows/wine_test.sh LINUX_BUILD WINDOWS_BUILD
set -u
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
xm=$linux/bin/quorvel-xm
capture=$linux/bin/quorvel-capture
xm_exe=$windows/bin/quorvel-xm.exe
viewer_exe=$windows/bin/quorvel.exe
wine=/usr/lib/wine/wine64
. "$src/tests/system/x11_lib.sh"

. "$src/tests/support/check.sh"

# A wine of our own: its prefix in the build tree, its HOME (where ALSA reads .asoundrc)
# in the work folder, no offers to install Mono or Gecko, and ALSA as the sound driver.
export WINEPREFIX=$windows/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export HOME=$work/home
mkdir -p "$HOME"
# One X server for every run, so that wine's desktop process and the programs share it;
# it offers an 800 x 600 mode for the full-screen run.
start_xvfb 24 1024x768 || exit 1
start_wm
xrandr --newmode 800x600_60 38.25 800 832 912 1024 600 603 607 624 -hsync +vsync >/dev/null 2>&1
xrandr --addmode screen 800x600_60 >/dev/null 2>&1
asound() {  # asound FILE: the default ALSA device writes what it plays to FILE
  cat >"$HOME/.asoundrc" <<ASOUND
pcm.!default {
  type file
  slave.pcm "null"
  file "$1"
  format "raw"
}
ASOUND
}
asound "$work/none.raw"
/usr/lib/wine/wineserver -p 60  # one server for all the runs below
$wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1
win() { $wine "$@"; }

echo "== the programs"
for exe in "$xm_exe" "$viewer_exe"; do
  name=$(basename "$exe")
  size=$(stat -c %s "$exe")
  check "$name is under 8 MB ($size bytes)" test "$size" -lt 8388608
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/{print toupper($3)}' | sort | tr '\n' ' ')
  others=$(echo "$dlls" | tr ' ' '\n' | grep -v -E '^(KERNEL32|USER32|GDI32|WINMM|SHELL32|MSVCRT)\.DLL$' | grep . | tr '\n' ' ')
  check "$name imports only system DLLs ($dlls)" test -z "$others"
  types=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n '/The .rsrc Resource Directory section/,/Resources start/p' |
          awk '/^0[0-9a-f][0-9a-f]   Entry: ID:/{print $4}' | tr '\n' ' ')
  check "$name carries an icon and a version resource (resource types $types)" \
    sh -c "echo '$types' | grep -q 0x00000e && echo '$types' | grep -q 0x000010"
done
listing=$(unzip -Z1 "$windows/quorvel-windows-x86_64.zip" 2>/dev/null | LC_ALL=C sort | tr '\n' ' ')
check "the zip holds the two programs, README.txt and issue-format.md ($listing)" \
  test "$listing" = "quorvel/ quorvel/README.txt quorvel/issue-format.md quorvel/quorvel-xm.exe quorvel/quorvel.exe "
manifest=$(x86_64-w64-mingw32-objcopy -O binary --only-section=.rsrc "$viewer_exe" /dev/stdout 2>/dev/null | grep -ac 'PerMonitorV2')
check "quorvel.exe carries a manifest aware of each monitor's scaling (PerMonitorV2 found $manifest times)" test "$manifest" -ge 1

echo "== renders: the same bytes as the Linux build"
modules=("$src/content/issue/issue.xm" "$src"/tests/fuzz/seeds/*.xm "$src"/tests/fuzz/corpus_regressions/*.xm)
for m in /usr/share/games/heroes/mod/*.xm; do [ -f "$m" ] && modules+=("$m"); done
# The modules the player's golden renders build in code, written out by golden-modules.
mkdir -p "$work/built" "$work/renders"
if [ -x "$linux/bin/golden-modules" ]; then
  "$linux/bin/golden-modules" "$work/built"
  for m in "$work"/built/*.xm; do [ -f "$m" ] && modules+=("$m"); done
else
  echo "  (the player's tests are not built in $linux: the modules they build in code are left out)"
fi
same=0
for m in "${modules[@]}"; do
  n=$(basename "$m" .xm)
  for mode in viewer tracker; do
    "$xm" render --mode "$mode" "$m" -o "$work/renders/$n-$mode-linux.wav" >/dev/null 2>&1
    win "$xm_exe" render --mode "$mode" "$m" -o "$work/renders/$n-$mode-windows.wav" >/dev/null 2>"$work/render.err"
    # A render that left no file at all is made once more (wine under load has been seen not
    # to start a program now and then); what it said is shown.
    if [ ! -s "$work/renders/$n-$mode-windows.wav" ]; then
      echo "  $n, $mode mode: no Windows render ($(tr -d '\r' <"$work/render.err" | head -n2 | tr '\n' ' ')); made once more"
      rm -f "$work/renders/$n-$mode-windows.wav"
      win "$xm_exe" render --mode "$mode" "$m" -o "$work/renders/$n-$mode-windows.wav" >/dev/null 2>&1
    fi
    if [ "$(stat -c %s "$work/renders/$n-$mode-linux.wav" 2>/dev/null || echo 0)" -gt 44 ] &&
      cmp -s "$work/renders/$n-$mode-linux.wav" "$work/renders/$n-$mode-windows.wav"; then
      same=$((same + 1))
    else
      echo "  $n, $mode mode: the renders differ ($(stat -c %s "$work/renders/$n-$mode-linux.wav" 2>/dev/null) and $(stat -c %s "$work/renders/$n-$mode-windows.wav" 2>/dev/null) bytes)"
    fi
  done
done
check "all ${#modules[@]} modules render to the same WAV files in both playback modes ($same of $((2 * ${#modules[@]})) the same)" \
  test "$same" = "$((2 * ${#modules[@]}))"
# The tempo changes and pattern loops of the fixtures end at their song's end; the issue's
# module goes on to 20 s of its loop as well.
"$xm" render "$src/content/issue/issue.xm" "$work/renders/issue20-linux.wav" --seconds 20 >/dev/null 2>&1
win "$xm_exe" render "$src/content/issue/issue.xm" "$work/renders/issue20-windows.wav" --seconds 20 >/dev/null 2>&1
check "20 s of the issue's module render the same" cmp -s "$work/renders/issue20-linux.wav" "$work/renders/issue20-windows.wav"
"$xm" render --seconds 5 "$src/content/issue/issue.xm" -o - >"$work/renders/stdout-linux.wav" 2>/dev/null
win "$xm_exe" render --seconds 5 "$src/content/issue/issue.xm" -o - >"$work/renders/stdout-windows.wav" 2>/dev/null
check "render -o - writes the same bytes to standard output (no line-end translation)" \
  cmp -s "$work/renders/stdout-linux.wav" "$work/renders/stdout-windows.wav"
# The trace is the same text as on Linux (the console's line ends aside), in both modes.
for mode in viewer tracker; do
  "$xm" trace --mode $mode --seconds 5 "$src/content/issue/issue.xm" >"$work/renders/trace-linux.txt" 2>&1
  win "$xm_exe" trace --mode $mode --seconds 5 "$src/content/issue/issue.xm" 2>&1 | tr -d '\r' >"$work/renders/trace-windows.txt"
  check "trace, $mode mode: the same $(wc -l <"$work/renders/trace-linux.txt") lines as on Linux" \
    cmp -s "$work/renders/trace-linux.txt" "$work/renders/trace-windows.txt"
done

echo "== bad input: the Linux messages and exit codes"
mkdir -p "$work/cases/a folder"
cd "$work/cases" || exit 1
echo "This is a plain text file, not a module at all." >text.xm
: >empty.xm
cases=("info missing.xm" "render missing.xm out.wav" "info text.xm" "render text.xm out.wav" "play text.xm"
       "info empty.xm" "info a_folder" "render a_folder out.wav" "render $src/content/issue/issue.xm no/such/out.wav"
       "render $src/content/issue/issue.xm a_folder" "render $src/content/issue/issue.xm -o a_folder"
       "render text.xm" "dance text.xm" "render $src/content/issue/issue.xm text.xm"
       "render text.xm -o text.xm --force" "")
for c in "${cases[@]}"; do
  args=()
  for a in $c; do args+=("${a//a_folder/a folder}"); done
  "$xm" "${args[@]}" >/dev/null 2>"$work/linux.err"; lcode=$?
  win "$xm_exe" "${args[@]}" >/dev/null 2>"$work/windows.err"; wcode=$?
  tr -d '\r' <"$work/windows.err" >"$work/windows.err.lf"
  check "quorvel-xm ${c:-(no arguments)}: exit code $wcode as on Linux ($lcode), the same message: $(head -n1 "$work/linux.err")" \
    sh -c "[ $wcode = $lcode ] && cmp -s '$work/linux.err' '$work/windows.err.lf'"
done
cd "$src" || exit 1

echo "== the viewer's messages, however it was started"
# A window program has no console of its own. Run by start, as the desktop runs it (no
# console, nothing redirected), what it says is shown in a box when it ends.
"$wine" start /wait /unix "$viewer_exe" --scale 99 >/dev/null 2>&1 &
started=$!
box=""
if box=$(window_with_title QUORVEL 40); then
  sleep 0.5
  shot "$work/message-box.png"
  xdotool windowactivate --sync "$box" >/dev/null 2>&1
  xdotool key Return
fi
for i in $(seq 1 100); do kill -0 "$started" 2>/dev/null || break; sleep 0.1; done
kill -9 "$started" 2>/dev/null
wait "$started"; code=$?
check "started from the desktop, a bad option is told in a box, and the program ends with 2 when it is read (exit code $code)" \
  sh -c "[ -n '$box' ] && [ $code = 2 ]"
# Started from a console, it writes to that console (script gives wine a terminal, so that
# start's console is one).
version=$("$xm" --version | awk '{print $2}')
timeout 30 script -qc "'$wine' start /wait /unix '$viewer_exe' --version" "$work/console.log" >/dev/null 2>&1 </dev/null
printed=$(sed 's/\x1b\[1C/ /g; s/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/console.log" | tr -d '\r' | grep -o "quorvel *$version" | head -n1)
check "started from a console, --version writes to that console ($printed)" test -n "$printed"

echo "== a module in a folder named in other languages"
folder="$work/Musik für Ålesund/日本語の曲 — Ωμέγα"
mkdir -p "$folder"
cp "$src/content/issue/issue.xm" "$folder/Neon Charts ☆.xm"
module="$folder/Neon Charts ☆.xm"
title=$(win "$xm_exe" info "$module" 2>&1 | tr -d '\r' | awk -F':  *' '/^title:/{print $2}')
check "info reads it (title \"$title\")" test "$title" = "Neon Charts"
win "$xm_exe" render "$module" "$folder/render ☆.wav" --seconds 20 >/dev/null 2>&1
check "render writes the same WAV file beside it" cmp -s "$folder/render ☆.wav" "$work/renders/issue20-linux.wav"

# aligned_equal RECORDING RENDER SECONDS: the recording holds the render's samples for that
# long, once the offset between them is found (the place where 4096 bytes of the render
# from its first second first appear in the recording).
aligned_equal() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys
rec = open(sys.argv[1], "rb").read()
ren = open(sys.argv[2], "rb").read()[44:]
span = int(float(sys.argv[3]) * 44100) * 4
at = 44100 * 4
offset = rec.find(ren[at:at + 4096])
if offset < 0:
    sys.exit(f"  the render's first second is nowhere in the {len(rec)} recorded bytes")
offset -= at
a, b = rec[max(offset, 0):], ren[max(-offset, 0):]
n = min(len(a), len(b))
first = next((i for i in range(0, n, 4) if a[i:i + 4] != b[i:i + 4]), n)
print(f"  offset {offset // 4} frames; {first / 176400:.1f} s equal of {len(rec) / 176400:.1f} s recorded")
sys.exit(0 if first >= span else 1)
PY
}

asound "$work/play.raw"
"$wine" "$xm_exe" play "$module" >"$work/play.log" 2>&1 &
play_pid=$!
for i in $(seq 1 300); do
  [ "$(stat -c %s "$work/play.raw" 2>/dev/null || echo 0)" -ge $((12 * 176400)) ] && break
  sleep 0.1
done
kill -INT "$play_pid" 2>/dev/null  # wine hands it on as the console's Ctrl-C
for i in $(seq 1 100); do kill -0 "$play_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$play_pid" 2>/dev/null && kill -9 "$play_pid"
wait "$play_pid"; code=$?
check "Ctrl-C stops play with exit code 0 (got $code)" test "$code" = 0
# quorvel-xm plays in tracker mode by default; the viewer plays in viewer mode.
"$xm" render "$src/content/issue/issue.xm" "$work/renders/issue60-linux.wav" --seconds 60 >/dev/null 2>&1
"$xm" render --mode viewer "$src/content/issue/issue.xm" "$work/renders/issue60-viewer-linux.wav" --seconds 60 >/dev/null 2>&1
check "play sounds through WinMM: the recording equals the Linux render for 10 s" \
  aligned_equal "$work/play.raw" "$work/renders/issue60-linux.wav" 10

echo "== play's keys on a console"
# script gives wine a terminal, so that play has a console to read keys from; they are typed
# into it through a pipe.
recorded() { stat -c %s "$work/${1:-keys}.raw" 2>/dev/null || echo 0; }  # recorded [NAME]
wait_recorded() {  # wait_recorded BYTES [NAME]: waits up to 20 s for the recording to hold that much
  local i
  for i in $(seq 1 200); do [ "$(recorded "${2:-keys}")" -ge "$1" ] && return 0; sleep 0.1; done
  return 1
}
# console_play NAME: plays the module on a console into the recording NAME.raw, with
# NAME.log what the console showed; the keys written to file descriptor 3 are typed into
# it. Sets play_pid.
console_play() {
  asound "$work/$1.raw"
  rm -f "$work/$1.fifo" "$work/$1.raw"
  mkfifo "$work/$1.fifo"
  timeout 60 script -qec "'$wine' '$xm_exe' play '$module'" "$work/$1.log" <"$work/$1.fifo" >/dev/null 2>&1 &
  play_pid=$!
  exec 3>"$work/$1.fifo"
}
# keys_run: plays the module on a console, pauses it with space after 2 s, plays on with space
# after 2.5 s and quits with q; sets paused_at, still_at (the recording 1.5 s into the pause),
# resumed (whether it played on) and code (play's exit code).
keys_run() {
  console_play keys
  wait_recorded $((2 * 176400))
  printf ' ' >&3  # pause
  sleep 1
  paused_at=$(recorded)
  sleep 1.5
  still_at=$(recorded)
  printf ' ' >&3  # play on
  resumed=no
  wait_recorded $((paused_at + 176400)) && resumed=yes
  printf 'q' >&3
  exec 3>&-
  wait "$play_pid"; code=$?
}
pause_lost_nothing() {
  aligned_equal "$work/keys.raw" "$work/renders/issue60-linux.wav" "$(echo "$(recorded) / 176400 - 0.1" | bc -l)"
}
keys_run
check "space pauses: the sound device stands still (at $paused_at bytes, then $still_at)" test "$still_at" = "$paused_at"
check "space again plays on" test "$resumed" = yes
check "q stops play with exit code 0 (got $code)" test "$code" = 0
check "the status line shows the song's time, its length, the order and the row" \
  sh -c "sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' '$work/keys.log' | grep -q '/02:09.8.*ord.*row'"
# Through this test's file-backed ALSA device wine's WinMM takes the sound about four times
# as fast as it plays, in bursts of 200 ms, so the ring's 0.37 s lasts under 0.1 s: on a
# loaded machine a play loop that wakes late misses a block (play then says the sound device
# ran dry, and a ring block from one turn earlier is heard). Such a run is made again, up to
# twice, before the recording is judged.
for try in 1 2; do
  pause_lost_nothing && break
  dry=$(tr -d '\r' <"$work/keys.log" | grep -o 'ran dry [0-9]* times*' | head -n1)
  echo "  the recording parted from the render (${dry:-play did not say the device ran dry}); the pause is played once more"
  keys_run
done
check "the pause lost nothing: the whole recording equals the Linux render" pause_lost_nothing
# The channel keys and the help, read through the console as on Linux: 2 mutes channel 2,
# s solos it, h lists the keys above the status line, and Page Down while paused goes to the
# start of the next order. wine draws the console on the terminal without its blanks, so the
# log is read without them.
console_play mute
wait_recorded 176400 mute
for key in 2 s h ' ' $'\033[6~' q; do printf '%s' "$key" >&3; sleep 1; done
exec 3>&-
wait "$play_pid"; code=$?
# The console is 80 columns wide: the line's end is cut, "mute 2" to "mut" at the least.
mute_shown() {
  local plain orders
  plain=$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/mute.log" | tr -d ' ')
  orders=$(grep -o 'pausedord[0-9]*' <<<"$plain" | uniq | sed 's/pausedord//' | tr '\n' ' ')
  grep -q '|ch2mut' <<<"$plain" && grep -q '|ch2sol' <<<"$plain" &&
    grep -q 'solotheselectedchannel' <<<"$plain" && set -- $orders && test $# = 2 && test "$2" = $(($1 + 1))
}
check "2 mutes channel 2, s solos it, h lists the keys, Page Down goes to the next order" mute_shown
check "q stops it with exit code 0 (got $code)" test "$code" = 0

echo "== quorvel.exe pack: an issue file and a program of its own"
example=$src/content/example
win "$viewer_exe" pack "$example" -o "$work/example.qvi" >"$work/pack.log" 2>&1; code=$?
check "pack writes example.qvi (exit code $code)" test "$code" = 0 -a -s "$work/example.qvi"
"$linux/bin/quorvel" pack "$example" -o "$work/example-linux.qvi" >/dev/null
check "the same bytes as the Linux build's pack" cmp -s "$work/example.qvi" "$work/example-linux.qvi"
win "$viewer_exe" pack "$example" --program -o "$work/example.exe" >"$work/pack.log" 2>&1; code=$?
check "pack --program writes example.exe (exit code $code)" test "$code" = 0 -a -s "$work/example.exe"
printf 'at 0 move 400 300\nat 90 click 12\nat 105 move 790 590\nat 160 press F3\nat 180 shot %s\nat 181 end\n' \
  "$work/p3-folder.png" >"$work/p3.script"
"$capture" --issue "$example" "$work/p3.script" >/dev/null 2>&1
sed "s|p3-folder|p3-exe|" "$work/p3.script" >"$work/p3-exe.script"
"$capture" --issue "$work/example.exe" "$work/p3-exe.script" >/dev/null 2>&1
check "example.exe carries the example: its page 3 is the folder's" cmp -s "$work/p3-folder.png" "$work/p3-exe.png"
check "example.exe runs ($(win "$work/example.exe" --version 2>&1 | tr -d '\r'))" \
  sh -c "'$wine' '$work/example.exe' --version 2>&1 | grep -q '^quorvel '"

echo "== the viewer in a window"
# The client area of the 800 x 600 window on a 1024 x 768 screen, centred.
ox=112
oy=84
# Reference frames from the capture tool: a click skips the cover, then page 1, page 3
# and the end of page 3, the pointer parked on the ticker bar.
cat >"$work/ref.script" <<REF
at 0 move 400 300
at 90 click 12
at 105 move 790 590
at 150 shot $work/ref-page1.png
at 160 press F3
at 180 shot $work/ref-page3.png
at 190 press End
at 250 shot $work/ref-page3-end.png
at 260 end
REF
"$capture" "$work/ref.script" >/dev/null 2>&1
# Everything above the ticker bar, which scrolls and holds the pointer.
for f in page1 page3 page3-end; do convert "$work/ref-$f.png" -crop 800x580+0+0 +repage "$work/ref-$f-top.png"; done
region() { convert "$1" -crop "800x580+$ox+$oy" +repage "$2"; }

# The title the viewer's question and window carry: the built-in issue's, or the one a packed
# program's manifest gives.
viewer_title=QUORVEL
start_viewer() {  # start_viewer KEY [PROGRAM]: runs the viewer (or PROGRAM) and answers the question with KEY
  "$wine" "${2:-$viewer_exe}" >"$work/viewer.log" 2>&1 &
  viewer_pid=$!
  local box
  if box=$(window_with_title "$viewer_title" 40); then
    sleep 0.5
    xdotool windowactivate --sync "$box" >/dev/null 2>&1
    xdotool key "$1"
  else
    echo "FAIL: no question box appeared"; failures=$((failures + 1))
  fi
  t0=$(date +%s.%N)
}
at() {  # at SECONDS: sleeps until that long after the answer
  local left
  left=$(echo "$t0 + $1 - $(date +%s.%N)" | bc)
  case $left in -*) ;; *) sleep "$left" ;; esac
}
finish_viewer() {  # finish_viewer: waits up to 10 s for the viewer to end; its exit code in $code
  local i
  for i in $(seq 1 100); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$viewer_pid" 2>/dev/null; then kill -9 "$viewer_pid"; wait "$viewer_pid" 2>/dev/null; code="still running"; return; fi
  wait "$viewer_pid"
  code=$?
}
# window_geometry ID: WIDTHxHEIGHT+X+Y of a window on the screen.
window_geometry() {
  xwininfo -id "$1" 2>/dev/null |
    awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print w "x" h "+" x "+" y}'
}
# put_in_place ID X Y: asks the window manager to put the window where it already is. Wine
# can keep the place a window had before the window manager moved it, and then maps the
# pointer from the wrong origin; a move by the window manager tells it where the window is.
put_in_place() {
  xdotool windowmove "$1" $(($2 + 1)) "$3" sleep 0.3 windowmove "$1" "$2" "$3" sleep 0.3
}
# in_place WxH+X+Y: waits for the viewer's window to stand there (the window manager may take
# a moment to put it in place), then puts it in place for wine; sets $frame and $geometry.
in_place() {
  local i
  frame=$(window_with_title "$viewer_title" 20)
  geometry=""
  for i in $(seq 1 30); do
    geometry=$(window_geometry "$frame")
    [ "$geometry" = "$1" ] && break
    sleep 0.1
  done
  put_in_place "$frame" "$ox" "$oy"
}
press() { xdotool keydown "$1" sleep "${2:-0.15}" keyup "$1"; }
click() { xdotool mousemove "$1" "$2" mousedown 1 sleep 0.2 mouseup 1; }

asound "$work/viewer.raw"
start_viewer n
in_place "800x600+$ox+$oy"
check "No gives a borderless 800 x 600 window centred on the screen ($geometry)" test "$geometry" = "800x600+$ox+$oy"
xdotool mousemove $((ox + 400)) $((oy + 300))
at 1.5; click $((ox + 400)) $((oy + 300))
sleep 0.2; xdotool mousemove $((ox + 789)) $((oy + 589)) sleep 0.1 mousemove $((ox + 790)) $((oy + 590))
at 3.0; shot "$work/page1.png"; region "$work/page1.png" "$work/page1-top.png"
# Under load wine can drop the pointer's motion right after a click, or lose the window's
# place; the window is put in place again and the pointer moved again, until the viewer draws
# it where it is (a few tries).
for i in 1 2 3 4; do
  same_pictures "$work/page1-top.png" "$work/ref-page1-top.png" && break
  echo "  try $i: $(differing "$work/page1-top.png" "$work/ref-page1-top.png") pixels differ; the window is put in place again and the pointer moved"
  put_in_place "$frame" "$ox" "$oy"
  xdotool mousemove $((ox + 700)) $((oy + 589)) sleep 0.2 mousemove $((ox + 790)) $((oy + 590)); sleep 0.5
  shot "$work/page1.png"; region "$work/page1.png" "$work/page1-top.png"
done
check "after a click on the cover, page 1 is the capture tool's frame ($(differing "$work/page1-top.png" "$work/ref-page1-top.png") pixels differ)" \
  same_pictures "$work/page1-top.png" "$work/ref-page1-top.png"
press F3; sleep 0.5
shot "$work/page3.png"; region "$work/page3.png" "$work/page3-top.png"
check "F3: the capture tool's frame of page 3 ($(differing "$work/page3-top.png" "$work/ref-page3-top.png") pixels differ)" \
  same_pictures "$work/page3-top.png" "$work/ref-page3-top.png"
press End; sleep 1.5
shot "$work/page3-end.png"; region "$work/page3-end.png" "$work/page3-end-top.png"
check "End: the capture tool's frame of page 3's end ($(differing "$work/page3-end-top.png" "$work/ref-page3-end-top.png") pixels differ)" \
  same_pictures "$work/page3-end-top.png" "$work/ref-page3-end-top.png"
# A quick click: xdotool's press and release come within a millisecond, between two frames.
# The press is read all the same: entry 3 shows page 3 from its top, in place of its end.
xdotool mousemove $((ox + 650)) $((oy + 36)) sleep 0.2 click 1
sleep 0.2; xdotool mousemove $((ox + 789)) $((oy + 589)) sleep 0.1 mousemove $((ox + 790)) $((oy + 590)); sleep 0.5
shot "$work/quick.png"; region "$work/quick.png" "$work/quick-top.png"
check "a quick click on entry 3: the capture tool's frame of page 3 ($(differing "$work/quick-top.png" "$work/ref-page3-top.png") pixels differ)" \
  same_pictures "$work/quick-top.png" "$work/ref-page3-top.png"
at 13.0
xdotool windowactivate --sync "$frame" >/dev/null 2>&1  # the window manager's active window
xdotool key alt+F4
finish_viewer
check "Alt+F4, the window's close command, ends the program with exit code 0 (got $code)" test "$code" = 0
check "its music reached the sound device: the recording equals the Linux render for 10 s" \
  aligned_equal "$work/viewer.raw" "$work/renders/issue60-viewer-linux.wav" 10

asound "$work/none.raw"
start_viewer n
at 2.0; press Escape
finish_viewer
check "Escape ends the program with exit code 0 (got $code)" test "$code" = 0
start_viewer n
in_place "800x600+$ox+$oy"
at 1.5; click $((ox + 400)) $((oy + 300))
at 2.5; click $((ox + 5)) $((oy + 5))
finish_viewer
check "a click on the drawn close box ends the program with exit code 0 (got $code)" test "$code" = 0

echo "== the example's program of its own, made by quorvel.exe pack, in a window"
convert "$work/p3-folder.png" -crop 800x580+0+0 +repage "$work/p3-folder-top.png"
viewer_title="Chart Beat, issue 1 (January 2027)"
start_viewer n "$work/example.exe"
in_place "800x600+$ox+$oy"
at 1.5; click $((ox + 400)) $((oy + 300))
sleep 0.2; xdotool mousemove $((ox + 789)) $((oy + 589)) sleep 0.1 mousemove $((ox + 790)) $((oy + 590))
at 3.0; press F3; sleep 0.5
shot "$work/exe-page3.png"; region "$work/exe-page3.png" "$work/exe-page3-top.png"
for i in 1 2 3; do  # as above: under load wine may lose the window's place or the pointer
  same_pictures "$work/exe-page3-top.png" "$work/p3-folder-top.png" && break
  put_in_place "$frame" "$ox" "$oy"
  xdotool mousemove $((ox + 700)) $((oy + 589)) sleep 0.2 mousemove $((ox + 790)) $((oy + 590)); sleep 0.5
  shot "$work/exe-page3.png"; region "$work/exe-page3.png" "$work/exe-page3-top.png"
done
check "example.exe shows the example: F3 gives the capture tool's page 3 of the folder ($(differing "$work/exe-page3-top.png" "$work/p3-folder-top.png") pixels differ)" \
  same_pictures "$work/exe-page3-top.png" "$work/p3-folder-top.png"
press Escape
finish_viewer
check "Escape ends example.exe with exit code 0 (got $code)" test "$code" = 0
viewer_title=QUORVEL

echo "== the viewer full screen"
start_viewer y
at 1.5; click 400 300
sleep 0.2; xdotool mousemove 789 589 sleep 0.1 mousemove 790 590
at 3.0
size=$(xdpyinfo | awk '/dimensions:/{print $2}')
shot "$work/full.png"
if [ "$size" = 800x600 ]; then
  convert "$work/full.png" -crop 800x580+0+0 +repage "$work/full-top.png"
  check "Yes sets 800 x 600 and shows the capture tool's frame of page 1 ($(differing "$work/full-top.png" "$work/ref-page1-top.png") pixels differ)" \
    same_pictures "$work/full-top.png" "$work/ref-page1-top.png"
  close_x=5; close_y=5
else
  echo "  (the full-screen mode change is skipped: wine could not switch this Xvfb to 800 x 600, so the"
  echo "   screen stays $size and the frame fills it, stretched with its aspect kept)"
  bar=$(pixel "$work/full.png" 512 $((584 * 768 / 600)))
  check "Yes shows the frame over the whole $size screen (the ticker bar's white frame at its place: $bar)" test "$bar" = FFFFFF
  close_x=$((5 * 1024 / 800)); close_y=$((5 * 768 / 600))
fi
click "$close_x" "$close_y"
finish_viewer
check "the close box ends the full-screen program with exit code 0 (got $code)" test "$code" = 0
for i in $(seq 1 30); do
  size=$(xdpyinfo | awk '/dimensions:/{print $2}')
  [ "$size" = 1024x768 ] && break
  sleep 0.1
done
check "the desktop has its own mode again (1024x768; it is $size)" test "$size" = 1024x768

echo "== the viewer at twice the size"
# A desktop of its own for it, and a wine server that starts on it.
/usr/lib/wine/wineserver -k 2>/dev/null
stop_xvfb
start_xvfb 24 2048x1536 || exit 1
start_wm
/usr/lib/wine/wineserver -p 60
ox=224  # the 1600 x 1200 client area centred on the 2048 x 1536 screen
oy=168
"$wine" "$viewer_exe" --window --scale 2 >"$work/viewer.log" 2>&1 &
viewer_pid=$!
window_with_title QUORVEL 40 >/dev/null
t0=$(date +%s.%N)
in_place "1600x1200+$ox+$oy"
check "--window --scale 2 gives a 1600 x 1200 window centred on the screen ($geometry)" test "$geometry" = "1600x1200+$ox+$oy"
at 1.5; click $((ox + 800)) $((oy + 600))
sleep 0.2; xdotool mousemove $((ox + 1579)) $((oy + 1179)) sleep 0.1 mousemove $((ox + 1580)) $((oy + 1180))
at 3.0; shot "$work/scaled.png"
convert "$work/scaled.png" -crop "1600x1160+$ox+$oy" +repage "$work/scaled-top.png"
convert "$work/ref-page1-top.png" -scale 200% "$work/ref-page1-top-2x.png"
check "every frame pixel is a 2 x 2 block: the capture tool's page 1 enlarged ($(differing "$work/scaled-top.png" "$work/ref-page1-top-2x.png") pixels differ)" \
  same_pictures "$work/scaled-top.png" "$work/ref-page1-top-2x.png"
click $((ox + 10)) $((oy + 10))  # the close box at frame pixel (5, 5)
finish_viewer
check "the pointer maps back: a click on the close box at 2x ends the program with exit code 0 (got $code)" test "$code" = 0
# Ctrl+Plus and Ctrl+Minus change the window's multiple about its centre; a drag on the top
# band moves it, as its caption would.
"$wine" "$viewer_exe" --window --no-intro --scale 1 >"$work/viewer.log" 2>&1 &
viewer_pid=$!
frame=$(window_with_title QUORVEL 40)
sleep 1
put_in_place "$frame" 624 468  # where it opened, centred
xdotool windowactivate --sync "$frame" >/dev/null 2>&1
xdotool key ctrl+plus; sleep 1
geometry=$(window_geometry "$frame")
check "Ctrl+Plus makes the 800 x 600 window 1600 x 1200, centred as before ($geometry)" test "$geometry" = "1600x1200+$ox+$oy"
# Over the band the pointer is on the window's caption; the viewer draws it there all the same.
xdotool mousemove $((ox + 1580)) $((oy + 1180)); sleep 0.5
shot "$work/band-before.png"
xdotool mousemove $((ox + 600)) $((oy + 100)); sleep 0.5
shot "$work/band-after.png"
for f in before after; do convert "$work/band-$f.png" -crop "40x40+$((ox + 600))+$((oy + 100))" +repage "$work/band-$f-spot.png"; done
check "the drawn pointer follows onto the drag band ($(differing "$work/band-before-spot.png" "$work/band-after-spot.png") pixels changed where it went)" \
  test "$(differing "$work/band-before-spot.png" "$work/band-after-spot.png")" -gt 100
xdotool mousemove $((ox + 600)) $((oy + 100)) sleep 0.3 mousedown 1 sleep 0.2 mousemove $((ox + 650)) $((oy + 130)) \
  sleep 0.2 mousemove $((ox + 700)) $((oy + 160)) sleep 0.3 mouseup 1
sleep 1
geometry=$(window_geometry "$frame")
check "a drag of (100, 60) on the top band moves it by the drag ($geometry)" test "$geometry" = "1600x1200+$((ox + 100))+$((oy + 60))"
xdotool key ctrl+minus; sleep 1
geometry=$(window_geometry "$frame")
check "Ctrl+Minus makes it 800 x 600 again about its centre ($geometry)" test "$geometry" = "800x600+$((ox + 500))+$((oy + 360))"
press Escape
finish_viewer
check "Escape ends it with exit code 0 (got $code)" test "$code" = 0
# This screen has no 800 x 600 mode at all: full screen keeps the desktop's mode and shows the
# frame at the largest whole multiple that fits, centred on black.
"$wine" "$viewer_exe" --fullscreen >"$work/viewer.log" 2>&1 &
viewer_pid=$!
frame=$(window_with_title QUORVEL 40)
t0=$(date +%s.%N)
at 1.5; click $((ox + 800)) $((oy + 600))
sleep 0.2; xdotool mousemove $((ox + 1579)) $((oy + 1179)) sleep 0.1 mousemove $((ox + 1580)) $((oy + 1180))
at 3.0; shot "$work/full2x.png"
convert "$work/full2x.png" -crop "1600x1160+$ox+$oy" +repage "$work/full2x-top.png"
size=$(xdpyinfo | awk '/dimensions:/{print $2}')
corner=$(pixel "$work/full2x.png" 5 5)
check "full screen without an 800 x 600 mode: the screen stays $size, the frame 2x centred on black ($(differing "$work/full2x-top.png" "$work/ref-page1-top-2x.png") pixels differ, corner $corner)" \
  sh -c "[ '$size' = 2048x1536 ] && [ '$corner' = 000000 ] && [ '$(differing "$work/full2x-top.png" "$work/ref-page1-top-2x.png")' = 0 ]"
press Escape
finish_viewer
check "Escape ends it with exit code 0 (got $code)" test "$code" = 0
stop_xvfb

echo "== the viewer on a 16-bit display"
/usr/lib/wine/wineserver -k 2>/dev/null
start_xvfb 16 1024x768 || exit 1
start_wm
/usr/lib/wine/wineserver -p 60
ox=112
oy=84
sed 's/^at 0 move/format rgb565\nat 0 move/' "$work/ref.script" | sed "s|$work/ref-|$work/ref565-|" >"$work/ref565.script"
"$capture" "$work/ref565.script" >/dev/null 2>&1
convert "$work/ref565-page1.png" -crop 800x580+0+0 +repage "$work/ref565-page1-top.png"
"$wine" "$viewer_exe" --window >"$work/viewer.log" 2>&1 &
viewer_pid=$!
window_with_title QUORVEL 40 >/dev/null
t0=$(date +%s.%N)
in_place "800x600+$ox+$oy"
at 1.5; click $((ox + 400)) $((oy + 300))
sleep 0.2; xdotool mousemove $((ox + 789)) $((oy + 589)) sleep 0.1 mousemove $((ox + 790)) $((oy + 590))
at 3.0; shot "$work/page1-565.png"
convert "$work/page1-565.png" -crop "800x580+$ox+$oy" +repage -depth 16 -endian MSB "rgb:$work/page1-565.rgb"
convert "$work/ref565-page1-top.png" -depth 16 -endian MSB "rgb:$work/ref565-page1.rgb"
# The X server and the capture tool widen 5 and 6 bits to 8 in their own ways; taken back to
# 5, 6 and 5 bits the two pictures must be the same.
same_565() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
a, b = (open(p, "rb").read() for p in sys.argv[1:3])
if len(a) != len(b) or not a:
    sys.exit(f"  sizes {len(a)} and {len(b)}")
def narrow(data):
    v = struct.unpack(f">{len(data) // 2}H", data)
    return [round(x * (63 if i % 3 == 1 else 31) / 65535) for i, x in enumerate(v)]
x, y = narrow(a), narrow(b)
differ = sum(1 for i in range(0, len(x), 3) if x[i:i + 3] != y[i:i + 3])
print(f"  {differ} pixels differ in 5-6-5")
sys.exit(1 if differ else 0)
PY
}
check "a 5-6-5 display gets the frame through the same converter as the capture tool's rgb565 page 1" \
  same_565 "$work/page1-565.rgb" "$work/ref565-page1.rgb"
press Escape
finish_viewer
check "Escape on the 16-bit display ends with exit code 0 (got $code)" test "$code" = 0
stop_xvfb

echo "== the viewer at 150 % display scaling (144 dpi)"
# The manifest makes the viewer aware of each monitor's scaling: Windows never stretches its
# window, which stays 800 x 600 pixels with every frame pixel its own.
/usr/lib/wine/wineserver -k 2>/dev/null
$wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
start_xvfb 24 1024x768 || exit 1
start_wm
/usr/lib/wine/wineserver -p 60
ox=112
oy=84
"$wine" "$viewer_exe" --window >"$work/viewer.log" 2>&1 &
viewer_pid=$!
window_with_title QUORVEL 40 >/dev/null
t0=$(date +%s.%N)
in_place "800x600+$ox+$oy"
check "at 144 dpi --window gives an 800 x 600 window centred on the screen ($geometry)" test "$geometry" = "800x600+$ox+$oy"
at 1.5; click $((ox + 400)) $((oy + 300))
sleep 0.2; xdotool mousemove $((ox + 789)) $((oy + 589)) sleep 0.1 mousemove $((ox + 790)) $((oy + 590))
at 3.0; shot "$work/dpi144.png"; region "$work/dpi144.png" "$work/dpi144-top.png"
check "and shows the capture tool's page 1 pixel for pixel ($(differing "$work/dpi144-top.png" "$work/ref-page1-top.png") pixels differ)" \
  same_pictures "$work/dpi144-top.png" "$work/ref-page1-top.png"
click $((ox + 5)) $((oy + 5))
finish_viewer
check "the pointer maps back: a click on the close box at 144 dpi ends the program with exit code 0 (got $code)" test "$code" = 0
$wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1
stop_xvfb

/usr/lib/wine/wineserver -k 2>/dev/null
if [ "$failures" -gt 0 ]; then
  echo "$failures checks failed; the viewer said:"; cat "$work/viewer.log"
  echo "screenshots and recordings are in $work (kept)"; KEEP_X11_WORK=1
  exit 1
fi
echo "all checks passed"
