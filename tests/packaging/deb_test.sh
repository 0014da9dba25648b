#!/usr/bin/env bash
# The release packages as a distribution would take them: CPack makes the .deb and the
# .tar.gz from a build; the .deb installs with dpkg, its programs run, its manual pages and
# desktop entry are in place, lintian finds no error, and removing it leaves nothing behind.
# Needs root (dpkg installs into the system).
#   deb_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 src=$2
failures=0
check() { if "${@:2}"; then echo "ok: $1"; else echo "FAIL: $1"; failures=$((failures + 1)); fi; }

version=$(sed -n 's/^project(quorvel VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
rm -f "$build"/quorvel_*.deb "$build"/quorvel-*.tar.gz
(cd "$build" && cpack -G "DEB;TGZ" >cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
deb=$(ls "$build"/quorvel_"$version"_*.deb 2>/dev/null | head -n1)
tgz=$(ls "$build"/quorvel-"$version"-*.tar.gz 2>/dev/null | head -n1)
check "the .deb of version $version is made" test -f "$deb"
check "the .tar.gz is made" test -f "$tgz"
[ -f "$deb" ] || exit 1

check "the .tar.gz holds the stripped viewer" sh -c "tar -xOzf '$tgz' --wildcards '*/bin/quorvel' | file - | grep -q stripped && ! tar -xOzf '$tgz' --wildcards '*/bin/quorvel' | file - | grep -q 'not stripped'"
lint=$(lintian "$deb" 2>&1 | grep -E '^E: ' || true)
check "lintian reports no errors${lint:+: $lint}" test -z "$lint"

dpkg -r quorvel >/dev/null 2>&1 || true
before=$(mktemp) after=$(mktemp)
trap 'rm -f "$before" "$after"' EXIT
find /usr -xdev 2>/dev/null | sort >"$before"
check "dpkg installs it" dpkg -i "$deb" >/dev/null
check "quorvel --version says $version" sh -c "quorvel --version | grep -q '$version'"
check "quorvel-xm --version says $version" sh -c "quorvel-xm --version | grep -q '$version'"
check "quorvel-xm info reads a module" sh -c "quorvel-xm info '$src/content/issue/issue.xm' >/dev/null"
for f in /usr/share/man/man6/quorvel.6.gz /usr/share/man/man1/quorvel-xm.1.gz /usr/share/man/man1/quorvel-capture.1.gz \
         /usr/share/applications/quorvel.desktop /usr/share/doc/quorvel/copyright /usr/share/doc/quorvel/changelog.gz; do
  check "$f is in place" test -s "$f"
done
check "the manual page reads" sh -c "man -l /usr/share/man/man1/quorvel-xm.1.gz 2>/dev/null | grep -q quorvel-xm || zcat /usr/share/man/man1/quorvel-xm.1.gz | grep -q '^.TH'"
if command -v desktop-file-validate >/dev/null; then
  said=$(desktop-file-validate /usr/share/applications/quorvel.desktop 2>&1)
  check "the desktop entry validates${said:+: $said}" test -z "$said"
fi
check "dpkg removes it" dpkg --purge quorvel >/dev/null
find /usr -xdev 2>/dev/null | sort >"$after"
left=$(comm -13 "$before" "$after")
check "nothing is left behind${left:+: $left}" test -z "$left"
[ "$failures" = 0 ] && echo "all package checks passed"
exit $((failures > 0))
