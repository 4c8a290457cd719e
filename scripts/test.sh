#!/bin/sh
# Builds everything (installing what it needs first) and runs every test.
# The build is the one a Debian package build makes: dpkg-buildflags'
# flags, hardening included, and warnings as errors.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
sh "$root/scripts/setup.sh"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DSTORECONFIG_WARNINGS_AS_ERRORS=ON
cmake --build "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j2
