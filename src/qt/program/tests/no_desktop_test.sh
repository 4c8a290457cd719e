#!/bin/sh
# Started where there is no desktop, storeconfig says so and exits with 1
# (not Qt's abort):
#   no_desktop_test.sh <storeconfig>
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for display in unset :97; do
  code=0
  if [ "$display" = unset ]; then
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$tool") 2>"$work/err" || code=$?
  else
    (cd "$work" && env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=$display "$tool") 2>"$work/err" ||
      code=$?
  fi
  [ "$code" -eq 1 ] || { echo "FAIL: DISPLAY $display: exit code $code" >&2; cat "$work/err" >&2; exit 1; }
  # The tool's message alone, without Qt's own lines before it.
  [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "^storeconfig: the window needs a graphical desktop" "$work/err" ||
    { echo "FAIL: DISPLAY $display:" >&2; cat "$work/err" >&2; exit 1; }
done
[ ! -e "$work/config.ini" ] || { echo "FAIL: a config.ini was written" >&2; exit 1; }
echo "no desktop: said so, exit code 1"
