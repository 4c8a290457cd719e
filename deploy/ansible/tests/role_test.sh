#!/bin/bash
# The storeconfig role with Debian's ansible-core against three local store
# folders from an inventory, the addresses and passwords in Ansible Vault:
#   role_test.sh <storeconfig-cli>
set -euo pipefail
cli=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/storeconfig-ansible.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Ansible's own files stay in the scratch folder.
export ANSIBLE_ROLES_PATH="$here/../roles" ANSIBLE_LOCAL_TEMP="$work/tmp" \
  ANSIBLE_REMOTE_TEMP="$work/tmp" ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 \
  ANSIBLE_LOCALHOST_WARNING=0 ANSIBLE_FORCE_COLOR=0 ANSIBLE_STDOUT_CALLBACK=default \
  ANSIBLE_VAULT_PASSWORD_FILE="$work/vault-password" HOME="$work/home" LC_ALL=C.UTF-8
mkdir -p "$work/tmp" "$work/home" "$work/menu" "$work/inventory/host_vars"
printf 'vault password of the test\n' >"$work/vault-password"

# The secrets as a vault holds them, one host's each.
secret() {
  printf '%s' "$2" | ansible-vault encrypt_string --stdin-name "$1" 2>/dev/null
  echo
}
declare -A server=([a]=10.1.0.11 [b]=10.1.0.12 [c]=10.1.0.13)
declare -A password=([a]='Pw-a;1 #x' [b]='Pw-b"2' [c]='Pw-c 3')
for s in a b c; do
  mkdir -p "$work/store-$s"
  {
    echo "---"
    echo "storeconfig_dir: $work/store-$s"
    echo "storeconfig_store: 南京路店 $s"
    echo "storeconfig_database: pos_$s"
    secret storeconfig_server "${server[$s]}"
    secret storeconfig_password "${password[$s]}"
  } >"$work/inventory/host_vars/store-$s.yml"
done
cat >"$work/inventory/stores.yml" <<YAML
stores:
  hosts:
    store-a:
    store-b:
    store-c:
  vars:
    ansible_connection: local
    ansible_python_interpreter: /usr/bin/python3
    storeconfig_install: false
    storeconfig_cli: $cli
    storeconfig_menu: $work/menu
    storeconfig_unit: 华东区
    storeconfig_user: pos_user
YAML
cat >"$work/site.yml" <<'YAML'
- name: Store PCs
  hosts: stores
  gather_facts: false
  roles:
    - storeconfig
YAML

run=0
# Runs the playbook (-vvv: all that a log can show) into
# $work/run-N.log; the exit code in $code.
play() {
  run=$((run + 1))
  code=0
  ansible-playbook -vvv -i "$work/inventory" "$work/site.yml" >"$work/run-$run.log" 2>&1 || code=$?
}
# "ok=4 changed=1 ..." of a host's line in the recap.
recap() {
  sed -n "s/^$1 *: *//p" "$work/run-$run.log" | tail -n 1
}
changed() {
  recap "$1" | sed -n 's/.*changed=\([0-9]*\).*/\1/p'
}
failed() {
  recap "$1" | sed -n 's/.*failed=\([0-9]*\).*/\1/p'
}
show_log() {
  cat "$work/run-$run.log" >&2
}

echo "the first run prepares all three stores"
play
[ "$code" -eq 0 ] || { show_log; fail "the first run failed ($code)"; }
for s in a b c; do
  [ "$(changed store-$s)" -ge 1 ] || { show_log; fail "store-$s was not changed"; }
  dir="$work/store-$s"
  [ "$("$cli" --dir "$dir" get STORENAME)" = "南京路店 $s" ] || fail "store-$s: STORENAME"
  [ "$("$cli" --dir "$dir" get UNITNAME)" = 华东区 ] || fail "store-$s: UNITNAME"
  [ "$("$cli" --dir "$dir" get SERVERIPL)" = "${server[$s]}" ] || fail "store-$s: SERVERIPL"
  [ "$("$cli" --dir "$dir" get USERPASSL)" = "${password[$s]}" ] || fail "store-$s: USERPASSL"
  "$cli" --dir "$dir" check >/dev/null || fail "store-$s: check"
  grep -qx "Path=$dir" "$work"/menu/storeconfig-*.desktop || fail "store-$s: no menu entry"
