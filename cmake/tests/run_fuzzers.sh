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
# Both at once, each on a core of its own; then each one's figures.
run() {
  target=$1
  name=${target%_fuzz}
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  "$build/src/settings/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/$target-" \
    "$corpus" "$source/src/settings/fuzz/corpus/$name" 2>"$build/$target.log"
}
run unscramble_fuzz & first=$!
run ini_fuzz & second=$!
status=0
wait $first || status=1
wait $second || status=$((status + 2))
for target in unscramble_fuzz ini_fuzz; do
  echo "== $target for ${seconds}s"
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb|Done" "$build/$target.log" || true
done
if [ $((status & 1)) -ne 0 ]; then tail -60 "$build/unscramble_fuzz.log"; fi
if [ $((status & 2)) -ne 0 ]; then tail -60 "$build/ini_fuzz.log"; fi
exit $status
