#!/usr/bin/env bash
# quorvel's command line, without a display: --help and --version on standard output with
# exit code 0, and every wrong option or value as one line and the usage on standard error
# with exit code 2, before anything opens.
#   command_line_test.sh QUORVEL VERSION
set -u
viewer=$1
version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-cli.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../../support/check.sh"
run() { env -u DISPLAY -u WAYLAND_DISPLAY "$viewer" "$@" >"$work/out" 2>"$work/err"; code=$?; }

run --help
check "--help exits 0 (got $code)" test "$code" = 0
check "--help prints the usage on standard output" grep -q '^usage: quorvel' "$work/out"
check "--help names every option" bash -c "for o in --window --fullscreen --scale --no-intro --no-music --issue --watch --help --version; do grep -q -- \"\$o\" '$work/out' || exit 1; done"
check "--help says nothing on standard error" test ! -s "$work/err"
run --version
check "--version prints the project's version ($(cat "$work/out"))" test "$(cat "$work/out")" = "quorvel $version" -a "$code" = 0

while IFS='|' read -r words said; do
  # shellcheck disable=SC2086
  run $words
  first=$(head -n1 "$work/err")
  check "'$words': exit 2 (got $code) and '$said' (got '$first')" test "$code" = 2 -a "$first" = "$said"
  check "'$words': the usage follows, nothing on standard output" \
    test "$(sed -n 2p "$work/err" | cut -c1-14)" = "usage: quorvel" -a ! -s "$work/out"
done <<'CASES'
--bogus|quorvel: unknown option --bogus
-x|quorvel: unknown option -x
--scale 0|quorvel: --scale takes a whole number from 1 to 16, not 0
--scale 17|quorvel: --scale takes a whole number from 1 to 16, not 17
--scale 2x|quorvel: --scale takes a whole number from 1 to 16, not 2x
--scale|quorvel: missing value for --scale
--window --fullscreen|quorvel: --window and --fullscreen exclude each other
--no-intro page3 page4|quorvel: unexpected argument page4
--issue a b|quorvel: unexpected argument b
pack|quorvel pack: which issue folder?
pack my-issue|quorvel pack: -o NAME.qvi is needed
pack my-issue -o|quorvel pack: missing value for -o
pack my-issue -o x.zip|quorvel pack: an issue file's name ends in .qvi (so that viewers and file managers know it), not x.zip
pack my-issue -o x.qvi --bogus|quorvel pack: unknown option --bogus
pack my-issue --program|quorvel pack: -o NAME is needed
pack my-issue --web|quorvel pack: -o OUTDIR is needed
pack my-issue --web --program -o x|quorvel pack: --program and --web exclude each other
pack my-issue --force -o x.qvi|quorvel pack: --force goes with --web (an issue file or a program is never written over a file)
pack my-issue --page p.html -o x.qvi|quorvel pack: --page goes with --web
pack my-issue --web --page|quorvel pack: missing value for --page
--watch|quorvel: --watch needs --issue DIR
--issue=|quorvel: --issue takes a folder, not an empty name
--issue= --watch|quorvel: --issue takes a folder, not an empty name
CASES
# The same for an empty word of its own, which the table above cannot hold.
run --issue ''
check "--issue '': exit 2 (got $code) and the same line ($(head -n1 "$work/err"))" \
  test "$code" = 2 -a "$(head -n1 "$work/err")" = "quorvel: --issue takes a folder, not an empty name"
# pack --web with no page installed beside the program (nor a build tree): exit 1, the
# places looked at named, and nothing written.
mkdir -p "$work/alone/bin"
cp "$viewer" "$work/alone/bin/quorvel"
"$work/alone/bin/quorvel" pack my-issue --web -o "$work/site" >"$work/out" 2>"$work/err"; code=$?
check "pack --web without the page: exit 1 (got $code), the place named ($(cat "$work/err"))" \
  test "$code" = 1 -a "$(grep -c "looked for $work/alone/share/quorvel/web/index.html)" "$work/err")" = 1 -a ! -e "$work/site"
exit $((failures > 0))
