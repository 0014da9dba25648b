#!/usr/bin/env bash
# Broken issue folders and the exact message each gives, from the build step (exit 1) and
# from the capture tool's --issue (exit 2, before any frame), which read a folder through
# the same code; a FIFO or anything else that is not a file, where a file should be, named
# as what it is and refused at once.
#   embed_checks_test.sh QUORVEL_EMBED QUORVEL_CAPTURE ISSUE_DIR
set -u
embed=$1
capture=$2
assets=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-embed.XXXXXX")
trap 'rm -rf "$work"' EXIT
F="$work/issue"
failures=0

fresh() { rm -rf "$F"; cp -r "$assets" "$F"; rm -f "$F/CMakeLists.txt"; }

# A PNG of WIDTH x HEIGHT in one colour.
png() {
  python3 - "$1" "$2" "$3" <<'PY'
import struct, sys, zlib
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def chunk(kind, data): return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
raw = b''.join(b'\0' + bytes((40, 90, 160)) * w for _ in range(h))
open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
                       chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
PY
}

# expect WHAT MESSAGE...: both programs refuse the folder and print exactly these lines,
# each within $limit seconds (a program that waits is stopped then, and fails).
limit=20
expect() {
  local what=$1 want out code
  shift
  want=$(printf '%s\n' "$@")
  out=$(timeout -k 1 "$limit" "$embed" "$F" "$work/out.cpp" 2>&1); code=$?
  if [ "$code" != 1 ] || [ "$out" != "$want" ]; then
    echo "FAIL: $what: the build step ended with $code and said:"; echo "$out"; echo "wanted:"; echo "$want"
    failures=$((failures + 1)); return
  fi
  rm -f "$work"/*.png
  printf 'at 5 shot %s/shot.png\nat 6 end\n' "$work" >"$work/s.script"
  out=$(timeout -k 1 "$limit" "$capture" --issue "$F" "$work/s.script" 2>&1); code=$?
  if [ "$code" != 2 ] || [ "$out" != "$want" ] || [ -e "$work/shot.png" ]; then
    echo "FAIL: $what: --issue ended with $code and said:"; echo "$out"; echo "wanted:"; echo "$want"
    failures=$((failures + 1)); return
  fi
  echo "ok: $what: $out"
}

fresh
if "$embed" "$F" "$work/out.cpp"; then echo "ok: the issue itself is accepted"; else echo "FAIL: the issue itself"; failures=$((failures + 1)); fi

fresh; rm "$F/pages/page10.txt"
expect "a missing page" "$F/pages/page10.txt: missing: the issue needs this file"
fresh; printf 'short\n%081d\n' 0 >"$F/pages/page04.txt"
expect "a line too long" "$F/pages/page04.txt:2: line is 81 characters long; a page line holds at most 80"
fresh; seq 1 5001 >"$F/pages/page02.txt"
expect "too many lines" "$F/pages/page02.txt:5001: the page has 5001 lines; a page holds at most 5000"
fresh; printf 'Welcome\nthe {G}charts{X} are in\n' >"$F/ticker.txt"
expect "a bad colour code" \
  "$F/ticker.txt:2:14: {X} is not a colour code; the ticker knows {W} white, {R} light red, {G} light green, {B} light blue and {D} light grey"
fresh; rm "$F/splash.bmp"; png "$F/splash.png" 640 480
expect "a picture of the wrong size" "$F/splash.png: the picture is 640 x 480; it must be 800 x 600"
fresh; head -c 1000 "$assets/splash.bmp" >"$F/splash.bmp"
expect "a truncated BMP" \
  "$F/splash.bmp: truncated BMP: 800 x 600 at 24 bits needs 1440000 bytes of pixel data from byte 54, the file has 946 there"
fresh; printf '\xef\xbb\xbfCharts \xe2\x94\x82 caf\xc3\xa9\nnotes \xf0\x9f\x8e\xb5 here\n' >"$F/pages/page05.txt"
expect "an unmappable character" "$F/pages/page05.txt:2:7: U+1F3B5 has no code page 437 form"

# More of what a folder can get wrong, each with its own message.
rm -rf "$F"
expect "no folder at all" "$F: not a folder: an issue is a folder of pages, pictures and music"
fresh; printf 'a\n\tb\n' >"$F/pages/page01.txt"
expect "a tab" "$F/pages/page01.txt:2:1: tab: pages are laid out with spaces"
fresh; printf 'a\n<END>\nb\n' >"$F/pages/page07.txt"
expect "a line that is the end marker" "$F/pages/page07.txt:2: a line may not be the end marker <END>: the page would end there"
fresh; png "$F/interface.png" 800 600
expect "a picture saved twice" "$F/interface.png: both interface.bmp and interface.png are here; keep one of them"
fresh; python3 -c "
import sys; d=bytearray(open(sys.argv[1],'rb').read()); d[28]=8; open(sys.argv[1],'wb').write(d)" "$F/interface.bmp"
expect "a palette picture" "$F/interface.bmp: BMP of 8 bits a pixel; save it with 24 or 32 bits and no palette"
fresh; printf 'Extended Module: broken' >"$F/issue.xm"
expect "a truncated module" "$F/issue.xm: truncated module: an XM header is 336 bytes, the file has 23"
# A header that claims an instrument with 17 samples: the player refuses it.
fresh; python3 - "$F/issue.xm" <<'PY'
import struct, sys
h = bytearray(b'Extended Module: ' + b'broken'.ljust(20) + b'\x1a' + b'x'.ljust(20) + struct.pack('<HI', 0x104, 276))
h += struct.pack('<HHHHHHHH', 1, 0, 4, 0, 1, 1, 6, 125) + bytes(256)
h += struct.pack('<I', 263) + b'i'.ljust(22) + b'\0' + struct.pack('<HI', 17, 40) + bytes(263 - 33)
open(sys.argv[1], 'wb').write(bytes(h))
PY
expect "a module the player cannot load" \
  "$F/issue.xm: the player cannot load this module (it is damaged, or needs too much memory)"
# Every problem of a folder at once, in the order of the files.
fresh; rm "$F/font_palette.bin"; printf '%081d\n' 0 >"$F/pages/page03.txt"; printf '{Q}\n' >"$F/ticker.txt"
expect "three problems at once" \
  "$F/font_palette.bin: missing: the issue needs this file" \
  "$F/ticker.txt:1:1: {Q} is not a colour code; the ticker knows {W} white, {R} light red, {G} light green, {B} light blue and {D} light grey" \
  "$F/pages/page03.txt:1: line is 81 characters long; a page line holds at most 80"

# A FIFO in place of each of the issue's files is refused at once: nothing opens it to wait
# for a writer that never comes.
limit=1
for name in interface.bmp splash.bmp font_bitmap.bin font_palette.bin pointer.txt ticker.txt issue.xm \
  pages/page01.txt pages/page02.txt pages/page03.txt pages/page04.txt pages/page05.txt pages/page06.txt \
  pages/page07.txt pages/page08.txt pages/page09.txt pages/page10.txt; do
  fresh; rm "$F/$name"; mkfifo "$F/$name"
  expect "a FIFO as $name" "$F/$name: is a FIFO (named pipe), not a file"
done
fresh; rm "$F/splash.bmp"; mkfifo "$F/splash.png"
expect "a FIFO as splash.png" "$F/splash.png: is a FIFO (named pipe), not a file"
limit=20

# Whatever is not a file, where the issue wants one, is named as what it is.
fresh; rm "$F/pages/page02.txt"; mkdir "$F/pages/page02.txt"
expect "a folder" "$F/pages/page02.txt: is a folder, not a file"
fresh; rm "$F/ticker.txt"; python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$F/ticker.txt"
expect "a socket" "$F/ticker.txt: is a socket, not a file"
fresh; rm "$F/issue.xm"; ln -s /dev/zero "$F/issue.xm"
expect "a device" "$F/issue.xm: is a device, not a file"
fresh; rm "$F/pointer.txt"; ln -s pointer.txt "$F/pointer.txt"
expect "a symbolic link to itself" "$F/pointer.txt: is a symbolic link loop, not a file"
fresh; rm "$F/pages/page04.txt"; ln -s page04b.txt "$F/pages/page04.txt"; ln -s page04.txt "$F/pages/page04b.txt"
expect "two symbolic links to each other" "$F/pages/page04.txt: is a symbolic link loop, not a file"
fresh; rm "$F/pages/page05.txt"; ln -s gone.txt "$F/pages/page05.txt"
expect "a symbolic link to nothing" "$F/pages/page05.txt: is a symbolic link whose target is missing"
fresh; rm -r "$F/pages"; printf 'notes\n' >"$F/pages"
mapfile -t want < <(for i in 01 02 03 04 05 06 07 08 09 10; do echo "$F/pages/page$i.txt: cannot be read: pages is not a folder"; done)
expect "a file where the pages' folder should be" "${want[@]}"
fresh; rm "$F/interface.bmp"; ln -s "$(realpath "$assets")/interface.bmp" "$F/interface.bmp"
if "$embed" "$F" "$work/out.cpp"; then echo "ok: a symbolic link to a file is read"; else echo "FAIL: a symbolic link to a file"; failures=$((failures + 1)); fi
# Root reads any file whatever its permissions: only another user sees the refusal.
if [ "$(id -u)" != 0 ]; then
  fresh; chmod 000 "$F/pages/page06.txt"
  expect "an unreadable file" "$F/pages/page06.txt: cannot be read: Permission denied"
  chmod 644 "$F/pages/page06.txt"
else
  echo "skipped: an unreadable file (running as root, who may read it)"
fi

[ "$failures" = 0 ] && echo "all checks passed"
exit $((failures > 0))
