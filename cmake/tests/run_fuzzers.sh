#!/bin/sh
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time on a copy of
# its seed corpus (the preset fuzz):
#   run_fuzzers.sh <source folder> <build folder> <seconds per target>
set -eu
source=$1
build=$2
seconds=$3
(cd "$source" && cmake --preset fuzz -B "$build") >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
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
