#!/bin/sh
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs its test suite:
#   run_sanitized_suite.sh <source folder> <build folder> <codec key> <value marker> \
#     <1 where the example settings are meant, as in the main tree>
set -eu
source=$1
build=$2
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DSTORECONFIG_NESTED_TESTS=OFF -DSTORECONFIG_BUILD_BENCH=OFF -DSTORECONFIG_HARDENING=OFF -DSTORECONFIG_CLI_STATIC_CXX_RUNTIME=OFF -DSTORECONFIG_WARNINGS_AS_ERRORS=ON \
  -DSTORECONFIG_CODEC_KEY="$3" -DSTORECONFIG_VALUE_MARKER="$4" \
  -DSTORECONFIG_EXAMPLE_SETTINGS="${5:-0}" >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build"
# Leaks inside the system's Qt, fontconfig and X libraries are theirs, not ours.
export LSAN_OPTIONS="suppressions=$source/cmake/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The traced run (cli_system_calls) is the main tree's: strace and the
# sanitizers' runtime do not run together.
ctest --test-dir "$build" --output-on-failure -j2 -E '^cli_system_calls$'
