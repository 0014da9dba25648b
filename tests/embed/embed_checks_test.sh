#!/usr/bin/env bash
# The build's embedding step checks each file of an issue in the form the viewer reads it
# and stops with the file and the line at fault.
#   embed_checks_test.sh QUORVEL_EMBED ASSETS_DIR
set -u
embed=$1
assets=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-embed.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

fresh() { rm -rf "$work/issue"; cp -r "$assets" "$work/issue"; rm -f "$work/issue/CMakeLists.txt"; }

# expect_error WHAT PATTERN: the embed step fails and says PATTERN.
expect_error() {
  local what=$1 pattern=$2 out
  if out=$("$embed" "$work/issue" "$work/out.cpp" 2>&1); then
    echo "FAIL: $what: accepted"; failures=$((failures + 1))
  elif ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAIL: $what: said \"$out\", wanted /$pattern/"; failures=$((failures + 1))
  else
    echo "ok: $what: $out"
  fi
}

fresh
if "$embed" "$work/issue" "$work/out.cpp"; then echo "ok: the issue itself is accepted"; else echo "FAIL: the issue itself"; failures=$((failures + 1)); fi

fresh; printf 'short\n%081d\n' 0 >"$work/issue/pages/page04.txt"
expect_error "a line over 80 characters" 'pages/page04.txt:2: .*80 characters'
fresh; seq 1 5001 >"$work/issue/pages/page02.txt"
expect_error "a page of 5001 lines" 'pages/page02.txt:5001: .*5000 lines'
fresh; printf 'a\n\tb\n' >"$work/issue/pages/page01.txt"
expect_error "a tab" 'pages/page01.txt:2: .*tab'
fresh; printf 'a\n<END>\nb\n' >"$work/issue/pages/page07.txt"
expect_error "a line that is the end marker" 'pages/page07.txt:2: .*end marker'
fresh; rm "$work/issue/pages/page10.txt"
expect_error "a missing page" 'pages/page10.txt: .*missing'
fresh; head -c 1000 "$assets/splash.bmp" >"$work/issue/splash.bmp"
expect_error "a truncated picture" 'splash.bmp: .*800 x 600 24-bit'
fresh; python3 -c "
import sys; d=bytearray(open(sys.argv[1],'rb').read()); d[28]=32; open(sys.argv[1],'wb').write(d)" "$work/issue/interface.bmp"
expect_error "a 32-bit picture" 'interface.bmp: .*24-bit'
fresh; sed -i '3s/$/ and {X}more/' "$work/issue/ticker.txt"
expect_error "an unknown ticker code" 'ticker.txt:3: .*brace code'
fresh; head -n 8 "$assets/ticker.txt" >"$work/issue/ticker.txt"
expect_error "a ticker of eight pieces" 'ticker.txt: .*nine pieces'
fresh; printf 'Extended Module: broken' >"$work/issue/issue.xm"
expect_error "a file that is not a module" 'issue.xm: .*not an XM module'
# A header that claims an instrument with 17 samples: the player refuses it.
fresh; python3 - "$work/issue/issue.xm" <<'PY'
import struct, sys
h = bytearray(b'Extended Module: ' + b'broken'.ljust(20) + b'\x1a' + b'x'.ljust(20) + struct.pack('<HI', 0x104, 276))
h += struct.pack('<HHHHHHHH', 1, 0, 4, 0, 1, 1, 6, 125) + bytes(256)
h += struct.pack('<I', 263) + b'i'.ljust(22) + b'\0' + struct.pack('<HI', 17, 40) + bytes(263 - 33)
open(sys.argv[1], 'wb').write(bytes(h))
PY
expect_error "a module the player cannot load" 'issue.xm: .*cannot load'

[ "$failures" = 0 ] && echo "all checks passed"
exit $((failures > 0))
