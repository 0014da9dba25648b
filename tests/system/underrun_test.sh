#!/usr/bin/env bash
# Sound under load: the module plays for 20 seconds through SDL's disk driver,
# which takes sound at about real time, while every core is busy with other work; the
# device must never reach a block that the player has not refilled.
#   underrun_test.sh UNDERRUN_PROBE [SECONDS]
set -u
probe=$1
seconds=${2:-20}
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-load.XXXXXX")
busy=()
cleanup() { [ ${#busy[@]} -gt 0 ] && kill "${busy[@]}" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
for i in $(seq 1 "$(nproc)"); do
  sh -c 'while :; do :; done' &
  busy+=($!)
done
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" "$probe" "$seconds"
code=$?
size=$(stat -c %s "$work/sound.raw" 2>/dev/null || echo 0)
echo "the device took $size bytes ($((size / 176400)) s of sound) under load on $(nproc) busy cores"
exit $code
