#!/bin/sh
# Builds everything (installing what it needs first) and runs every test.
# The build is the one a Debian package build makes: dpkg-buildflags' flags
# and warnings as errors. The hardening flags come from the build itself
# (cmake/Hardening.cmake, with dpkg-buildflags' hardening=+all), so they are
# left out here and reach each compile once. The nested build trees (Windows
# under Wine, Release, sanitizers, fuzzers) are part of it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
sh "$root/scripts/setup.sh" test
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=-all,+pie dpkg-buildflags --get "$1"; }
cxxflags="$(flags CXXFLAGS) $(flags CPPFLAGS)"
ldflags=$(flags LDFLAGS)
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DSTORECONFIG_WARNINGS_AS_ERRORS=ON \
  -DSTORECONFIG_HARDENING=ON -DSTORECONFIG_BUILD_TESTS=ON -DSTORECONFIG_BUILD_BENCH=ON \
  -DSTORECONFIG_NESTED_TESTS=ON -DSTORECONFIG_EXAMPLE_SETTINGS=ON
cmake --build "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j2