done
[ "$(ls "$work/menu" | wc -l)" -eq 3 ] || fail "not one menu entry per store"
cp -r "$work/store-a" "$work/store-a.before"

echo "a second run changes nothing"
play
[ "$code" -eq 0 ] || { show_log; fail "the second run failed ($code)"; }
for s in a b c; do
  [ "$(changed store-$s)" -eq 0 ] || { show_log; fail "the second run changed store-$s"; }
done
cmp -s "$work/store-a/config.ini" "$work/store-a.before/config.ini" || fail "store-a was rewritten"

echo "a changed variable changes exactly that store"
sed -i 's/^storeconfig_database: pos_b$/storeconfig_database: pos_b2/' \
  "$work/inventory/host_vars/store-b.yml"
play
[ "$code" -eq 0 ] || { show_log; fail "the third run failed ($code)"; }
[ "$(changed store-a)" -eq 0 ] && [ "$(changed store-c)" -eq 0 ] || { show_log; fail "other stores changed"; }
[ "$(changed store-b)" -eq 1 ] || { show_log; fail "store-b: $(recap store-b)"; }
[ "$("$cli" --dir "$work/store-b" get DATABASEL)" = pos_b2 ] || fail "store-b: DATABASEL"

echo "a damaged config.ini fails its store, is left as it is, and the others go on"
sed -i 's/^SERVERIPL=.*/SERVERIPL=SC7Q4M2X9T5R1V8Wnot scrambled/' "$work/store-c/config.ini"
cp "$work/store-c/config.ini" "$work/damaged.ini"
sed -i 's/^storeconfig_database: pos_a$/storeconfig_database: pos_a2/' \
  "$work/inventory/host_vars/store-a.yml"
play
[ "$code" -ne 0 ] || { show_log; fail "the run passed"; }
[ "$(failed store-c)" -eq 1 ] || { show_log; fail "store-c did not fail"; }
[ "$(failed store-a)" -eq 0 ] && [ "$(changed store-a)" -eq 1 ] || { show_log; fail "store-a: $(recap store-a)"; }
grep -q "store-c/config.ini is damaged and was left as it is: SERVERIPL: " "$work/run-$run.log" ||
  { show_log; fail "no clear message for store-c"; }
cmp -s "$work/store-c/config.ini" "$work/damaged.ini" || fail "the damaged file was changed"

echo "a refused password fails its store with the tool's reason, a missing address its own"
cp "$work/store-a.before/config.ini" "$work/store-c/config.ini"
# The password's vault block ends the host's file: one that config.ini
# cannot hold (a character outside code page 936) in its place.
vars="$work/inventory/host_vars/store-c.yml"
sed -i '/^storeconfig_password:/,$d' "$vars"
secret storeconfig_password "pw-😀" >>"$vars"
vars="$work/inventory/host_vars/store-b.yml"
sed -i '/^storeconfig_server:/,/^storeconfig_password:/{/^storeconfig_password:/!d}' "$vars"
grep -q "^storeconfig_server:" "$vars" && fail "the test did not remove store-b's address"
play
[ "$(failed store-c)" -eq 1 ] || { show_log; fail "store-c: $(recap store-c)"; }
grep -q "USERPASSL: a character cannot be stored in config.ini" "$work/run-$run.log" ||
  { show_log; fail "no reason for the refused password"; }
[ "$(failed store-b)" -eq 1 ] || { show_log; fail "store-b: $(recap store-b)"; }
grep -q "storeconfig_server is not set for this store" "$work/run-$run.log" ||
  { show_log; fail "no message for the missing address"; }
[ "$("$cli" --dir "$work/store-b" get SERVERIPL)" = "${server[b]}" ] || fail "store-b lost its address"

echo "no secret in any output"
for log in "$work"/run-*.log; do
  for s in a b c; do
    for value in "${server[$s]}" "${password[$s]}" "pw-😀"; do
      if grep -qF -- "$value" "$log"; then
        fail "$(basename "$log") shows a secret: $value"
      fi
    done
  done
done
echo "all passed"
