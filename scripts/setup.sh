#!/bin/sh
# Installs the Debian packages that the project needs, for one of two uses:
#   setup.sh build   building and starting the window (scripts/run.sh)
#   setup.sh [test]  building and testing everything (scripts/test.sh): the
#                    Windows build and Wine, the package and installer
#                    tools, the X server and the screen reader's view
# Debian 12; installing needs root, and the script asks sudo for it when run
# by another user. Packages already present are skipped.
set -eu

# The native build: the compiler, CMake, Qt, the text conversion, the
# command line's libraries, the hardening flags; the window's font and
# Qt's Chinese texts, which it shows; and the operator's guide's HTML.
build_packages="
  build-essential
  cmake
  ninja-build
  pkg-config
  dpkg-dev
  qt6-base-dev
  qt6-base-dev-tools
  libgl-dev
  libicu-dev
  libcli11-dev
  nlohmann-json3-dev
  fonts-arphic-uming
  qt6-translations-l10n
  python3-markdown
"

# The tests, the benchmarks (sshd: the store PCs of the fleet benchmark),
# the Windows build under Wine (with Wine's symbol font for the caption
# buttons and a Song face of 宋体's metrics, for the guide's pictures), the
# packages.
test_packages="
  clang-format
  strace
  libgtest-dev
  libgmock-dev
  googletest
  libbenchmark-dev
  libx11-dev
  g++-mingw-w64-x86-64
  wine64
  fonts-wine
  fonts-arphic-gbsn00lp
  wixl
  msitools
  osslsigncode
  locales
  clang-14
  libclang-rt-14-dev
  file
  lintian
  desktop-file-utils
  xdg-utils
  xvfb
  openbox
  xauth
  xdotool
  xclip
  x11-utils
  imagemagick
  dbus
  at-spi2-core
  python3-pyatspi
  util-linux
  ansible-core
  openssh-server
"

case ${1:-test} in
  build) packages=$build_packages ;;
  test) packages="$build_packages $test_packages" ;;
  *)
    echo "usage: setup.sh [build|test]" >&2
    exit 2
    ;;
esac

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
