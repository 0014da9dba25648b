#!/usr/bin/env bash
# The example issue shown through --issue is the example issue built in: every frame of a
# tour through the splash, all ten pages, scrolling and the ticker, and the sound, byte
# for byte; and so is the example packed into an issue file (quorvel pack), which is never
# written over a file, and whose damaged forms are refused with one line and exit code 2,
# and packed into a program of its own (quorvel pack --program).
#   example_issue_test.sh EXAMPLE_DIR CAPTURE_BUILT_IN CAPTURE VIEWER
set -u
example=$1 builtIn=$2 capture=$3 viewer=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-example.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/built-in" "$work/issue" "$work/file" "$work/program"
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
"$viewer" pack "$example" -o "$work/example.qvi" || { echo "FAIL: pack ended with $?"; exit 1; }
(cd "$work/file" && "$capture" --issue "$work/example.qvi" "$work/tour.script") ||
  { echo "FAIL: --issue example.qvi ended with $?"; exit 1; }
"$viewer" pack "$example" --program -o "$work/example-viewer" >/dev/null || { echo "FAIL: pack --program ended with $?"; exit 1; }
(cd "$work/program" && "$capture" --issue "$work/example-viewer" "$work/tour.script") ||
  { echo "FAIL: --issue example-viewer ended with $?"; exit 1; }
failures=0
for f in "$work/built-in"/*; do
  name=$(basename "$f")
  if cmp -s "$f" "$work/issue/$name"; then echo "ok: $name"; else echo "FAIL: $name differs"; failures=$((failures + 1)); fi
  if cmp -s "$f" "$work/file/$name"; then echo "ok: $name from example.qvi"; else echo "FAIL: $name from example.qvi differs"; failures=$((failures + 1)); fi
  if cmp -s "$f" "$work/program/$name"; then echo "ok: $name from example-viewer"; else echo "FAIL: $name from example-viewer differs"; failures=$((failures + 1)); fi
done
check() {
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
check "the program made runs ($("$work/example-viewer" --version))" "$work/example-viewer" --version
"$work/example-viewer" pack "$example" --program -o "$work/example-viewer-2" >/dev/null
check "a program made by that program is the same file (the issue inside is not carried twice)" \
  cmp -s "$work/example-viewer" "$work/example-viewer-2"
cp "$work/example.qvi" "$work/kept.qvi"
"$viewer" pack "$example" -o "$work/example.qvi" 2>"$work/again.txt"; code=$?
check "a second pack to the same name ends with 1 (saw $code) and says why: $(cat "$work/again.txt")" \
  test "$code" = 1 -a "$(grep -c 'is there already' "$work/again.txt")" = 1
check "and leaves the file as it was" cmp -s "$work/example.qvi" "$work/kept.qvi"
# Damaged forms: cut short, another mark, one byte changed.
head -c 100000 "$work/example.qvi" >"$work/cut.qvi"
{ printf 'PK\003\004'; tail -c +5 "$work/example.qvi"; } >"$work/mark.qvi"
cp "$work/example.qvi" "$work/flipped.qvi"
printf '\377' | dd of="$work/flipped.qvi" bs=1 seek=5000 conv=notrunc status=none
for bad in cut mark flipped; do
  "$viewer" --issue "$work/$bad.qvi" 2>"$work/$bad.txt"; code=$?
  check "$bad.qvi: exit 2 (saw $code), one line: $(cat "$work/$bad.txt")" \
    test "$code" = 2 -a "$(wc -l <"$work/$bad.txt")" = 1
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
