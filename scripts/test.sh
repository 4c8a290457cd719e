#!/bin/sh
# Builds everything (installing what it needs first) and runs every test.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
sh "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja
cmake --build "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j2
