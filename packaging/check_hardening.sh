#!/bin/sh
# Whether the programs of a package carry Debian's hardening:
#   check_hardening.sh <package.deb>...
# lintian reports what is missing, but for the fortified functions its test
# is a guess: a program whose calls all have sizes the compiler can prove
# needs no checked variant, and is reported all the same (storeconfig-cli
# is). For those, the window, which does call one, must import a checked
# function (__*_chk), as only _FORTIFY_SOURCE gives it.
set -eu
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
for deb in "$@"; do
  notes=$(lintian -I --pedantic "$deb" 2>&1 | grep hardening | grep -v hardening-no-fortify-functions ||
    true)
  if [ -n "$notes" ]; then
    echo "lintian: $notes" >&2
    exit 1
  fi
  dpkg-deb -x "$deb" "$root"
done
if ! nm -D "$root/usr/bin/storeconfig" | grep -q '_chk@'; then
  echo "storeconfig calls no fortified function: built without _FORTIFY_SOURCE" >&2
  exit 1
fi
