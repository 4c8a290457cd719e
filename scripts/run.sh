#!/bin/sh
# Builds the tool (installing what it needs first) and starts it in the
# current directory, where it reads and writes config.ini.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
sh "$root/scripts/setup.sh" build
# The window alone, as the preset dev builds it: no tests, no benchmarks.
# The example codec key and value marker are meant here (the preset says
# so): a build for a store gives its client's (see README.md).
(cd "$root" && cmake --preset dev -DSTORECONFIG_BUILD_TESTS=OFF >/dev/null &&
  cmake --build --preset dev --target storeconfig)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "storeconfig is a desktop program and there is no display here (DISPLAY is not set)." >&2
  echo "To run it without one, in a virtual X server:" >&2
  echo "  xvfb-run -s '-screen 0 1024x768x24' $root/build/bin/storeconfig" >&2
  exit 1
fi
exec "$root/build/bin/storeconfig"
