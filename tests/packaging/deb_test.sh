#!/usr/bin/env bash
# The release packages as a distribution would take them: CPack makes the three .deb
# packages (quorvel, libquorvel-xm1, libquorvel-xm-dev) and the .tar.gz (bin/, share/, lib/,
# include/ in a folder of its own) from a build; lintian finds no error nor warning; they
# install with dpkg, the programs run, the manual pages, the desktop entry and the issue
# file's MIME type are in place, the viewer packs an issue without a compiler (also as a
# web page, from the browser build's page the package carries: build it first),
# a program builds against the installed library, and removing them
# leaves nothing behind. Needs root (dpkg installs into the system).
#   deb_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 src=$2
. "$(dirname "$0")/../support/check.sh"

version=$(sed -n 's/^project(quorvel VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
rm -f "$build"/*.deb "$build"/quorvel-*.tar.gz
(cd "$build" && cpack -G "DEB;TGZ" >cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
packages=(quorvel libquorvel-xm1 libquorvel-xm-dev)
debs=()
for p in "${packages[@]}"; do
  deb=$(ls "$build"/"$p"_"$version"_*.deb 2>/dev/null | head -n1)
  check "$p $version is made" test -f "$deb"
  [ -f "$deb" ] && debs+=("$deb")
done
tgz=$(ls "$build"/quorvel-"$version"-*.tar.gz 2>/dev/null | head -n1)
check "the .tar.gz is made" test -f "$tgz"
[ "${#debs[@]}" = 3 ] || exit 1

check "the .tar.gz holds the stripped viewer" sh -c "tar -xOzf '$tgz' --wildcards '*/bin/quorvel' | file - | grep -q stripped && ! tar -xOzf '$tgz' --wildcards '*/bin/quorvel' | file - | grep -q 'not stripped'"
lint=$(lintian "${debs[@]}" 2>&1 | grep -E '^[EW]: ' || true)
check "lintian reports no errors and no warnings${lint:+: $lint}" test -z "$lint"
top=quorvel-$version-linux-x86_64
listing=$(tar -tzf "$tgz")
for f in bin/quorvel bin/quorvel-xm bin/quorvel-capture share/man/man6/quorvel.6.gz share/applications/quorvel.desktop \
         share/quorvel/web/index.html \
         include/quorvel_xm.h lib/pkgconfig/quorvel-xm.pc; do
  check "the .tar.gz holds $top/$f" sh -c "echo '$listing' | grep -qx '$top/$f'"
done
check "and nothing under usr/" sh -c "! echo '$listing' | grep -q '^$top/usr/'"

dpkg --purge "${packages[@]}" >/dev/null 2>&1 || true
before=$(mktemp) after=$(mktemp)
trap 'rm -f "$before" "$after"' EXIT
find /usr -xdev 2>/dev/null | sort >"$before"
check "dpkg installs them" dpkg -i "${debs[@]}" >/dev/null
check "quorvel --version says $version" sh -c "quorvel --version | grep -q '$version'"
check "quorvel-xm --version says $version" sh -c "quorvel-xm --version | grep -q '$version'"
check "quorvel-capture --version says $version" sh -c "quorvel-capture --version | grep -q '$version'"
check "quorvel-xm info reads a module" sh -c "quorvel-xm info '$src/content/issue/issue.xm' >/dev/null"
for f in /usr/share/man/man6/quorvel.6.gz /usr/share/man/man1/quorvel-xm.1.gz /usr/share/man/man1/quorvel-capture.1.gz \
         /usr/share/applications/quorvel.desktop /usr/share/doc/quorvel/copyright /usr/share/doc/quorvel/changelog.gz \
         /usr/share/mime/packages/quorvel.xml /usr/share/doc/quorvel/issue-format.md; do
  check "$f is in place" test -s "$f"
done
check "the manual page reads" sh -c "man -l /usr/share/man/man1/quorvel-xm.1.gz 2>/dev/null | grep -q quorvel-xm || zcat /usr/share/man/man1/quorvel-xm.1.gz | grep -q '^.TH'"
if command -v desktop-file-validate >/dev/null; then
  said=$(desktop-file-validate /usr/share/applications/quorvel.desktop 2>&1)
  check "the desktop entry validates${said:+: $said}" test -z "$said"
fi
work=$(mktemp -d)
check "a program builds against the installed library (pkg-config $(pkg-config --modversion quorvel-xm 2>/dev/null))" \
  sh -c "cc -o '$work/example' '$src/library/example.c' \$(pkg-config --cflags --libs quorvel-xm) && '$work/example' '$src/content/issue/issue.xm' >/dev/null"
# The installed viewer packs an issue file and a program of its own with no compiler on the
# PATH; the system's MIME database, brought up to date by the package's triggers, knows the
# file.
check "the installed quorvel packs the example with no compiler on the PATH" \
  sh -c "PATH=/nonexistent /usr/bin/quorvel pack '$src/content/example' -o '$work/example.qvi' >/dev/null &&
         PATH=/nonexistent /usr/bin/quorvel pack '$src/content/example' --program -o '$work/viewer' >/dev/null &&
         '$work/viewer' --version >/dev/null"
check "the installed quorvel writes the example's web page from /usr/share/quorvel/web/index.html" \
  sh -c "PATH=/nonexistent /usr/bin/quorvel pack '$src/content/example' --web -o '$work/site' >/dev/null &&
         grep -q '<title>Chart Beat, issue 1' '$work/site/index.html'"
if command -v xdg-mime >/dev/null && command -v gio >/dev/null; then
  type=$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$work/example.qvi" 2>/dev/null)
  check "xdg-mime names the issue file's type ($type)" test "$type" = application/x-quorvel-issue
fi
rm -rf "$work"
check "dpkg removes them" dpkg --purge "${packages[@]}" >/dev/null
find /usr -xdev 2>/dev/null | sort >"$after"
left=$(comm -13 "$before" "$after")
check "nothing is left behind${left:+: $left}" test -z "$left"
[ "$failures" = 0 ] && echo "all package checks passed"
exit $((failures > 0))
