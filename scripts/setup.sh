#!/bin/sh
# Installs every Debian package that building and testing the project needs.
# Run as root on Debian 12: sudo sh scripts/setup.sh
set -eu

packages="
  build-essential
  cmake
  ninja-build
  pkg-config
  clang-format
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  qt6-base-dev
  qt6-base-dev-tools
  libgl-dev
  xvfb
  xauth
  xdotool
  x11-utils
  imagemagick
  fonts-arphic-uming
  util-linux
"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  # shellcheck disable=SC2086
  apt-get install -y --no-install-recommends $missing
fi
