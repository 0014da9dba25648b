#!/usr/bin/env bash
# The README's command lines for the programs, run as written (from the top of a tree whose
# build/ is BUILD_DIR, with the song.xm, other.xm and a.xm they name): every quorvel-xm,
# quorvel-capture and screenshot line, each ending as it should. The play lines play into a
# sound device that writes nowhere, for two seconds; the lines that need a display, an issue
# folder of one's own, an installed library or apt are left to the tests that cover them
# (the X server, install and package tests). The tracked screenshots are left as they are.
#   readme_commands_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A tree of links to the source, its build/ the one under test.
for entry in "$src"/*; do
  name=$(basename "$entry")
  [ "$name" = build ] || [ "$name" = out ] || [ "$name" = dist ] || ln -s "$entry" "$work/$name"
done
ln -s "$build" "$work/build"
for f in song.xm other.xm a.xm; do cp "$src/content/issue/issue.xm" "$work/$f"; done
shots_before=$(cd "$src" && sha256sum docs/*.png)

failures=0
ran=0
# The README's indented lines that start a program of the build, or the screenshot steps.
mapfile -t lines < <(grep -E '^    (build/bin/quorvel-(xm|capture)|mkdir -p out|diff <\(build/bin/)' "$src/README.md")
for line in "${lines[@]}"; do
  command=${line#    }
  case $command in
    *"| aplay"*)
      # aplay (alsa-utils) plays what comes down the pipe; without it, the program's half.
      command -v aplay >/dev/null 2>&1 || { command=${command%%|*}; command="$command >/dev/null"; }
      ;;
  esac
  case $command in
    "build/bin/quorvel-xm song.xm"* | "build/bin/quorvel-xm --loop"*)
      # Plays for minutes: still playing after two seconds, into a device that writes nowhere.
      (cd "$work" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null timeout 2 bash -c "$command" </dev/null >/dev/null 2>&1)
      code=$?
      [ "$code" = 124 ] && code=0
      ;;
    *)
      (cd "$work" && timeout 120 bash -c "$command" </dev/null >"$work/said" 2>&1)
      code=$?
      ;;
  esac
  ran=$((ran + 1))
  if [ "$code" = 0 ]; then
    echo "ok: $command"
  else
    echo "FAIL ($code): $command"; head -n 5 "$work/said" 2>/dev/null | sed 's/^/  /'
    failures=$((failures + 1))
  fi
done
for f in song.wav issue.wav out/cover.png out/dissolve.png out/page3.png out/page9.png; do
  if [ -s "$work/$f" ]; then echo "ok: $f written"; else echo "FAIL: $f was not written"; failures=$((failures + 1)); fi
done
if [ "$(cd "$src" && sha256sum docs/*.png)" = "$shots_before" ]; then
  echo "ok: the tracked screenshots in docs/ are as they were"
else
  echo "FAIL: docs/*.png changed"; failures=$((failures + 1))
fi
[ "$ran" -ge 8 ] || { echo "FAIL: only $ran of the README's lines were found"; failures=$((failures + 1)); }
[ "$failures" = 0 ] && echo "all $ran README lines ran as written"
exit $((failures > 0))
