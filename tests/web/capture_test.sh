#!/usr/bin/env bash
# The capture tool built for node draws and records exactly what the native one does: for
# each script, every file the two write (PNG frames, WAV sound) is the same byte for byte.
# Bad command lines end the same way too.
#   capture_test.sh SOURCE_DIR NATIVE_CAPTURE WEB_CAPTURE_JS
set -euo pipefail
src=$(realpath "$1") native=$(realpath "$2") web=$(realpath "$3")
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

for script in "$src/apps/quorvel-capture/tour.script" "$src"/tests/golden/*.script; do
  name=$(basename "$script" .script)
  mkdir -p "$work/$name/native" "$work/$name/web"
  (cd "$work/$name/native" && "$native" "$script" >/dev/null)
  (cd "$work/$name/web" && node "$web" "$script" >/dev/null)
  files=0
  for f in "$work/$name/native"/*; do
    files=$((files + 1))
    if ! cmp -s "$f" "$work/$name/web/$(basename "$f")"; then
      echo "FAIL $name: $(basename "$f") differs"
      failed=1
    fi
  done
  made=$(find "$work/$name/web" -type f | wc -l)
  if [ "$made" != "$files" ]; then
    echo "FAIL $name: node wrote $made files, native $files"
    failed=1
  fi
  [ "$files" -gt 0 ] || { echo "FAIL $name: nothing written"; failed=1; }
  echo "$name: $files files compared"
done

# An issue folder (--issue) with its pictures as PNG in every colour type, depth and
# interlacing: the node tool gives the native tool's pixels. A truncated or damaged PNG
# fails in both, with the folder's exit code.
example="$src/content/example"
if [ -d "$example" ] && command -v convert >/dev/null; then
  pics="$work/pictures"
  mkdir -p "$pics"
  printf 'at 0 move 400 400\nat 200 shot cover.png\nat 240 click 2\nat 300 shot inside.png\nat 310 end\n' > "$pics/shots.script"
  i="$example/interface.png" s="$example/splash.png"
  convert "$i" PNG8:"$pics/palette8.png"
  convert "$i" -colors 12 PNG8:"$pics/palette4.png"
  convert "$s" -interlace PNG "$pics/interlaced.png"
  convert "$s" -alpha set -channel A -evaluate set 50% PNG32:"$pics/rgba8.png"
  convert "$i" -depth 16 -interlace PNG PNG64:"$pics/rgba16-interlaced.png"
  convert -size 800x600 xc: +noise Random -depth 16 PNG48:"$pics/rgb16-noise.png"
  convert -size 800x600 xc: +noise Random -depth 16 -colorspace Gray -define png:color-type=0 "$pics/gray16.png"
  convert "$s" -colorspace Gray -alpha set -depth 16 -define png:color-type=4 "$pics/grayalpha16.png"
  convert "$i" -colorspace Gray -define png:color-type=0 -define png:bit-depth=4 "$pics/gray4.png"
  convert "$s" -colorspace Gray -threshold 50% -define png:bit-depth=1 -define png:color-type=0 "$pics/gray1.png"
  head -c $(($(stat -c %s "$i") / 2)) "$i" > "$pics/truncated.png"
  cp "$i" "$pics/damaged.png"
  printf '\377\377\377\377' | dd of="$pics/damaged.png" bs=1 seek=200 conv=notrunc 2>/dev/null
  for picture in "$pics"/*.png; do
    name=$(basename "$picture" .png)
    folder="$pics/$name-folder"
    cp -r "$example" "$folder"
    cp "$picture" "$folder/interface.png"
    cp "$picture" "$folder/splash.png"
    mkdir -p "$pics/$name-native" "$pics/$name-web"
    set +e
    (cd "$pics/$name-native" && "$native" --issue "$folder" "$pics/shots.script" >/dev/null 2>&1); want=$?
    (cd "$pics/$name-web" && node "$web" --issue "$folder" "$pics/shots.script" >/dev/null 2>&1); got=$?
    set -e
    if [ "$want" != "$got" ]; then
      echo "FAIL PNG $name: native ends with $want, node with $got"
      failed=1
      continue
    fi
    for f in "$pics/$name-native"/*; do
      [ -e "$f" ] || continue
      cmp -s "$f" "$pics/$name-web/$(basename "$f")" || { echo "FAIL PNG $name: $(basename "$f") differs"; failed=1; }
    done
  done
  echo "PNG pictures: $(ls "$pics"/*.png | wc -l) kinds compared"
fi

# A FIFO in place of each of the issue's files, or anything else that is not a file: refused
# within a second with the native tool's exit code and message (node's file layer would
# wait for a FIFO's writer if it were opened).
issue_files="interface.bmp splash.bmp font_bitmap.bin font_palette.bin pointer.txt ticker.txt issue.xm
  pages/page01.txt pages/page02.txt pages/page03.txt pages/page04.txt pages/page05.txt pages/page06.txt
  pages/page07.txt pages/page08.txt pages/page09.txt pages/page10.txt"
folder="$work/odd-folder"
printf 'at 5 shot shot.png\nat 6 end\n' >"$work/odd.script"
odd=0
for kind in fifo folder device loop; do
  for name in $issue_files; do
    rm -rf "$folder"; cp -r "$src/content/issue" "$folder"; rm -rf "${folder:?}/$name"
    case $kind in
      fifo) mkfifo "$folder/$name" ;;
      folder) mkdir "$folder/$name" ;;
      device) ln -s /dev/zero "$folder/$name" ;;
      loop) ln -s "$(basename "$name")" "$folder/$name" ;;
    esac
    set +e
    want_out=$(cd "$work" && timeout -k 1 1 "$native" --issue "$folder" "$work/odd.script" 2>&1); want=$?
    got_out=$(cd "$work" && timeout -k 1 1 node "$web" --issue "$folder" "$work/odd.script" 2>&1); got=$?
    set -e
    if [ "$want" != 2 ] || [ "$got" != 2 ] || [ "$want_out" != "$got_out" ]; then
      echo "FAIL $kind as $name: native $want '$want_out', node $got '$got_out'"
      failed=1
    fi
    odd=$((odd + 1))
  done
done
rm -rf "$folder"
echo "not a file: $odd folders refused alike"
# Damaged PNG pictures and a zlib bomb, made from the example's interface picture: the
# node tool takes or refuses each as the native one does, with the same message.
if [ -d "$example" ] && command -v python3 >/dev/null; then
  mutants="$work/mutants"
  mkdir -p "$mutants"
  printf 'at 0 move 400 400\nat 200 shot cover.png\nat 240 click 2\nat 300 shot inside.png\nat 310 end\n' > "$mutants/shots.script"
  python3 - "$example/interface.png" "$mutants" <<'PY'
import struct, sys, zlib
good = open(sys.argv[1], 'rb').read()
out = sys.argv[2]

def chunks(f):
    at, found = 8, []
    while at + 12 <= len(f):
        length = struct.unpack('>I', f[at:at + 4])[0]
        found.append((at, length, f[at + 4:at + 8]))
        at += 12 + length
    return found

def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))

def with_idat(f, stream):  # the picture's IDAT chunks replaced by one of this stream
    parts = chunks(f)
    first = next(at for at, _, kind in parts if kind == b'IDAT')
    end = max(at + 12 + length for at, length, kind in parts if kind == b'IDAT')
    return f[:first] + chunk(b'IDAT', stream) + f[end:]

data = b''.join(good[at + 8:at + 8 + length] for at, length, kind in chunks(good) if kind == b'IDAT')
bad_adler = data[:-4] + bytes([data[-4] ^ 1]) + data[-3:]
idat = next(c for c in chunks(good) if c[2] == b'IDAT')
flipped = bytearray(good); flipped[idat[0] + 100] ^= 0x10
longer = bytearray(good); longer[idat[0]:idat[0] + 4] = struct.pack('>I', idat[1] + 1)
iend = next(c for c in chunks(good) if c[2] == b'IEND')[0]
ancillary = good[:iend] + struct.pack('>I', 4) + b'tEXt' + b'a\0bc' + b'\0\0\0\0' + good[iend:]

# 1 GiB of zeros in about 1 MiB: one block of dynamic codes whose length 258 at distance 1
# takes 2 bits, all of them 0.
bits = []
def put(value, n):
    bits.extend((value >> i) & 1 for i in range(n))
def code(value, n):
    bits.extend((value >> i) & 1 for i in reversed(range(n)))
put(1, 1); put(2, 2); put(29, 5); put(0, 5); put(14, 4)
for length in (0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2):
    put(length, 3)
code(3, 2); code(0, 1); put(127, 7); code(0, 1); put(106, 7); code(3, 2); code(0, 1); put(17, 7)
code(2, 2); code(2, 2); code(2, 2)
matches = (1 << 30) // 258
total = len(bits) + 2 * matches + 2
packed = bytearray((total + 7) // 8)
for i, bit in enumerate(bits):
    packed[i // 8] |= bit << (i % 8)
for i in (total - 2, total - 1):
    packed[i // 8] |= 1 << (i % 8)
bomb = b'\x78\xda' + bytes(packed) + b'\0\0\0\0'

for name, f in {'bad-adler': with_idat(good, bad_adler), 'bad-crc': bytes(flipped), 'longer-idat': bytes(longer),
                'after-stream': with_idat(good, data + b'\0\0'), 'ancillary-text': ancillary,
                'bomb': with_idat(good, bomb)}.items():
    open(out + '/' + name + '.png', 'wb').write(f)
PY
  for picture in "$mutants"/*.png; do
    name=$(basename "$picture" .png)
    folder="$mutants/$name-folder"
    cp -r "$example" "$folder"
    cp "$picture" "$folder/interface.png"
    mkdir -p "$mutants/$name-native" "$mutants/$name-web"
    set +e
    want_out=$(cd "$mutants/$name-native" && "$native" --issue "$folder" "$mutants/shots.script" 2>&1 >/dev/null); want=$?
    got_out=$(cd "$mutants/$name-web" && node "$web" --issue "$folder" "$mutants/shots.script" 2>&1 >/dev/null); got=$?
    set -e
    if [ "$want" != "$got" ] || [ "$want_out" != "$got_out" ]; then
      echo "FAIL PNG $name: native $want '$want_out', node $got '$got_out'"
      failed=1
    fi
    for f in "$mutants/$name-native"/*; do
      [ -e "$f" ] || continue
      cmp -s "$f" "$mutants/$name-web/$(basename "$f")" || { echo "FAIL PNG $name: $(basename "$f") differs"; failed=1; }
    done
    echo "PNG $name: $(if [ "$want" = 0 ]; then echo read; else echo "$want_out" | head -1; fi)"
  done
fi

# A name longer than the system allows (255 bytes a part), for a shot and for the script:
# refused as the native tool refuses it, and no file of its first 255 characters is read
# or written in its place.
long=$(printf 'a%.0s' $(seq 5000))
first=$(printf 'c%.0s' $(seq 255))
mkdir -p "$work/long-native" "$work/long-web"
printf 'at 10 shot %s.png\nat 20 end\n' "$long" > "$work/long.script"
printf 'at 10 end\n' > "$work/long-web/$first"
cp "$work/long-web/$first" "$work/long-native/$first"
for args in "$work/long.script" "${first}dd.script"; do
  set +e
  want_out=$(cd "$work/long-native" && "$native" "$args" 2>&1); want=$?
  got_out=$(cd "$work/long-web" && node "$web" "$args" 2>&1); got=$?
  set -e
  if [ "$want" != "$got" ] || [ "$want_out" != "$got_out" ] || [ "$want" = 0 ]; then
    echo "FAIL too long a name (${args:0:40}...): native $want '${want_out:0:80}...', node $got '${got_out:0:80}...'"
    failed=1
  fi
done
if [ "$(ls "$work/long-web")" != "$first" ]; then
  echo "FAIL too long a name: node wrote $(ls "$work/long-web" | grep -vx "$first" | head -c 40)..."
  failed=1
fi

# No script, a missing one, a malformed one (every problem told), an empty issue folder, a
# click on the close box, shots that cannot be written: the exit code and the messages are
# the native tool's.
printf 'at x shot a.png\nfps 0\nat 5 click 2\nat 9 end\nat 12 shot late.png\n' > "$work/bad.script"
printf 'at 0 move 5 5\nat 240 click 2\nat 300 shot after.png\nat 400 end\n' > "$work/close.script"
printf 'at 0 move 400 400\nat 2 shot no/such/folder.png\nat 3 shot .\nat 4 end\n' > "$work/write.script"
for args in "" "$work/missing.script" "$work/bad.script" "--issue= $work/bad.script" "$work/close.script" "$work/write.script"; do
  set +e
  # shellcheck disable=SC2086
  want_out=$(cd "$work" && "$native" $args 2>&1); want=$?
  # shellcheck disable=SC2086
  got_out=$(cd "$work" && node "$web" $args 2>&1); got=$?
  set -e
  if [ "$want" != "$got" ] || [ "$want_out" != "$got_out" ]; then
    echo "FAIL arguments '$args': native $want '$want_out', node $got '$got_out'"
    failed=1
  fi
done

[ "$failed" = 0 ] && echo "node capture: frames and sound identical to the native tool's"
exit "$failed"
