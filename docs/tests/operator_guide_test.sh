#!/bin/sh
# The operator's guide and the README show only pictures that are in
# docs/images/ and that scripts/guide-images.sh makes, each from a
# screenshot that one of the windows' end-to-end tests takes.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
guide=$root/docs/operator-guide.zh_CN.md
script=$root/scripts/guide-images.sh
qt_test=$root/src/qt/program/tests/e2e/storeconfig_e2e.sh
win32_test=$root/src/win32/tests/e2e_test.cpp
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

made=$(sh "$script" --list)
shown=$( (grep -o '(images/[^)]*)' "$guide" | sed 's/^(images\///; s/)$//'
  grep -o '(docs/images/[^)]*)' "$root/README.md" | sed 's/^(docs\/images\///; s/)$//') | sort -u)
[ -n "$shown" ] || fail "the guide shows no picture"
for name in $shown; do
  printf '%s\n' "$made" | grep -qx "$name" || fail "$name is not one that guide-images.sh makes"
  [ -f "$root/docs/images/$name" ] || fail "docs/images/$name is missing"
  case $(head -c 8 "$root/docs/images/$name" | od -An -tx1 | tr -d ' \n') in
    89504e470d0a1a0a) ;;
    *) fail "docs/images/$name is no PNG file" ;;
  esac
done
for name in $made; do
  grep -q "(images/$name)" "$guide" || fail "the guide does not show $name"
done

# Each picture comes from a screenshot its window's test takes.
sh "$script" --sources | while read -r name window shot; do
  case $window in
    qt) grep -Eq "(shot \"\\\$[a-z]+\"|refuse_paste) \"?$shot\"?\$" "$qt_test" ||
      { echo "FAIL: $name: the Qt test takes no screenshot $shot" >&2; exit 1; } ;;
    win32) grep -q "L\"$shot\"" "$win32_test" ||
      { echo "FAIL: $name: the Win32 test takes no screenshot $shot" >&2; exit 1; } ;;
    *) echo "FAIL: $name: no window $window" >&2; exit 1 ;;
  esac
done || status=1

[ "$status" -eq 0 ] && echo "the guide's $(printf '%s\n' "$shown" | wc -l) pictures are in order"
exit "$status"
