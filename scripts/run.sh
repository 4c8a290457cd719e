#!/bin/sh
# Builds the tool (installing what it needs first) and starts it in the
# current directory, where it reads and writes config.ini.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
sh "$root/scripts/setup.sh" build
# The window alone: no tests, no benchmarks (the test command turns them on).
# The example codec key and value marker are meant here: a build for a
# store gives its client's (see README.md).
cmake -S "$root" -B "$root/build" -G Ninja -DSTORECONFIG_BUILD_TESTS=OFF \
  -DSTORECONFIG_BUILD_BENCH=OFF -DSTORECONFIG_EXAMPLE_SETTINGS=ON >/dev/null
cmake --build "$root/build" --target storeconfig
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "storeconfig is a desktop program and there is no display here (DISPLAY is not set)." >&2
  echo "To run it without one, in a virtual X server:" >&2
  echo "  xvfb-run -s '-screen 0 1024x768x24' $root/build/bin/storeconfig" >&2
  exit 1
fi
exec "$root/build/bin/storeconfig"
