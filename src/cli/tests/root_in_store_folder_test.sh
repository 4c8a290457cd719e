#!/bin/bash
# storeconfig-cli run by root in folders that a store's user controls: no
# link of that user, wherever it stands on the path, leads root's writes
# elsewhere, and a folder swapped while root saves redirects nothing.
#   root_in_store_folder_test.sh <storeconfig-cli>
# Runs as root (the store's user is 65534); elsewhere it is skipped.
set -euo pipefail
cli=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: needs root, to act as root in another user's folder"
  exit 77
fi
. "$(dirname "$0")/../../test_support/shell_helpers.sh"
work=$(mktemp -d /tmp/storeconfig-hostile.XXXXXX)
trap cleanup EXIT
chmod 0755 "$work"
as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }

# Root's folders, which the store's user may not write, and the user's home.
root_dir=$work/etc
mkdir -p "$root_dir/pos" "$work/home"
printf 'root:secret\n' >"$root_dir/config.ini"
chmod 0600 "$root_dir/config.ini"
chown 65534:65534 "$work/home"
home=$work/home

# Nothing of root's folder changed: no new file, the one there as it was.
root_untouched() {
  [ "$(find "$root_dir" -newer "$work/mark" | wc -l)" = 0 ] || return 1
  [ "$(cat "$root_dir/config.ini")" = "root:secret" ] || return 1
  [ "$(stat -c '%U %a' "$root_dir/config.ini")" = "root 600" ] || return 1
  [ ! -e "$root_dir/pos/config.ini" ]
}

