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
# The WebGL canvas too (headless Chromium draws it in software, so the page picks the 2D
# canvas by itself above): the same frames through the texture and the shader.
(cd tests/web && QUORVEL_CANVAS=webgl node page_test.mjs "$PWD/../.." "$PWD/../../build-web" "$PWD/../../build/bin/quorvel-capture" 1)
# The page whose frame loop the browser drives (emscripten_set_main_loop) in place of the
# suspended loop (Asyncify): the same checks, and its figures beside the others.
(cd tests/web && node page_test.mjs "$PWD/../.." "$PWD/../../build-web/browser-loop" "$PWD/../../build/bin/quorvel-capture" 1)
