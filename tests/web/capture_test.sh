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

# No script, a missing one, a malformed one: the exit code and the message are the native tool's.
printf 'at x shot a.png\n' > "$work/bad.script"
for args in "" "$work/missing.script" "$work/bad.script"; do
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