# A link of the user's at each place on the path: the store folder itself,
# a folder above it, config.ini, and a link that `..` would climb out of.
# Each case: what the user makes in their home, the --dir root is given,
# and the link the refusal names.
cases=(
  "ln -s $root_dir $home/pos|$home/pos|$home/pos"
  "mkdir $home/pos; ln -s $root_dir $home/pos/sub|$home/pos/sub|$home/pos/sub"
  "ln -s $root_dir $home/up|$home/up/pos|$home/up"
  "mkdir $home/pos; ln -s $root_dir/config.ini $home/pos/config.ini|$home/pos|$home/pos/config.ini"
  "mkdir -p $home/pos; ln -s $root_dir/pos $home/pos/down|$home/pos/down/..|$home/pos/down"
)
for case in "${cases[@]}"; do
  IFS='|' read -r make dir link <<<"$case"
  rm -rf "${home:?}"/*
  as_user sh -c "$make"
  touch "$work/mark"
  sleep 0.01
  for command in "set UNITNAME=x" "show" "get UNITNAME" "check"; do
    # shellcheck disable=SC2086
    if "$cli" --dir "$dir" $command >"$work/out" 2>"$work/tool.log"; then
      fail "root's $command in $dir succeeded through $link"
    fi
    # check tells it among its findings, the others on standard error.
    cat "$work/out" >>"$work/tool.log"
    grep -q "symbolic link of user 65534" "$work/tool.log" ||
      fail "root's $command in $dir does not name the user's link"
    grep -qF "$link" "$work/tool.log" || fail "root's $command in $dir does not name $link"
    grep -q secret "$work/out" "$work/tool.log" && fail "root's $command in $dir read root's file"
  done
  root_untouched || fail "root's set in $dir changed $root_dir"
done

# Root's own links are followed, anywhere on the path.
rm -rf "${home:?}"/*
as_user mkdir "$home/pos"
ln -s "$home" "$work/store-link"
"$cli" --dir "$work/store-link/pos" set UNITNAME=总部 >"$work/tool.log" 2>&1 ||
  fail "a set through root's own link failed"
[ "$("$cli" --dir "$home/pos" get UNITNAME)" = 总部 ] || fail "the set through root's link"
[ "$(stat -c %U "$home/pos/config.ini")" = nobody ] ||
  fail "a new config.ini in the user's folder is not the user's"

# The user swaps the store folder for a link to root's folder and back, as
# fast as they can, while root saves a hundred times: nothing lands in
# root's folder.
rm -rf "${home:?}"/*
as_user mkdir "$home/pos" "$home/pos.real"
as_user ln -s "$root_dir/pos" "$home/pos.link"
touch "$work/mark"
as_user bash -c "
  cd '$home'
  while [ ! -e '$work/stop' ]; do
    mv -T pos pos.real; mv -T pos.link pos; mv -T pos pos.link; mv -T pos.real pos
  done" &
swapper=$!
for saves in $(seq 100); do
  "$cli" --dir "$home/pos" set "UNITNAME=$saves" >/dev/null 2>&1 || true
done
touch "$work/stop"
wait "$swapper" || true
root_untouched || fail "of $saves saves while the folder was swapped, some wrote into $root_dir"
find "$home" -name config.ini -newer "$work/mark" | grep -q . || fail "no save of $saves landed"
echo "ok: $saves saves with the folder swapped, none outside the store's folder"

# A folder its group shares (set-group-ID, group-writable): the config.ini
# root makes there is the group's to write too, so that any of its
# operators can save, and nobody else's to read; one that is there keeps
# its mode.
shared=$work/shared
mkdir "$shared"
chgrp 65534 "$shared"
chmod 2775 "$shared"
(umask 022 && "$cli" --dir "$shared" set UNITNAME=a >"$work/tool.log" 2>&1) ||
  fail "root's set in a shared folder"
[ "$(stat -c '%a %G' "$shared/config.ini")" = "660 nogroup" ] ||
  fail "root's new config.ini in a shared folder is $(stat -c '%a %G' "$shared/config.ini")"
setpriv --reuid=1234 --regid=65534 --clear-groups "$cli" --dir "$shared" set UNITNAME=b \
  >"$work/tool.log" 2>&1 || fail "an operator of the group cannot save root's new config.ini"
chmod 0644 "$shared/config.ini"
"$cli" --dir "$shared" set UNITNAME=c >/dev/null
[ "$(stat -c %a "$shared/config.ini")" = 644 ] || fail "a save changed an existing file's mode"

# Owner, group and mode given by store IT, on the file itself; a dry run
# prints the same lines and writes nothing.
owned=$work/owned
mkdir "$owned"
"$cli" --dir "$owned" set --dry-run --owner nobody --group 65534 --mode 0640 UNITNAME=a \
  >"$work/out" 2>"$work/tool.log" || fail "a dry run"
printf 'changed   UNITNAME\nchanged   owner\nchanged   group\nchanged   mode\n' |
  diff - "$work/out" >&2 || fail "a dry run's lines"
[ -z "$(ls -A "$owned")" ] || fail "a dry run wrote into the folder"
"$cli" --dir "$owned" set --owner nobody --group 65534 --mode 0600 UNITNAME=a >"$work/out" 2>"$work/tool.log" ||
  fail "set with an owner"
diff "$work/out" - <<<"$(printf 'changed   UNITNAME\nchanged   owner\nchanged   group\nchanged   mode')" >&2 ||
  fail "set's lines"
[ "$(stat -c '%U %G %a' "$owned/config.ini")" = "nobody nogroup 600" ] || fail "owner and mode"
"$cli" --dir "$owned" set --owner nobody --mode 0600 UNITNAME=a >"$work/out"
printf 'unchanged UNITNAME\nunchanged owner\nunchanged mode\n' | diff - "$work/out" >&2 ||
  fail "a second set's lines"
for bad in "--owner no-such-user" "--group no-such-group" "--mode 8" "--mode rw-r--r--"; do
  # shellcheck disable=SC2086
  if "$cli" --dir "$owned" set $bad UNITNAME=z >/dev/null 2>"$work/tool.log"; then fail "set $bad"; fi
  [ "$("$cli" --dir "$owned" get UNITNAME)" = a ] || fail "set $bad wrote the value"
done
# A file with a second name elsewhere (a hard link to root's file, where
# the kernel lets a user make one) is given to no one.
rm "$owned/config.ini"
printf '[unitsinfo]\nUNITNAME=a\n' >"$root_dir/linked.ini"
chmod 0600 "$root_dir/linked.ini"
ln "$root_dir/linked.ini" "$owned/config.ini"
if "$cli" --dir "$owned" set --owner nobody UNITNAME=a >/dev/null 2>"$work/tool.log"; then
  fail "set --owner gave away a file with a second name"
fi
grep -q "hard links" "$work/tool.log" || fail "the refusal of a file with a second name"
[ "$(stat -c '%U %a' "$root_dir/linked.ini")" = "root 600" ] || fail "root's linked file was given away"
# The same where the set changes a value too, or only tells what it
# would do: refused before anything is written, and no copy of root's
# file, with its secret and the edit, is given to anyone.
printf 'root:secret\n[unitsinfo]\nUNITNAME=a\n' >"$root_dir/secret.ini"
chmod 0600 "$root_dir/secret.ini"
for command in "set --owner 65534 UNITNAME=x" "set --dry-run --owner 65534 UNITNAME=x" \
  "set --mode 0644 UNITNAME=x" "apply --group 65534 UNITNAME=x"; do
  rm -rf "$owned" && mkdir "$owned"
  ln "$root_dir/secret.ini" "$owned/config.ini"
  # shellcheck disable=SC2086
  if "$cli" --dir "$owned" $command >"$work/out" 2>"$work/tool.log"; then
    fail "$command on a file with a second name succeeded"
  fi
  grep -q "hard links" "$work/tool.log" || fail "$command: the refusal of a file with a second name"
  grep -qE '^changed|"changed":\["' "$work/out" && fail "$command told of a change it did not make"
  [ "$owned/config.ini" -ef "$root_dir/secret.ini" ] || fail "$command replaced config.ini"
  [ "$(ls -A "$owned")" = config.ini ] || fail "$command left $(ls -A "$owned") in the folder"
  [ "$(stat -c '%U %a %h' "$root_dir/secret.ini")" = "root 600 2" ] ||
    fail "$command changed root's file: $(stat -c '%U %a %h' "$root_dir/secret.ini")"
  [ "$(cat "$root_dir/secret.ini")" = "$(printf 'root:secret\n[unitsinfo]\nUNITNAME=a')" ] ||
    fail "$command wrote into root's file"
  if find "$work" -user 65534 -type f -exec grep -l secret {} + | grep -q .; then
    fail "$command gave the store's user a copy of root's file"
  fi
done
# A user's own set that asks for what the user may not give (a group the
# user is not in, root as the owner) fails with config.ini as it was, byte
# for byte, where the folder takes a new file (the user's folder) and where
# the file is rewritten in place (root's folder); what the user may give
# goes with the values, told as before.
mine=$work/mine
for folder_owner in 65534 0; do
  rm -rf "$mine" && mkdir "$mine"
  chown "$folder_owner:$folder_owner" "$mine"
  printf '[unitsinfo]\r\nUNITNAME=a\r\n' >"$mine/config.ini"
  chown 65534:65534 "$mine/config.ini"
  chmod 0644 "$mine/config.ini"
  cp -p "$mine/config.ini" "$work/before"
  for asked in "--group 0" "--owner 0" "--mode 0600 --group 0"; do
    # shellcheck disable=SC2086
    if as_user "$cli" --dir "$mine" set $asked UNITNAME=b >"$work/out" 2>"$work/tool.log"; then
      fail "the user's set $asked in a folder of user $folder_owner succeeded"
    fi
    cmp -s "$work/before" "$mine/config.ini" ||
      fail "the user's failed set $asked in a folder of user $folder_owner changed config.ini"
    [ "$(stat -c '%U %G %a' "$mine/config.ini")" = "nobody nogroup 644" ] ||
      fail "the user's failed set $asked: $(stat -c '%U %G %a' "$mine/config.ini")"
    [ "$(ls -A "$mine")" = config.ini ] || fail "the user's failed set $asked left $(ls -A "$mine")"
  done
  as_user "$cli" --dir "$mine" set --group 65534 --mode 0600 UNITNAME=b >"$work/out" \
    2>"$work/tool.log" || fail "the user's set --mode in a folder of user $folder_owner"
  printf 'changed   UNITNAME\nunchanged group\nchanged   mode\n' | diff - "$work/out" >&2 ||
    fail "the user's set --mode: its lines"
  [ "$(stat -c '%U %G %a' "$mine/config.ini")" = "nobody nogroup 600" ] ||
    fail "the user's set --mode: $(stat -c '%U %G %a' "$mine/config.ini")"
  [ "$(as_user "$cli" --dir "$mine" get UNITNAME)" = b ] || fail "the user's set --mode: its value"
done
echo "ok: shared folders, owner and mode"
