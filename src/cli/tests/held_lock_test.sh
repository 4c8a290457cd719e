#!/bin/bash
# root's writes in a store folder whose lock another user holds: any user
# who may list a folder may take its lock, so root waits only as long as
# --wait says, then fails, naming the holder, and writes nothing.
#   held_lock_test.sh <storeconfig-cli>
# Runs as root (the other user is 65534); elsewhere it is skipped.
set -euo pipefail
cli=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: needs root, to hold the lock as another user"
  exit 77
fi
. "$(dirname "$0")/../../test_support/shell_helpers.sh"
work=$(mktemp -d /tmp/storeconfig-held-lock.XXXXXX)
trap cleanup EXIT
chmod 0755 "$work"
# Each run of the program under test at most this long: a run that waits
# for the lock without end fails the test instead of hanging it.
bounded() { timeout 60 "$@"; }

# root's store folder, which user 65534 may list but not write.
store=$work/store
mkdir "$store"
chmod 0755 "$store"
"$cli" --dir "$store" set STORENAME=before UNITNAME=u >/dev/null
cp -p "$store/config.ini" "$work/config.before"

# hold_lock SECONDS: user 65534 takes the folder's lock with `flock` for
# SECONDS; returns once it is held, flock's pid in $holder. flock and its
# sleep are a process group of their own, which release_lock ends.
hold_lock() {
  setsid setpriv --reuid=65534 --regid=65534 --clear-groups flock "$store" sleep "$1" \
    </dev/null >/dev/null 2>&1 &
  holder=$!
  for _ in $(seq 1000); do
    if ! flock --nonblock "$store" true; then return 0; fi
    sleep 0.01
  done
  fail "user 65534 could not take the lock on $store"
}

release_lock() {
  kill -- "-$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  holder=
}
on_cleanup() { if [ -n "${holder:-}" ]; then release_lock; fi; }

unchanged() {
  cmp -s "$work/config.before" "$store/config.ini" || return 1
  [ "$(ls -A "$store")" = config.ini ]
}

# Held throughout: each writing command fails, exit 1, with the write's
# failure naming the holder, and config.ini keeps its bytes.
hold_lock 30
reason="another program (flock, pid $holder) holds the store folder's lock"
# command                                 waited
for case in "set --wait 1 STORENAME=x      |1 second" \
            "set --wait 0.5 STORENAME=x    |0.5 seconds" \
            "set --wait 0 --dry-run STORENAME=x|0 seconds" \
            "apply --wait 1 STORENAME=x    |1 second"; do
  IFS='|' read -r command waited <<<"$case"
  code=0
  # shellcheck disable=SC2086
  bounded "$cli" --dir "$store" $command >"$work/out" 2>"$work/tool.log" || code=$?
  [ "$code" = 1 ] || fail "$command with the lock held: exit $code, expected 1"
  message="Unable to write to $store/config.ini: $reason; waited $waited for it"
  [ "$(cat "$work/tool.log")" = "storeconfig-cli: $message" ] ||
    fail "$command with the lock held: the message"
  case $command in
    apply*)
      grep -qF "\"ok\":false,\"failure\":\"$message\"" "$work/out" ||
        fail "apply's document does not tell the held lock: $(cat "$work/out")"
      ;;
    *) [ ! -s "$work/out" ] || fail "$command with the lock held printed $(cat "$work/out")" ;;
  esac
  unchanged || fail "$command with the lock held changed the store folder"
done
# Seen from another pid namespace the holder has no pid: the failure
# names no one.
if unshare --pid --fork --mount-proc true 2>/dev/null; then
  code=0
  bounded unshare --pid --fork --mount-proc "$cli" --dir "$store" set --wait 0 STORENAME=x \
    >/dev/null 2>"$work/tool.log" || code=$?
  [ "$code" = 1 ] || fail "a set in another pid namespace with the lock held: exit $code"
  [ "$(cat "$work/tool.log")" = "storeconfig-cli: Unable to write to $store/config.ini: another \
program holds the store folder's lock; waited 0 seconds for it" ] ||
    fail "a set in another pid namespace: the message"
  unchanged || fail "a set in another pid namespace changed the store folder"
else
  echo "note: no pid namespace here; the holder that cannot be named is not tried"
fi
release_lock
echo "ok: with the lock held, set and apply fail and name the holder"

# Released before the deadline: the set goes through.
hold_lock 1
bounded "$cli" --dir "$store" set --wait 30 STORENAME=x >"$work/out" 2>"$work/tool.log" ||
  fail "a set while the lock was held for a second"
[ "$(cat "$work/out")" = "changed   STORENAME" ] || fail "the set's line: $(cat "$work/out")"
[ "$("$cli" --dir "$store" get STORENAME)" = x ] || fail "the set did not write STORENAME"
release_lock
echo "ok: a lock released within the wait is taken"

# A --wait that is no number of seconds is refused before anything.
cp -p "$store/config.ini" "$work/config.before"
for wait in -1 abc inf nan ""; do
  code=0
  bounded "$cli" --dir "$store" set --wait "$wait" STORENAME=y >/dev/null 2>"$work/tool.log" || code=$?
  [ "$code" = 2 ] || fail "--wait '$wait': exit $code, expected 2"
  grep -qF -- "--wait: $wait is no number of seconds" "$work/tool.log" ||
    fail "--wait '$wait': the message"
  unchanged || fail "--wait '$wait' changed the store folder"
done
echo "ok: --wait takes seconds only"
