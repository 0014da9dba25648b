#!/usr/bin/env bash
# The browser version's tests, after tools/setup.sh web has built build/ and build-web/:
# the node capture tool against the native one, then the page in headless Chromium
# (puppeteer-core from the npm registry, installed into tests/web/node_modules).
set -euo pipefail
cd "$(dirname "$0")/../.."
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
tests/web/capture_test.sh "$PWD" "$PWD/build/bin/quorvel-capture" "$PWD/build-web/quorvel-capture.js"
[ -d tests/web/node_modules/puppeteer-core ] || (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
(cd tests/web && node page_test.mjs "$PWD/../.." "$PWD/../../build-web" "$PWD/../../build/bin/quorvel-capture" "${HIDDEN_SECONDS:-60}")
