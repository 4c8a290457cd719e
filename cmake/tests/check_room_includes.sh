#!/bin/sh
# Each room of src/ includes only rooms below it: the failure base, the
# text encodings, the platform, the INI layer and the text conversion, the
# settings, the window's description and logic, the front ends; the tests'
# support above them all. Usage: check_room_includes.sh SOURCE_DIR
cd "$1/src" || exit 1
rank() {
  case $1 in
    errors) echo 0 ;; encodings) echo 1 ;; platform) echo 2 ;; ini) echo 3 ;; text) echo 3 ;;
    settings) echo 4 ;; form) echo 5 ;; cli|qt|win32) echo 6 ;; test_support) echo 7 ;; *) echo 9 ;;
  esac
}
status=0
for f in $(find . -name '*.cpp' -o -name '*.h' -o -name '*.h.in' | sed 's|^\./||'); do
  room=${f%%/*}
  case $f in */tests/*|*/fuzz/*) continue ;; esac
  mine=$(rank "$room")
  for inc in $(sed -n 's/^#include "\([a-z_0-9]*\)\/.*"/\1/p' "$f" | sort -u); do
    [ "$inc" = "$room" ] && continue
    if [ "$(rank "$inc")" -ge "$mine" ]; then echo "$f includes $inc"; status=1; fi
  done
done
exit $status
