#!/usr/bin/env bash
# Sets up a fresh Debian machine and builds:
#   tools/setup.sh run [OPTIONS]  installs what the programs need, builds them (the viewer,
#                           quorvel-xm, the capture tool and the library, all that
#                           cmake --install installs) and runs the viewer with OPTIONS
#   tools/setup.sh test   installs what the tests need, builds everything and runs the tests
#   tools/setup.sh web    installs emscripten and builds the browser version: the page, one
#                         file, in build-web/site/index.html
#   tools/setup.sh web-test  the same and the capture tool for node, then the browser
#                         version's tests (node and Chromium)
#   tools/setup.sh windows  installs the MinGW-w64 cross compiler and builds the Windows
#                           programs into build-windows/ with build-windows/quorvel-windows-x86_64.zip
#   tools/setup.sh windows-test  the same, then their tests under wine
#   tools/setup.sh release  builds every release package into dist/: the three .deb packages,
#                           the .tar.gz (bin/, share/, lib/, include/), the Windows zip and
#                           the folder to host for the browser version
# JOBS sets how many compile jobs and tests run at once (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
case "$mode" in
  run | test | web | web-test | windows | windows-test | release) ;;
  *) echo "usage: tools/setup.sh run|test|web|web-test|windows|windows-test|release [viewer options, after run]" >&2; exit 2 ;;
esac
shift
if [ "$mode" != run ] && [ $# -gt 0 ]; then
  echo "tools/setup.sh: only run takes more words (the viewer's options), not: $*" >&2
  exit 2
fi

# What the programs need to build; the test and benchmark frameworks only for the tests
# (libpng too: the picture tests write PNG files with it and judge damaged ones against it).
build_packages=(cmake ninja-build g++ pkg-config libsdl2-dev libflac-dev)
framework_packages=(libgtest-dev libgmock-dev libbenchmark-dev libpng-dev)
# The X server tests, the sound checks, the player's real-module and fuzzing tests, and the
# peer players the speed benchmark measures against (baselines, never linked into the programs).
test_packages=(python3 bc xvfb xdotool xfonts-base x11-utils x11-xserver-utils openbox imagemagick sox clang libclang-rt-14-dev
  libxmp-dev libopenmpt-dev flac wmctrl desktop-file-utils lintian dpkg-dev file)
# Game music in XM form, played by the tests as modules made by others.
test_data_packages=(heroes-sound-tracks)
# The browser version: Debian's emscripten (its prebuilt libraries; nothing is downloaded),
# and for its tests node's capture run beside the native one and a headless Chromium.
web_packages=(emscripten)
web_test_packages=(chromium python3 imagemagick)
# The Windows programs: the cross compiler and zip; for their tests wine (with its ALSA
# driver) on an X server, and the tools that drive and watch it.
windows_packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 zip)
windows_test_packages=(wine64 libasound2 unzip python3 bc xvfb xdotool x11-utils x11-xserver-utils openbox imagemagick)

missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed' || echo "$p"
  done
}

