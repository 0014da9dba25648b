#!/usr/bin/env bash
# cmake --install puts the two programs, the desktop entry, its icon and the manual pages
# under the prefix.
#   install_test.sh BUILD_DIR
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake --install "$1" --prefix "$work/p" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
failures=0
for f in bin/quorvel bin/quorvel-xm share/applications/quorvel.desktop share/icons/hicolor/64x64/apps/quorvel.png \
         share/man/man6/quorvel.6.gz share/man/man1/quorvel-xm.1.gz share/man/man1/quorvel-capture.1.gz bin/quorvel-capture; do
  if [ -e "$work/p/$f" ]; then echo "ok: $f"; else echo "FAIL: $f is missing"; failures=$((failures + 1)); fi
done
[ -x "$work/p/bin/quorvel" ] || { echo "FAIL: quorvel is not executable"; failures=$((failures + 1)); }
grep -q '^Exec=quorvel$' "$work/p/share/applications/quorvel.desktop" || { echo "FAIL: desktop entry"; failures=$((failures + 1)); }
"$work/p/bin/quorvel-xm" info "$(dirname "$0")/../../content/issue/issue.xm" >/dev/null || { echo "FAIL: the installed quorvel-xm"; failures=$((failures + 1)); }
exit $((failures > 0))
