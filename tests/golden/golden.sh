#!/usr/bin/env bash
# Golden frames and renders: every frame the capture scripts shoot (its pixels, whatever the
# PNG encoding), the sound they record, and 20 s renders in viewer mode of the issue's module and of the
# Debian heroes modules, compared with the checksums in golden.sha256.
#   golden.sh SOURCE_DIR CAPTURE XM RENDER_MODULE [--update]
# --update rewrites golden.sha256 from what the programs make now: only for a change that
# is meant to change the output (new content), never to make a failing run pass.
set -euo pipefail
src=$1 capture=$2 xm=$3 render_module=$4 update=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
modules=/usr/share/games/heroes/mod

cd "$work"
for script in "$src/apps/quorvel-capture/tour.script" "$here"/*.script; do
  "$capture" "$script" >/dev/null
done
{
  for png in *.png; do
    echo "$(convert "$png" -depth 8 rgb:- | sha256sum | cut -d' ' -f1)  frame:$png"
  done
  for wav in *.wav; do
    echo "$(sha256sum < "$wav" | cut -d' ' -f1)  sound:$wav"
  done
  "$xm" render "$src/content/issue/issue.xm" issue.wav --seconds 20 --mode viewer >/dev/null
  echo "$(sha256sum < issue.wav | cut -d' ' -f1)  render:issue.xm"
  "$render_module" "$src/content/issue/issue.xm" issue-live.wav 20 >/dev/null
  echo "$(sha256sum < issue-live.wav | cut -d' ' -f1)  live:issue.xm"
  if [ -d "$modules" ]; then
    for m in "$modules"/*.xm; do
      "$xm" render --force "$m" out.wav --seconds 20 --mode viewer >/dev/null
      echo "$(sha256sum < out.wav | cut -d' ' -f1)  render:$(basename "$m")"
    done
  fi
} | LC_ALL=C sort -k2 > now.sha256

if [ "$update" = --update ]; then
  cp now.sha256 "$here/golden.sha256"
  echo "golden.sha256 rewritten: $(wc -l < now.sha256) checksums"
  exit 0
fi
# Compare only what this machine could make (the heroes modules may be missing).
missing=0
while read -r sum name; do
  want=$(awk -v n="$name" '$2 == n { print $1 }' "$here/golden.sha256")
  if [ -z "$want" ]; then echo "no golden checksum for $name"; missing=1
  elif [ "$want" != "$sum" ]; then echo "changed: $name"; missing=1
  fi
done < now.sha256
while read -r sum name; do
  grep -q "  $name\$" now.sha256 || case "$name" in
    render:heroes*|render:endscroll*|render:intro*|render:menu*) [ -d "$modules" ] && { echo "not made: $name"; missing=1; } ;;
    *) echo "not made: $name"; missing=1 ;;
  esac
done < "$here/golden.sha256"
[ "$missing" = 0 ] && echo "all $(wc -l < now.sha256) frames and renders unchanged"
exit "$missing"
