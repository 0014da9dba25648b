#!/usr/bin/env bash
# The browser version's tests, after tools/setup.sh web has built build/ and build-web/:
# the node capture tool against the native one.
set -euo pipefail
cd "$(dirname "$0")/../.."
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
tests/web/capture_test.sh "$PWD" "$PWD/build/bin/quorvel-capture" "$PWD/build-web/quorvel-capture.js"
