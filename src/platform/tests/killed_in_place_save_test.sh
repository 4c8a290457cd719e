#!/bin/bash
# A save that has to rewrite config.ini where it stands (another user's
# writable file in a sticky folder), killed with SIGKILL the moment the
# file changes (the first, second or third time), the value growing and shrinking, in a small file and
# in one of 4 MB: root's check reports what the kill left and writes
# nothing; after one more save, the file is the old one or the new one,
# byte for byte, and no journal is left.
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
    # Killed at the reservation of space (which leaves the old text as it
    # stands), at the first write and at the next change.
    for at_next in "1 saver" "1 root" "2 saver" "2 root" "3 saver" "3 root"; do
      at=${at_next% *}
      next=${at_next#* }
      cp "$work/old" "$shared/config.ini"
      chown 65534:65534 "$shared/config.ini"
      chmod 0666 "$shared/config.ini"
      outcome=$("$killer" "$shared/config.ini" "$at" setpriv --reuid=1234 --regid=1234 --clear-groups \
        "$cli" --dir "$shared" set "UNITNAME=$new_unit" 2>/dev/null)
      rounds=$((rounds + 1))
      [ "$outcome" = killed ] && killed=$((killed + 1))
      is_old_or_new "$shared/config.ini" || torn=$((torn + 1))
      journal_left=$([ -e "$shared/.config.ini.journal" ] && echo yes || echo no)
      # Root's check only looks: it reports the journal and writes nothing.
      cp "$shared/config.ini" "$work/left"
      "$cli" --dir "$shared" check >"$work/check" 2>&1 || true
      cmp -s "$shared/config.ini" "$work/left" || fail "$size file, $change: check wrote config.ini"
      if [ "$journal_left" = yes ]; then
        [ -e "$shared/.config.ini.journal" ] || fail "$size file, $change: check removed the journal"
        grep -q "$shared/.config.ini.journal" "$work/check" ||
          fail "check did not report the journal: $(cat "$work/check")"
      fi
      # One more save finishes it: the saver's own, or root's.
      if [ "$next" = saver ]; then
        saver "$cli" --dir "$shared" set STORENAME=门店 >/dev/null 2>&1 || true
      else
        "$cli" --dir "$shared" set STORENAME=门店 >/dev/null 2>&1 || true
      fi
      is_old_or_new "$shared/config.ini" ||
        fail "$size file, $change, killed ($outcome), after the next start ($next): neither the old file nor the new one"
      [ ! -e "$shared/.config.ini.journal" ] || fail "$size file, $change: the journal was left"
      [ "$(stat -c '%U %a' "$shared/config.ini")" = "nobody 666" ] ||
        fail "$size file, $change: the file's owner or mode changed"
    done
  done
done
# Killed after the space is reserved and before the first byte is written
# (held by strace on its way out of fallocate, then killed): the client
# still reads the old text, nothing added to it, and the next save leaves
# it so. The sanitizers' leak check cannot run under ptrace.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fallocate_call=$([ "$(uname -m)" = x86_64 ] && echo 285 || echo "")
for size in small large; do
  [ -n "$fallocate_call" ] || break
  prepare "$size" "$short" "$long"
  cp "$work/old" "$shared/config.ini"
  chown 65534:65534 "$shared/config.ini"
  chmod 0666 "$shared/config.ini"
  strace -f -qq -o /dev/null -e trace=fallocate -e inject=fallocate:delay_exit=10000000 \
    setpriv --reuid=1234 --regid=65534 --clear-groups \
    "$cli" --dir "$shared" set "UNITNAME=$long" >/dev/null 2>&1 &
  tracer=$!
  saving=
  for _ in $(seq 200); do
    saving=$(pgrep -P "$tracer" || true)
    if [ -n "$saving" ] && [ "$(cut -d' ' -f1 "/proc/$saving/syscall" 2>/dev/null)" = "$fallocate_call" ]; then
      break
    fi
    saving=
    sleep 0.05
  done
  [ -n "$saving" ] || fail "$size file: the save never reserved its space"
  # strace itself would sit out the delay: it goes too, the save first.
  kill -KILL "$saving"
  kill -KILL "$tracer" 2>/dev/null || true
  wait "$tracer" 2>/dev/null || true
  [ -e "$shared/.config.ini.journal" ] || fail "$size file: killed before its journal was made"
  # The journal holds the password too: its saver's and the file's group's
  # to read, no one else's.
  [ "$(stat -c '%u %g %a' "$shared/.config.ini.journal")" = "1234 65534 640" ] ||
    fail "the journal is $(stat -c '%u %g %a' "$shared/.config.ini.journal")"
  cmp -s "$shared/config.ini" "$work/old" ||
    fail "$size file: killed after the reservation, the file is no longer the old text"
  saver "$cli" --dir "$shared" set STORENAME=门店 >/dev/null 2>&1
  is_old_or_new "$shared/config.ini" || fail "$size file: after the reservation, torn by the next save"
  [ ! -e "$shared/.config.ini.journal" ] || fail "$size file: the journal was left"
done

# The test means something only where kills cut saves short.
[ "$killed" -gt 0 ] || fail "no save of $rounds was killed before it ended"
echo "ok: $rounds saves, $killed killed, $torn left half rewritten, each whole after the next start"
