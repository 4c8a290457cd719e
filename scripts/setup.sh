#!/bin/sh
# Installs every Debian package that building and testing the project needs.
# Debian 12; installing needs root, and the script asks sudo for it when run
# by another user. Packages already present are skipped.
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
  libx11-dev
  libicu-dev
  g++-mingw-w64-x86-64
  googletest
  wine64
  wixl
  msitools
  locales
  clang-14
  libclang-rt-14-dev
  libcli11-dev
  nlohmann-json3-dev
  osslsigncode
  dpkg-dev
  file
  lintian
  desktop-file-utils
  xvfb
  openbox
  xauth
  xdotool
  x11-utils
  imagemagick
  xclip
  python3-markdown
  dbus
  at-spi2-core
  python3-pyatspi
  fonts-arphic-uming
  qt6-translations-l10n
  util-linux
  ansible-core
"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi
as_root=""
if [ "$(id -u)" -ne 0 ]; then
  as_root="sudo"
fi
# shellcheck disable=SC2086
$as_root env DEBIAN_FRONTEND=noninteractive apt-get update
# shellcheck disable=SC2086
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
