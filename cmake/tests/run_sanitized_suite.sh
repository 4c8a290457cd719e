#!/bin/sh
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs its test suite (the preset sanitize):
#   run_sanitized_suite.sh <source folder> <build folder> <codec key> <value marker> \
#     <1 where the example settings are meant, as in the main tree>
set -eu
source=$1
build=$2
(cd "$source" && cmake --preset sanitize -B "$build" -DSTORECONFIG_CODEC_KEY="$3" \
  -DSTORECONFIG_VALUE_MARKER="$4" \
  -DSTORECONFIG_EXAMPLE_SETTINGS="${5:-0}") >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build"
# Leaks inside the system's Qt, fontconfig and X libraries are theirs, not ours.
export LSAN_OPTIONS="suppressions=$source/cmake/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The traced run (cli_system_calls) is the main tree's: strace and the
# sanitizers' runtime do not run together.
# The package's tests (its layout, the Debian packages, the Ansible role)
# run in the main tree too: a sanitized build is never packaged.
ctest --test-dir "$build" --output-on-failure -j2 -LE package -E '^cli_system_calls$'
