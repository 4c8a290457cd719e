#!/bin/sh
# Builds the settings store and its suite for Windows with mingw-w64 and runs
# them under Wine, with the same build settings as the native build:
#   run_windows_suite.sh <source folder> <build folder> <codec key> <value marker>
set -eu
source=$1
build=$2
cmake -S "$source" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchains/mingw-w64-x86_64.cmake" \
  -DSTORECONFIG_BUILD_QT_WINDOW=OFF -DSTORECONFIG_BUILD_BENCH=OFF -DSTORECONFIG_WARNINGS_AS_ERRORS=ON \
  -DSTORECONFIG_CODEC_KEY="$3" -DSTORECONFIG_VALUE_MARKER="$4" >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure
