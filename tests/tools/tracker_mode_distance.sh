#!/usr/bin/env bash
# The distance table of the player's two modes against libopenmpt, next to libxmp, for the
# issue's module, the fuzzing seeds and the Debian heroes modules (when installed); fails
# unless tracker mode is at least as close as libxmp and as viewer mode on every module.
#   tracker_mode_distance.sh XM_DISTANCE SOURCE_DIR
set -euo pipefail
tool=$1 src=$2
modules=("$src/content/issue/issue.xm" "$src"/tests/fuzz/seeds/*.xm)
heroes=/usr/share/games/heroes/mod
if compgen -G "$heroes/*.xm" >/dev/null; then modules+=("$heroes"/*.xm); fi
exec "$tool" --check "${modules[@]}"
