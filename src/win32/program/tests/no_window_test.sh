#!/bin/sh
# Where no window can be made (Wine without a display), storeconfig.exe says
# why in the system's box (which shows on a desktop) and ends with exit code
# 1, not with an abort:
#   no_window_test.sh <storeconfig.exe> <runner> [runner arguments]
set -u
exe=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
code=0
(cd "$work" && "$@" "$exe") >"$work/out" 2>&1 || code=$?
if [ "$code" -ne 1 ] || grep -q "terminate called" "$work/out"; then
  echo "FAIL: exit code $code" >&2
  cat "$work/out" >&2
  exit 1
fi
[ ! -e "$work/config.ini" ] || { echo "FAIL: a config.ini was written" >&2; exit 1; }
echo "no window: exit code 1"
