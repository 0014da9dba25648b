#!/usr/bin/env bash
# The example issue shown through --issue is the example issue built in: every frame of a
# tour through the splash, all ten pages, scrolling and the ticker, and the sound, byte
# for byte.
#   example_issue_test.sh EXAMPLE_DIR CAPTURE_BUILT_IN CAPTURE
set -u
example=$1 builtIn=$2 capture=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-example.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/built-in" "$work/issue"
{
  echo "audio tour.wav"
  echo "at 0 move 700 400"
  echo "at 200 shot cover.png"
  echo "at 300 shot dissolve.png"
  echo "at 720 click 2"
  echo "at 730 shot page1.png"
  keys=(F2 F3 F4 F5 F6 F7 F8 F9 F10)
  for i in "${!keys[@]}"; do
    f=$((760 + i * 20))
    echo "at $f press ${keys[$i]}"
    echo "at $((f + 5)) shot page$((i + 2)).png"
  done
  echo "at 960 press F1"
  echo "at 970 hold Down 90"
  echo "at 1070 shot page1-scrolled.png"
  echo "at 1080 move 590 24"
  echo "at 1200 shot ticker-hover.png"
  echo "at 1201 end"
} >"$work/tour.script"
(cd "$work/built-in" && "$builtIn" "$work/tour.script") || { echo "FAIL: the built-in capture ended with $?"; exit 1; }
(cd "$work/issue" && "$capture" --issue "$example" "$work/tour.script") || { echo "FAIL: --issue ended with $?"; exit 1; }
failures=0
for f in "$work/built-in"/*; do
  name=$(basename "$f")
  if cmp -s "$f" "$work/issue/$name"; then echo "ok: $name"; else echo "FAIL: $name differs"; failures=$((failures + 1)); fi
done
count=$(ls "$work/built-in" | wc -l)
[ "$count" = 15 ] || { echo "FAIL: $count files made, 15 wanted"; failures=$((failures + 1)); }
# And it is the example that shows, not the issue built into the capture tool.
if command -v convert >/dev/null; then
  px2=$(convert "$work/issue/page1.png" -crop 1x1+10+590 -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1)
  if [ "$px2" = "#181030" ]; then echo "ok: the example's interface shows ($px2)"; else echo "FAIL: the interface is $px2"; failures=$((failures + 1)); fi
fi
[ "$failures" = 0 ] && echo "all checks passed"
exit $((failures > 0))
