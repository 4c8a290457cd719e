#!/bin/sh
# Runs a Windows program under Wine, headless, in a prefix of its own:
#   wine-run.sh <prefix> <program.exe> [arguments]
# Wine's background processes inherit stderr, so it goes to a file (shown
# when the program fails) rather than to the caller, who would wait for them.
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$prefix"
log="$prefix/last-stderr.log"
code=0
/usr/lib/wine/wine64 "$@" 2>"$log" || code=$?
if [ "$code" -ne 0 ]; then
  cat "$log" >&2
fi
exit "$code"