install() {
  local want
  want=$(missing "$@")
  [ -z "$want" ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing: $want"
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $want
}

install "${build_packages[@]}"
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
if [ "$mode" = release ]; then
  # The .deb packages' dependencies are worked out by dpkg-shlibdeps (dpkg-dev) and checked
  # by lintian; the Windows and browser builds need their compilers.
  install dpkg-dev file lintian "${windows_packages[@]}" "${web_packages[@]}"
  export NODE_PATH=/usr/share/nodejs
  version=$(sed -n 's/^project(quorvel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  echo "== the Linux programs and packages"
  # The build type the tests run (CPack strips the programs' debug information).
  # The packages carry the browser build's page (built below), which quorvel pack --web
  # fills with an issue.
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_WERROR=ON -DBUILD_TESTING=OFF \
    -DQUORVEL_BENCHMARKS=OFF -DQUORVEL_WEB_PAGE="$PWD/build-release-web/site/index.html" >/dev/null
  ninja -C build-release -j "$jobs"
  echo "== the browser version"
  emcmake cmake -S . -B build-release-web/tree-page -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_WERROR=ON \
    -DQUORVEL_HOST_EMBED="$PWD/build-release/bin/quorvel-embed" -DQUORVEL_WEB_OUTPUT="$PWD/build-release-web" >/dev/null
  ninja -C build-release-web/tree-page -j "$jobs"
  rm -f build-release/*.deb build-release/quorvel-*.tar.gz
  (cd build-release && cpack -G "DEB;TGZ" >cpack.log) || { cat build-release/cpack.log; exit 1; }
  for package in build-release/quorvel_*.deb build-release/quorvel-"$version"-linux-x86_64.tar.gz; do
    case $package in *.deb) listing=$(dpkg-deb -c "$package") ;; *) listing=$(tar -tzf "$package") ;; esac
    echo "$listing" | grep -q 'share/quorvel/web/index.html$' || { echo "$package lacks the web page" >&2; exit 1; }
  done
  echo "== the Windows programs"
  cmake -S . -B build-release-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_WERROR=ON -DQUORVEL_HOST_EMBED="$PWD/build-release/bin/quorvel-embed" \
    -DQUORVEL_WEB_PAGE="$PWD/build-release-web/site/index.html" >/dev/null
  ninja -C build-release-windows -j "$jobs"
  unzip -Z1 build-release-windows/quorvel-windows-x86_64.zip | grep -qx 'quorvel/web/index.html' ||
    { echo "the Windows zip lacks the web page" >&2; exit 1; }
  # dist/ is made anew, from the builds above only.
  rm -rf dist
  mkdir -p dist
  cp build-release/*.deb build-release/quorvel-"$version"-linux-x86_64.tar.gz dist/
  cp build-release-windows/quorvel-windows-x86_64.zip dist/quorvel-"$version"-windows-x86_64.zip
  mkdir -p dist/quorvel-"$version"-web
  # The page alone, one file: not the variant page the tests measure it against.
  cp build-release-web/site/index.html dist/quorvel-"$version"-web/
  echo "== lintian"
  lintian --fail-on warning dist/*.deb
  echo "Wrote dist/:"
  ls -1 dist | sed 's/^/  /'
  echo "Host dist/quorvel-$version-web/ (one file, index.html) on any web server, or open it from the disk."

  exit 0
fi
if [ "$mode" = web ] || [ "$mode" = web-test ]; then
  install "${web_packages[@]}"
  [ "$mode" = web-test ] && install "${web_test_packages[@]}"
  # emcc runs on node and needs Debian's node modules, whichever node is first on the PATH.
  export NODE_PATH=/usr/share/nodejs
  # The issue is checked and embedded by the native quorvel-embed.
  [ -f build/CMakeCache.txt ] ||
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DQUORVEL_BENCHMARKS=OFF
  ninja -C build quorvel-embed quorvel-capture quorvel-xm
  # Two build trees: the page (build-web/site/index.html, the one file to host, and the
  # variant page in build-web/variants/) and the capture tool for node (build-web/node/),
  # which needs shared memory for the player's thread where the page has none.
  [ -f build-web/tree-page/CMakeCache.txt ] ||
    emcmake cmake -S . -B build-web/tree-page -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_WERROR=ON \
      -DQUORVEL_HOST_EMBED="$PWD/build/bin/quorvel-embed" -DQUORVEL_WEB_OUTPUT="$PWD/build-web"
  ninja -C build-web/tree-page
  if [ "$mode" = web ]; then
    echo "Built build-web/site/index.html: the whole page in one file. Open it, put it on any web host,"
    echo "or serve it here with: tools/serve-web   (then open http://127.0.0.1:8000/)"
    exit 0
  fi
  [ -f build-web/tree-node/CMakeCache.txt ] ||
    emcmake cmake -S . -B build-web/tree-node -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_WERROR=ON \
      -DQUORVEL_HOST_EMBED="$PWD/build/bin/quorvel-embed" -DQUORVEL_WEB_OUTPUT="$PWD/build-web" -DQUORVEL_WEB_NODE=ON
  ninja -C build-web/tree-node
  tests/web/run.sh
  exit 0
fi
if [ "$mode" = windows ] || [ "$mode" = windows-test ]; then
  install "${windows_packages[@]}"
  [ "$mode" = windows-test ] && install "${windows_test_packages[@]}"
  # The issue is checked and embedded by the native quorvel-embed; the native quorvel-xm and
  # capture tool are what the tests compare the Windows programs with.
  [ -f build/CMakeCache.txt ] ||
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DQUORVEL_BENCHMARKS=OFF
  ninja -C build quorvel-embed quorvel-xm quorvel-capture
  [ -f build-windows/CMakeCache.txt ] ||
    cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_WERROR=ON -DQUORVEL_HOST_EMBED="$PWD/build/bin/quorvel-embed"
  ninja -C build-windows
  if [ "$mode" = windows ]; then
    echo "Built build-windows/bin/quorvel.exe and quorvel-xm.exe and packed build-windows/quorvel-windows-x86_64.zip."
    exit 0
  fi
  tests/windows/wine_test.sh build build-windows
  exit 0
fi
if [ "$mode" = test ]; then
  install "${framework_packages[@]}"
  install "${test_packages[@]}"
  install "${test_data_packages[@]}"
fi

if [ "$mode" = test ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_WERROR=ON -DBUILD_TESTING=ON
  ninja -C build -j "$jobs"
  ctest --test-dir build --output-on-failure -j "$jobs"
else
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DQUORVEL_BENCHMARKS=OFF
  ninja -C build -j "$jobs"
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the viewer cannot open."
    echo "Built build/bin/quorvel. To see its frames without a display, use the capture tool:"
    echo "  build/bin/quorvel-capture apps/quorvel-capture/tour.script   (writes PNG files of chosen frames)"
    exit 1
  fi
  exec build/bin/quorvel "$@"
fi
