#!/usr/bin/env bash
# cmake --install puts the programs, the desktop entry, its icon, the issue file's MIME type,
# the manual pages, the docs and the player library (shared, static, header, pkg-config
# file) under the prefix; the desktop knows an issue file by its name and by its mark, and
# opens it with the viewer; the README's example program builds against the installed
# library through pkg-config, both ways.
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
for f in bin/quorvel bin/quorvel-xm share/applications/quorvel.desktop share/mime/packages/quorvel.xml \
         share/man/man6/quorvel.6.gz share/man/man1/quorvel-xm.1.gz share/man/man1/quorvel-capture.1.gz bin/quorvel-capture \
         share/doc/quorvel/issue-format.md share/doc/quorvel/playback-modes.md share/doc/quorvel/capture-script.md; do
  if [ -e "$work/p/$f" ]; then echo "ok: $f"; else echo "FAIL: $f is missing"; failures=$((failures + 1)); fi
done
[ -x "$work/p/bin/quorvel" ] || { echo "FAIL: quorvel is not executable"; failures=$((failures + 1)); }
grep -q '^Exec=quorvel %f$' "$work/p/share/applications/quorvel.desktop" || { echo "FAIL: desktop entry"; failures=$((failures + 1)); }
grep -q 'issue 12\|December 2026' "$work/p/share/applications/quorvel.desktop" &&
  { echo "FAIL: the desktop entry speaks of one issue"; failures=$((failures + 1)); }
# The desktop's view of an issue file, with the installed files as its only data: gio (what
# xdg-mime asks on GNOME) reads the shared MIME database the installed XML makes.
if command -v xdg-mime >/dev/null && command -v update-mime-database >/dev/null && command -v gio >/dev/null &&
   command -v update-desktop-database >/dev/null; then
  mkdir -p "$work/x/config" && cp -r "$work/p/share" "$work/x/data"
  update-mime-database "$work/x/data/mime" >/dev/null 2>&1
  update-desktop-database "$work/x/data/applications" >/dev/null 2>&1
  "$work/p/bin/quorvel" pack "$(dirname "$0")/../../content/example" -o "$work/example.qvi" >/dev/null
  cp "$work/example.qvi" "$work/renamed.bin"
  for f in example.qvi renamed.bin; do
    type=$(XDG_DATA_HOME="$work/x/data" XDG_DATA_DIRS="$work/x/data" XDG_CONFIG_HOME="$work/x/config" \
           XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$work/$f" 2>/dev/null)
    if [ "$type" = application/x-quorvel-issue ]; then echo "ok: $f is $type"; else echo "FAIL: $f is '$type'"; failures=$((failures + 1)); fi
  done
  app=$(XDG_DATA_HOME="$work/x/data" XDG_DATA_DIRS="$work/x/data" XDG_CONFIG_HOME="$work/x/config" \
        xdg-mime query default application/x-quorvel-issue 2>/dev/null)
  if [ "$app" = quorvel.desktop ]; then echo "ok: it opens with $app"; else echo "FAIL: it opens with '$app'"; failures=$((failures + 1)); fi
fi
# A program of its own for an issue, made by the installed viewer with no compiler anywhere
# on the PATH; it carries the example.
PATH=/nonexistent "$work/p/bin/quorvel" pack "$(dirname "$0")/../../content/example" --program -o "$work/viewer" >/dev/null
printf 'at 0 move 400 300\nat 90 click 12\nat 160 press F3\nat 180 shot %s\nat 181 end\n' "$work/a.png" >"$work/a.script"
sed "s|a.png|b.png|" "$work/a.script" >"$work/b.script"
"$work/p/bin/quorvel-capture" --issue "$(dirname "$0")/../../content/example" "$work/a.script" >/dev/null 2>&1
"$work/p/bin/quorvel-capture" --issue "$work/viewer" "$work/b.script" >/dev/null 2>&1
if [ -x "$work/viewer" ] && "$work/viewer" --version >/dev/null && cmp -s "$work/a.png" "$work/b.png"; then
  echo "ok: the installed quorvel made a program of its own for the example, with no compiler on the PATH"
else
  echo "FAIL: the program made by the installed quorvel"; failures=$((failures + 1))
fi
# The web page of an issue, from the page installed with the viewer when the browser build
# was there to install; else pack --web names where it looked.
page="$work/p/share/quorvel/web/index.html"
PATH=/nonexistent "$work/p/bin/quorvel" pack "$(dirname "$0")/../../content/example" --web -o "$work/site" \
  >/dev/null 2>"$work/web.txt"; code=$?
if [ -f "$page" ]; then
  if [ "$code" = 0 ] && grep -q '<title>Chart Beat, issue 1' "$work/site/index.html" &&
     [ "$(stat -c %s "$work/site/index.html")" -gt "$(stat -c %s "$page")" ]; then
    echo "ok: the installed quorvel writes the example's web page from share/quorvel/web/index.html"
  else
    echo "FAIL: pack --web with the installed page ended with $code: $(cat "$work/web.txt")"; failures=$((failures + 1))
  fi
elif [ "$code" = 1 ] && grep -q "looked for $page" "$work/web.txt"; then
  echo "ok: without the browser build, pack --web names where it looked for the page"
else
  echo "FAIL: pack --web without the page ended with $code: $(cat "$work/web.txt")"; failures=$((failures + 1))
fi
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
