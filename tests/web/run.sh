#!/usr/bin/env bash
# The browser version's tests, after tools/setup.sh web has built build/ and build-web/:
# the node capture tool against the native one, then the page in headless Chromium
# (puppeteer-core from the npm registry, installed into tests/web/node_modules): served by a
# plain static server, then opened from the file system, then served by tools/serve-web;
# and issue files in the page (issue_test.mjs).
set -euo pipefail
cd "$(dirname "$0")/../.."
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
root=$PWD
tests/web/capture_test.sh "$root" "$root/build/bin/quorvel-capture" "$root/build-web/node/quorvel-capture.js"
[ -d tests/web/node_modules/puppeteer-core ] || (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
page_test() { (cd tests/web && node page_test.mjs "$root" "$1" "$root/build/bin/quorvel-capture" "$root/build/bin/quorvel-xm" "$2"); }
page_test "$root/build-web/site" "${HIDDEN_SECONDS:-30}"
# Issue files in the page: by address, dropped, chosen, and inside the page pack --web writes.
(cd tests/web && node issue_test.mjs "$root" "$root/build-web/site" "$root/build/bin/quorvel" "$root/build/bin/quorvel-capture")
QUORVEL_WEB_SERVER=file page_test "$root/build-web/site" 1
QUORVEL_WEB_SERVER=serve-web page_test "$root/build-web/site" 1
# The WebGL canvas too (headless Chromium draws it in software, so the page picks the 2D
# canvas by itself above): the same frames through the texture and the shader.
QUORVEL_CANVAS=webgl page_test "$root/build-web/site" 1
# The page whose frame loop the browser drives (emscripten_set_main_loop) in place of the
# suspended loop (Asyncify): the same checks, and its figures beside the others.
page_test "$root/build-web/variants/browser-loop" 1
