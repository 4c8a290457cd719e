#!/bin/sh
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time on a copy of
# its seed corpus:
#   run_fuzzers.sh <source folder> <build folder> <seconds per target>
set -eu
source=$1
build=$2
seconds=$3
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_FLAGS="$flags" \
  -DSTORECONFIG_BUILD_FUZZERS=ON -DSTORECONFIG_BUILD_TESTS=OFF -DSTORECONFIG_BUILD_QT_WINDOW=OFF \
  -DSTORECONFIG_BUILD_CLI=OFF -DSTORECONFIG_BUILD_BENCH=OFF -DSTORECONFIG_WARNINGS_AS_ERRORS=ON >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target unscramble_fuzz ini_fuzz
for target in unscramble_fuzz ini_fuzz; do
  name=${target%_fuzz}
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  "$build/src/settings/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/$target-" \
    "$corpus" "$source/src/settings/fuzz/corpus/$name" 2>"$build/$target.log" ||
    { tail -60 "$build/$target.log"; exit 1; }
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb|Done" "$build/$target.log" || true
done
