#!/usr/bin/env bash
# Another issue built from a folder of its own: the program is rebuilt around it and its
# pages, ticker and pictures come up.
#   second_issue_test.sh SOURCE_DIR
set -u
src=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-issue.XXXXXX")
trap 'rm -rf "$work"' EXIT
issue="$work/issue"
mkdir -p "$issue"
cp -r "$src/tests/content/second_issue/." "$issue/"
cp "$src/content/issue/font_bitmap.bin" "$src/content/issue/font_palette.bin" "$src/content/issue/pointer.txt" "$src/content/issue/issue.xm" "$issue/"
# Two plain pictures: a green interface with a black text window, a purple cover.
python3 - "$issue" <<'PY'
import struct, sys
def bmp(path, color, window):
    head = b'BM' + struct.pack('<IHHI', 1440054, 0, 0, 54) + struct.pack('<IiiHHIIiiII', 40, 800, 600, 1, 24, 0, 1440000, 2835, 2835, 0, 0)
    rows = []
    for stored in range(600):
        y = 599 - stored
        row = bytearray()
        for x in range(800):
            inside = window and 42 <= x <= 761 and 197 <= y <= 579
            row += bytes(3) if inside else bytes((color[2], color[1], color[0]))
        rows.append(bytes(row))
    open(path, 'wb').write(head + b''.join(rows))
bmp(sys.argv[1] + '/interface.bmp', (0x20, 0x90, 0x40), True)
bmp(sys.argv[1] + '/splash.bmp', (0x60, 0x20, 0x80), False)
PY
cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_ASSETS_DIR="$issue" >"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log"; exit 1; }
ninja -C "$work/build" quorvel-capture >"$work/ninja.log" 2>&1 || { tail -30 "$work/ninja.log"; exit 1; }
cat >"$work/tour.script" <<S
at 0 move 790 590
at 200 shot $work/splash.png
at 220 click 2
at 230 shot $work/page1.png
at 240 press F10
at 250 shot $work/page10.png
at 260 end
S
"$work/build/bin/quorvel-capture" "$work/tour.script" || { echo "FAIL: the capture ended with $?"; exit 1; }
. "$src/tests/support/check.sh"
px() { convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1; }
lit() { convert "$1" -crop "$2" +repage -colorspace Gray -threshold 1% -format '%[fx:int(w*h*mean)]' info:; }
check "the cover is the new issue's ($(px "$work/splash.png" 10 300))" test "$(px "$work/splash.png" 10 300)" = "#602080"
check "the interface is the new issue's ($(px "$work/page1.png" 10 300))" test "$(px "$work/page1.png" 10 300)" = "#209040"
# Page 1 has 9 lines, page 10 has 36: the text window shows text down to about its
# ninth line on page 1 and to its bottom on page 10.
check "page 1's few lines come up" test "$(lit "$work/page1.png" 720x100+42+186)" -gt 500
check "and nothing below them" test "$(lit "$work/page1.png" 720x200+42+330)" = 0
check "page 10 fills the window" test "$(lit "$work/page10.png" 720x120+42+450)" -gt 500
[ "$failures" = 0 ] && echo "all checks passed"
exit $((failures > 0))
