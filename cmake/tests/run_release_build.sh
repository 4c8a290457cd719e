#!/bin/sh
# Builds the whole project, tests and benchmarks included, as a Release
# build with warnings as errors (the preset release), so that no build type a packager uses
# fails, and checks its package's hardening; the tests themselves run in
# the main tree:
#   run_release_build.sh <source folder> <build folder> <codec key> <value marker> \
#     <1 where the example settings are meant, as in the main tree>
set -eu
source=$1
build=$2
(cd "$source" && cmake --preset release -B "$build" -DSTORECONFIG_CODEC_KEY="$3" \
  -DSTORECONFIG_VALUE_MARKER="$4" \
  -DSTORECONFIG_EXAMPLE_SETTINGS="${5:-0}") >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build"

# The package of a tree configured with nothing but its build type carries
# the hardening.
(cd "$build" && cpack -G DEB -B "$build/package") >"$build.cpack.log" 2>&1 ||
  { cat "$build.cpack.log"; exit 1; }
sh "$source/packaging/check_hardening.sh" "$build"/package/storeconfig_*.deb
