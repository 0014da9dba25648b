#!/usr/bin/env bash
# cmake --install puts the programs, the desktop entry, its icon, the manual pages and the
# player library (shared, static, header, pkg-config file) under the prefix; the README's
# example program builds against the installed library through pkg-config, both ways.
#   install_test.sh BUILD_DIR
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake --install "$1" --prefix "$work/p" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
failures=0
for size in 16 32 48 64 128 256; do
  icon="$work/p/share/icons/hicolor/${size}x${size}/apps/quorvel.png"
  if [ "$(identify -format '%wx%h %[channels]' "$icon" 2>/dev/null)" = "${size}x${size} srgba" ]; then
    echo "ok: the ${size} px icon, with transparency"
  else
    echo "FAIL: the ${size} px icon ($(identify -format '%wx%h %[channels]' "$icon" 2>&1))"; failures=$((failures + 1))
  fi
done
if command -v desktop-file-validate >/dev/null; then
  said=$(desktop-file-validate "$work/p/share/applications/quorvel.desktop" 2>&1)
  if [ -z "$said" ]; then echo "ok: the desktop entry validates"; else echo "FAIL: desktop-file-validate: $said"; failures=$((failures + 1)); fi
fi
for f in bin/quorvel bin/quorvel-xm share/applications/quorvel.desktop \
         share/man/man6/quorvel.6.gz share/man/man1/quorvel-xm.1.gz share/man/man1/quorvel-capture.1.gz bin/quorvel-capture; do
  if [ -e "$work/p/$f" ]; then echo "ok: $f"; else echo "FAIL: $f is missing"; failures=$((failures + 1)); fi
done
[ -x "$work/p/bin/quorvel" ] || { echo "FAIL: quorvel is not executable"; failures=$((failures + 1)); }
grep -q '^Exec=quorvel$' "$work/p/share/applications/quorvel.desktop" || { echo "FAIL: desktop entry"; failures=$((failures + 1)); }
"$work/p/bin/quorvel-xm" info "$(dirname "$0")/../../content/issue/issue.xm" >/dev/null || { echo "FAIL: the installed quorvel-xm"; failures=$((failures + 1)); }
lib=$(cd "$work/p" && ls -d lib*/libquorvel-xm.so 2>/dev/null | head -1)
libdir=$(dirname "${lib:-lib/x}")
for f in "$libdir/libquorvel-xm.so" "$libdir/libquorvel-xm.a" "$libdir/pkgconfig/quorvel-xm.pc" include/quorvel_xm.h; do
  if [ -e "$work/p/$f" ]; then echo "ok: $f"; else echo "FAIL: $f is missing"; failures=$((failures + 1)); fi
done
example="$(dirname "$0")/../../library/example.c"
module="$(dirname "$0")/../../content/issue/issue.xm"
export PKG_CONFIG_PATH="$work/p/$libdir/pkgconfig"
if cc -Wall -Werror -o "$work/shared" "$example" $(pkg-config --cflags --libs quorvel-xm) &&
   LD_LIBRARY_PATH="$work/p/$libdir" "$work/shared" "$module" 2>/dev/null | head -c 4096 | wc -c | grep -q '^4096$'; then
  echo "ok: the example against the shared library"
else
  echo "FAIL: the example against the shared library"; failures=$((failures + 1))
fi
if cc -Wall -Werror -o "$work/static" "$example" $(pkg-config --cflags quorvel-xm) "$work/p/$libdir/libquorvel-xm.a" \
      $(pkg-config --static --libs-only-l quorvel-xm | sed 's/-lquorvel-xm//') &&
   "$work/static" "$module" 2>/dev/null | head -c 4096 | wc -c | grep -q '^4096$'; then
  echo "ok: the example against the static library"
else
  echo "FAIL: the example against the static library"; failures=$((failures + 1))
fi
exit $((failures > 0))
