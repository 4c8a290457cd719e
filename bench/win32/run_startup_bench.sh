#!/bin/sh
# The start-up benchmark of storeconfig.exe under Wine, in an X server and a
# Wine prefix of its own:
#   bench/win32/run_startup_bench.sh <Windows build folder> [runs]
# e.g. bench/win32/run_startup_bench.sh build/windows
set -eu
build=$(cd "$1" && pwd)
runs=${2:-15}
root=$(cd "$(dirname "$0")/../.." && pwd)
runner="$root/src/win32/tests/run_under_wine_gui.sh"
prefix="$build/wineprefix-bench"
[ -d "$prefix" ] || "$runner" prepare "$prefix" "$build/locale"
store=$(mktemp -d /tmp/storeconfig-bench.XXXXXX)
trap 'rm -rf "$store"' EXIT
win() { echo "Z:$1" | tr / '\\'; }
"$runner" run "$prefix" "$build/locale" "$store" 96 "$build/bench/startup_bench.exe" \
  "$(win "$build/bin/storeconfig.exe")" "$(win "$build/bench/bare_window.exe")" "$(win "$store")" "$runs"
