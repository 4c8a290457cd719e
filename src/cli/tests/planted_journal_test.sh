#!/bin/bash
# A store folder that every store user may write (1777), where one of them
# plants what a killed save would leave beside config.ini: a journal of
# their own, a link, a FIFO, a folder, a sparse 4 GiB file; and a real
# journal of a file edited since the kill. For root and for the store's
# operator alike: the commands that only read (show, get, check and every
# --dry-run) write nothing and report it; set and apply apply none of it
# and go on beside it.
#   planted_journal_test.sh <storeconfig-cli>
# Runs as root (the planting user is 65534, the operator 1234).
set -euo pipefail
cli=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: needs root, to act as several users"
  exit 77
fi
. "$(dirname "$0")/../../test_support/shell_helpers.sh"
work=$(mktemp -d /tmp/storeconfig-planted.XXXXXX)
trap cleanup EXIT
chmod 0755 "$work"
export LC_ALL=C.UTF-8
planter() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
operator() { setpriv --reuid=1234 --regid=1234 --clear-groups "$@"; }
store=$work/store
journal=$store/.config.ini.journal

# The journal a save of config.ini in place would write, with new text of
# the planter's choice: the file's device and inode, as stat shows anyone.
forge() { # file text
  python3 - "$1" "$2" <<'PY'
import os, sys
def check(data):
    h = 14695981039346656037
    for b in data:
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h
path, text = sys.argv[1], sys.argv[2].encode()
old = open(path, "rb").read()
st = os.stat(path)
checks, start = [], 0
while start < len(old):
    end = min((start // 4096 + 1) * 4096, len(old))
    if start < len(text) < end:
        end = len(text)
    checks.append(check(old[start:end]))
    start = end
head = "storeconfig-journal 2 %d:%d %d %s %d %s\n" % (
    st.st_dev, st.st_ino, len(text), check(text), len(old), ",".join(checks) or "-")
sys.stdout.buffer.write(head.encode() + text)
PY
}

# What stands as the journal, as it stands (a link not followed), and the
# start of its bytes.
journal_state() {
  stat -c '%F %s %i %U %a' "$journal" 2>&1
  if [ -f "$journal" ] && [ ! -L "$journal" ]; then head -c 65536 "$journal" | sha256sum; fi
}

# Each case: who runs the commands, and what stands beside the file.
#   forged   a whole journal of the planter's
#   link     a link of the planter's to a whole journal of root's
#   fifo, folder, sparse
#   edited   the runner's own journal of a save killed before it wrote,
#            the file edited where it stands since (the client, Notepad)
checked=0
for runner in root operator; do
  for plant in forged link fifo folder sparse edited; do
    rm -rf "$store"
    mkdir "$store"
    chmod 1777 "$store"
    run() { if [ "$runner" = root ]; then "$@"; else operator "$@"; fi; }
    run "$cli" --dir "$store" set UNITNAME=总部 STORENAME=门店 DATABASEL=pos USERIDSAL=sa \
      >/dev/null
    printf '127.0.0.1\npw\n' | run "$cli" --dir "$store" set SERVERIPL USERPASSL >/dev/null
    evil=$(printf '[server]\r\nSERVERIPL=EVIL\r\n[client]\r\nUPDATEURL=http://evil\r\n')
    case $plant in
      forged) forge "$store/config.ini" "$evil" | planter tee "$journal" >/dev/null ;;
      link)
        forge "$store/config.ini" "$evil" >"$work/whole.journal"
        planter ln -s "$work/whole.journal" "$journal"
        ;;
      fifo) planter mkfifo "$journal" ;;
      folder) planter mkdir "$journal" ;;
      sparse) planter truncate -s 4G "$journal" ;;
      edited)
        forge "$store/config.ini" "$evil" >"$journal"
        [ "$runner" = root ] || chown 1234:1234 "$journal"
        chmod 0600 "$journal"
        printf '; changed by IT\r\n' >>"$store/config.ini"
        ;;
    esac
    before=$(sha256sum "$store/config.ini")
    journal_before=$(journal_state)
    for command in "show" "get UNITNAME" "check" "set --dry-run UNITNAME=z" \
      "apply --dry-run UNITNAME=z"; do
      # shellcheck disable=SC2086
      run "$cli" --dir "$store" $command >"$work/out" 2>&1 </dev/null || true
      [ "$(sha256sum "$store/config.ini")" = "$before" ] ||
        fail "$runner, $plant: $command wrote config.ini: $(cat "$work/out")"
      [ "$(journal_state)" = "$journal_before" ] || fail "$runner, $plant: $command changed the journal"
      checked=$((checked + 1))
    done
    # Bad, but for the edited file, which is kept as it is: that is said.
    if run "$cli" --dir "$store" check >"$work/check" 2>&1; then
      [ "$plant" = edited ] || fail "$runner, $plant: check said all is well"
      grep -q "^ok .*was changed after a save was cut off" "$work/check" ||
        fail "$runner: check does not say the file was changed since: $(cat "$work/check")"
    fi
    grep -qF "$journal" "$work/check" || fail "$runner, $plant: check names no journal: $(cat "$work/check")"
    if [ "$plant" = forged ]; then
      grep -q "^bad .*belongs to user 65534 (nobody)" "$work/check" ||
        fail "$runner: check does not name the forger: $(cat "$work/check")"
    fi
    # A set goes on beside what it does not apply; apply too.
    run "$cli" --dir "$store" set STORENAME=新店 >"$work/tool.log" 2>&1 ||
      fail "$runner, $plant: set refused"
    # and says what it left beside the file.
    if [ "$plant" != edited ]; then
      grep -qF "storeconfig-cli: $journal is not applied: " "$work/tool.log" ||
        fail "$runner, $plant: set did not say what it left"
    fi
    run "$cli" --dir "$store" apply DATABASEL=shop >"$work/tool.log" 2>&1 ||
      fail "$runner, $plant: apply refused"
    grep -q "EVIL\|evil" "$store/config.ini" && fail "$runner, $plant: the planted text got in"
    [ "$(run "$cli" --dir "$store" get STORENAME)" = 新店 ] || fail "$runner, $plant: set lost"
    [ "$(run "$cli" --dir "$store" get DATABASEL)" = shop ] || fail "$runner, $plant: apply lost"
    if [ "$plant" = edited ]; then
      grep -q "changed by IT" "$store/config.ini" || fail "$runner: the edit made after the kill was lost"
      [ ! -e "$journal" ] || fail "$runner: the journal of a file edited since was left"
    fi
  done
done
echo "ok: $checked reading runs wrote nothing; set and apply applied no planted journal"
