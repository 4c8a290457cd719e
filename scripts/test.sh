#!/bin/sh
# Builds everything (installing what it needs first) and runs every test.
# The build is the one a Debian package build makes (the preset ci):
# dpkg-buildflags' flags, handed to the preset through the environment of
# its configure, and warnings as errors. The hardening flags come from the build itself
# (cmake/Hardening.cmake, with dpkg-buildflags' hardening=+all), so they are
# left out here and reach each compile once. The nested build trees (Windows
# under Wine, Release, sanitizers, fuzzers) are part of it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
sh "$root/scripts/setup.sh" test
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=-all,+pie dpkg-buildflags --get "$1"; }
cd "$root"
# For the configure alone: the nested trees, which the tests configure, take
# their own presets' flags and not these.
CXXFLAGS=$(flags CXXFLAGS) CPPFLAGS=$(flags CPPFLAGS) LDFLAGS=$(flags LDFLAGS) cmake --preset ci
cmake --build --preset ci
ctest --preset ci
