#!/usr/bin/env bash
# Sets up a fresh Debian machine and builds:
#   tools/setup.sh run    installs what the viewer needs, builds it and runs it
#   tools/setup.sh test   installs what the tests need, builds everything and runs the tests
# JOBS sets how many compile jobs and tests run at once (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
case "$mode" in
  run | test) ;;
  *) echo "usage: tools/setup.sh run|test" >&2; exit 2 ;;
esac

# What the programs need to build (libpng: the issue's PNG pictures, at build time and for
# --issue); the test and benchmark frameworks only for the tests.
build_packages=(cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev)
framework_packages=(libgtest-dev libgmock-dev libbenchmark-dev)
# The X server tests, the sound checks and the player's real-module and fuzzing tests.
test_packages=(python3 bc xvfb xdotool xfonts-base x11-utils x11-xserver-utils openbox imagemagick sox clang libclang-rt-14-dev)
# Game music in XM form, played by the tests as modules made by others.
test_data_packages=(heroes-sound-tracks)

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
if [ "$mode" = test ]; then
  install "${framework_packages[@]}"
  install "${test_packages[@]}"
  install "${test_data_packages[@]}"
fi

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
if [ "$mode" = test ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_WERROR=ON -DBUILD_TESTING=ON
  ninja -C build -j "$jobs"
  ctest --test-dir build --output-on-failure -j "$jobs"
else
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DQUORVEL_BENCHMARKS=OFF
  ninja -C build -j "$jobs" quorvel quorvel-capture
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the viewer cannot open."
    echo "Built build/bin/quorvel. To see its frames without a display, use the capture tool:"
    echo "  build/bin/quorvel-capture apps/quorvel-capture/tour.script   (writes PNG files of chosen frames)"
    exit 1
  fi
  exec build/bin/quorvel
fi
