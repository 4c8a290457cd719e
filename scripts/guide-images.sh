#!/bin/sh
# Copies the screenshots that the windows' end-to-end tests take (Qt on
# Linux, Win32 under Wine, both at 96 dpi) into docs/images/, under the
# names that the operator's guide and the README show:
#   guide-images.sh [native build folder] [Windows build folder]
#     (by default build/ and build/windows/, as scripts/test.sh makes them;
#     run the test command first, which takes the pictures)
#   guide-images.sh --list      the pictures it makes, one name a line
#   guide-images.sh --sources   each with the window and the test's name
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

# docs/images/<name>   the window   the screenshot's name in its test
table="
qt-window.png            qt     03-window-filled
qt-window-empty.png      qt     02-window-empty
qt-first-start.png       qt     01-error-box-first-start
qt-saved.png             qt     04-saved-box
qt-damaged.png           qt     07-damaged-address-box
qt-unreadable.png        qt     12-unreadable-box
qt-refused-write.png     qt     06-refused-write-box
qt-too-long.png          qt     08-too-long-box
qt-line-break.png        qt     09-line-break-box
qt-character.png         qt     10-character-box
win32-window.png         win32  03-window-filled
win32-window-empty.png   win32  02-window-empty
win32-first-start.png    win32  01-error-box-first-start
win32-saved.png          win32  04-saved-box
win32-damaged.png        win32  07-damaged-address-box
win32-refused-write.png  win32  06-refused-write-box
win32-file-in-use.png    win32  11-file-in-use-box
win32-too-long.png       win32  08-too-long-box
win32-character.png      win32  10-character-box
"

case ${1:-} in
  --list)
    printf '%s\n' "$table" | awk 'NF { print $1 }'
    exit 0
    ;;
  --sources)
    printf '%s\n' "$table" | awk 'NF'
    exit 0
    ;;
esac

native=${1:-$root/build}
windows=${2:-$native/windows}
qt_shots=$native/src/qt/program/e2e-screenshots
win32_shots=$windows/src/win32/tests/e2e-screenshots

missing=0
printf '%s\n' "$table" | awk 'NF' >"${TMPDIR:-/tmp}/guide-images.$$"
while read -r name window shot; do
  case $window in
    qt) from=$qt_shots/$shot.png ;;
    win32) from=$win32_shots/$shot.png ;;
  esac
  if [ -f "$from" ]; then
    cp "$from" "$root/docs/images/$name"
  else
    echo "guide-images.sh: no $from; run the tests first" >&2
    missing=1
  fi
done <"${TMPDIR:-/tmp}/guide-images.$$"
rm -f "${TMPDIR:-/tmp}/guide-images.$$"
exit "$missing"
