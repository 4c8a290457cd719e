#!/bin/sh
# The window benchmark of storeconfig.exe under Wine (start-up, and the
# close request to the end of the process, each against a bare Win32
# window), in an X server of its own without a window manager and a Wine
# prefix of its own:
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
load() { echo "load average $(cut -d' ' -f1-3 /proc/loadavg) on $(getconf _NPROCESSORS_ONLN) cores ($1)"; }
load before
"$runner" run "$prefix" "$build/locale" "$store" 96 "$build/bench/startup_bench.exe" \
  "$(win "$build/bin/storeconfig.exe")" "$(win "$build/bench/bare_window.exe")" "$(win "$store")" "$runs"
load after
