#!/bin/bash
# A save that has to rewrite config.ini where it stands (another user's
# writable file in a sticky folder), killed with SIGKILL the moment the
# file first changes, the value growing and shrinking, in a small file and
# in one of 4 MB: after one more start of storeconfig-cli, the file is the
# old one or the new one, byte for byte, and no journal is left.
#   killed_in_place_save_test.sh <storeconfig-cli> <kill_on_change>
# Runs as root (the saver is uid 1234, the file's owner 65534).
set -euo pipefail
cli=$1
killer=$2
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: needs root, to save as one user into another's file"
  exit 77
fi
. "$(dirname "$0")/../../test_support/shell_helpers.sh"
work=$(mktemp -d /tmp/storeconfig-killed.XXXXXX)
trap cleanup EXIT
chmod 0755 "$work"
export LC_ALL=C.UTF-8
saver() { setpriv --reuid=1234 --regid=1234 --clear-groups "$@"; }
shared=$work/shared
plain=$work/plain
mkdir "$shared" "$plain"
chmod 1777 "$shared"
short=短
long=$(printf '汉%.0s' $(seq 1000))

# The file before the save and the file a whole save makes of it (by a
# replacement, in a folder of root's).
prepare() { # size from to
  : >"$plain/config.ini"
  if [ "$1" = large ]; then
    printf '[history]\r\n' >"$plain/config.ini"
    awk 'BEGIN { for (i = 0; i < 40000; i++) printf "ENTRY%d=%094d\r\n", i, 0 }' >>"$plain/config.ini"
  fi
  "$cli" --dir "$plain" set "UNITNAME=$2" STORENAME=门店 DATABASEL=pos USERIDSAL=sa >/dev/null
  cp "$plain/config.ini" "$work/old"
  "$cli" --dir "$plain" set "UNITNAME=$3" >/dev/null
  cp "$plain/config.ini" "$work/new"
  cmp -s "$work/old" "$work/new" && fail "the save changes nothing"
  return 0
}

is_old_or_new() { cmp -s "$1" "$work/old" || cmp -s "$1" "$work/new"; }

rounds=0
killed=0
torn=0
for size in small large; do
  for change in grow shrink; do
    if [ "$change" = grow ]; then prepare "$size" "$short" "$long"; else prepare "$size" "$long" "$short"; fi
    new_unit=$([ "$change" = grow ] && echo "$long" || echo "$short")
    for next in saver root saver root; do
      cp "$work/old" "$shared/config.ini"
      chown 65534:65534 "$shared/config.ini"
      chmod 0666 "$shared/config.ini"
      outcome=$("$killer" "$shared/config.ini" setpriv --reuid=1234 --regid=1234 --clear-groups \
        "$cli" --dir "$shared" set "UNITNAME=$new_unit" 2>/dev/null)
      rounds=$((rounds + 1))
      [ "$outcome" = killed ] && killed=$((killed + 1))
      is_old_or_new "$shared/config.ini" || torn=$((torn + 1))
      journal_left=$([ -e "$shared/.config.ini.journal" ] && echo yes || echo no)
      # One more start: the saver's own, or root's check.
      if [ "$next" = saver ]; then
        saver "$cli" --dir "$shared" show >/dev/null 2>&1 || true
      else
        "$cli" --dir "$shared" check >"$work/check" 2>&1 || true
        if [ "$journal_left" = yes ]; then
          grep -q "was finished from $shared/.config.ini.journal" "$work/check" ||
            grep -q "was removed" "$work/check" || fail "check did not report the journal: $(cat "$work/check")"
        fi
      fi
      is_old_or_new "$shared/config.ini" ||
        fail "$size file, $change, killed ($outcome), after the next start ($next): neither the old file nor the new one"
      [ ! -e "$shared/.config.ini.journal" ] || fail "$size file, $change: the journal was left"
      [ "$(stat -c '%U %a' "$shared/config.ini")" = "nobody 666" ] ||
        fail "$size file, $change: the file's owner or mode changed"
    done
  done
done
# The test means something only where kills cut saves short.
[ "$killed" -gt 0 ] || fail "no save of $rounds was killed before it ended"
echo "ok: $rounds saves, $killed killed, $torn left half rewritten, each whole after the next start"
