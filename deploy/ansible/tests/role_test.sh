#!/bin/bash
# The storeconfig role with Debian's ansible-core, run as the README's
# example runs it, against two local store folders that belong to a store's
# user, the addresses and passwords in Ansible Vault:
#   role_test.sh <storeconfig-cli>
set -euo pipefail
cli=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/storeconfig-ansible.XXXXXX)
# The store's user reaches its folder in here.
chmod 0755 "$work"
. "$(dirname "$0")/../../../src/test_support/shell_helpers.sh"
trap cleanup EXIT

# Ansible's own files stay in the scratch folder.
export ANSIBLE_ROLES_PATH="$here/../roles" ANSIBLE_LOCAL_TEMP="$work/tmp" \
  ANSIBLE_REMOTE_TEMP="$work/tmp" ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 \
  ANSIBLE_LOCALHOST_WARNING=0 ANSIBLE_FORCE_COLOR=0 ANSIBLE_STDOUT_CALLBACK=default \
  ANSIBLE_VAULT_PASSWORD_FILE="$work/vault-password" HOME="$work/home" LC_ALL=C.UTF-8
mkdir -p "$work/tmp" "$work/home" "$work/menu" "$work/local/host_vars"
printf 'vault password of the test\n' >"$work/vault-password"
chmod 0600 "$work/vault-password"

# The README's example, as shipped: its inventory, its playbook, and its
# vault step for each store's secrets. A second inventory, the test's own,
# points each store at a scratch folder on this machine.
cp -r "$here/../examples" "$work/examples"
declare -A server=([store-017]=10.1.0.17 [store-018]=10.1.0.18)
declare -A password=([store-017]='Pw-017;1 #x "q"' [store-018]='Pw-018\2')
declare -A store=([store-017]=南京路店 [store-018]=淮海路店)
stores="store-017 store-018"
for s in $stores; do
  printf '%s\n%s\n' "${server[$s]}" "${password[$s]}" | sh "$work/examples/vault.sh" "$s" 2>/dev/null ||
    fail "vault.sh $s"
  mkdir -p "$work/$s"
  # The store's own user owns its folder, as on a store PC.
  if [ "$(id -u)" -eq 0 ]; then chown 65534:65534 "$work/$s"; fi
  echo "storeconfig_dir: $work/$s" >"$work/local/host_vars/$s.yml"
done
grep -q '^\$ANSIBLE_VAULT' "$work/examples/inventory/host_vars/store-017/vault.yml" ||
  fail "vault.sh did not encrypt"
# The example's become needs sudo, which this machine lacks: the test runs
# as the user it is, root in CI.
cat >"$work/local/stores.yml" <<YAML
stores:
  hosts:
    store-017:
    store-018:
  vars:
    ansible_connection: local
    ansible_become: false
    storeconfig_install: false
    storeconfig_cli: $cli
    storeconfig_menu: $work/menu
YAML

# The README shows the example's files as they are.
for file in inventory/stores.yml inventory/group_vars/stores.yml \
  inventory/host_vars/store-017/vars.yml site.yml fleet.yml; do
  python3 - "$here/../../../README.md" "$work/examples/$file" <<'PY' || fail "the README does not show $file as it is"
import sys
readme = open(sys.argv[1], encoding="utf-8").read()
shown = "".join("    " + line if line.strip() else "\n"
                for line in open(sys.argv[2], encoding="utf-8").read().splitlines(True))
sys.exit(0 if shown in readme else 1)
PY
done

run=0
# Runs the playbook (-vvv: all that a log can show) into
# $work/run-N.log; the exit code in $code.
play() {
  run=$((run + 1))
  code=0
  ansible-playbook -vvv -i "$work/examples/inventory" -i "$work/local" "$work/examples/${playbook:-site.yml}" >"$work/run-$run.log" 2>&1 || code=$?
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

echo "the first run prepares both stores, each file its user's"
play
[ "$code" -eq 0 ] || { show_log; fail "the first run failed ($code)"; }
for s in $stores; do
  [ "$(changed $s)" -ge 1 ] || { show_log; fail "$s was not changed"; }
  dir="$work/$s"
  [ "$("$cli" --dir "$dir" get STORENAME)" = "${store[$s]}" ] || fail "$s: STORENAME"
  [ "$("$cli" --dir "$dir" get UNITNAME)" = 华东区 ] || fail "$s: UNITNAME"
  [ "$("$cli" --dir "$dir" get SERVERIPL)" = "${server[$s]}" ] || fail "$s: SERVERIPL"
  [ "$("$cli" --dir "$dir" get USERPASSL)" = "${password[$s]}" ] || fail "$s: USERPASSL"
  "$cli" --dir "$dir" check >/dev/null || fail "$s: check"
  grep -qx "Path=$dir" "$work"/menu/storeconfig-*.desktop || fail "$s: no menu entry"
  [ "$(stat -c '%u:%g %a' "$dir/config.ini")" = "$(stat -c '%u:%g' "$dir") 644" ] ||
    fail "$s: config.ini is $(stat -c '%u:%g %a' "$dir/config.ini")"
done
[ "$(ls "$work/menu" | wc -l)" -eq 2 ] || fail "not one menu entry per store"
if [ "$(id -u)" -eq 0 ]; then
  setpriv --reuid=65534 --regid=65534 --clear-groups "$cli" --dir "$work/store-017" \
    set STORENAME=南京路店 >/dev/null || fail "the store's user cannot save config.ini"
fi
cp -r "$work/store-017" "$work/store-017.before"

echo "a second run changes nothing"
play
[ "$code" -eq 0 ] || { show_log; fail "the second run failed ($code)"; }
for s in $stores; do
  [ "$(changed $s)" -eq 0 ] || { show_log; fail "the second run changed $s"; }
done
cmp -s "$work/store-017/config.ini" "$work/store-017.before/config.ini" || fail "store-017 was rewritten"

echo "a changed variable changes exactly that store; owner, group and mode as given"
echo "storeconfig_database: pos_18" >>"$work/local/host_vars/store-018.yml"
echo "storeconfig_mode: '0640'" >>"$work/local/host_vars/store-017.yml"
play
[ "$code" -eq 0 ] || { show_log; fail "the third run failed ($code)"; }
[ "$(changed store-018)" -eq 1 ] || { show_log; fail "store-018: $(recap store-018)"; }
[ "$(changed store-017)" -eq 1 ] || { show_log; fail "store-017: $(recap store-017)"; }
[ "$("$cli" --dir "$work/store-018" get DATABASEL)" = pos_18 ] || fail "store-018: DATABASEL"
[ "$("$cli" --dir "$work/store-017" get DATABASEL)" = pos ] || fail "store-017: DATABASEL"
[ "$(stat -c %a "$work/store-017/config.ini")" = 640 ] || fail "store-017: the mode"
sed -i '/storeconfig_mode/d' "$work/local/host_vars/store-017.yml"

echo "a damaged config.ini fails its store, is left as it is, and the others go on"
sed -i 's/^SERVERIPL=.*/SERVERIPL=SC7Q4M2X9T5R1V8Wnot scrambled/' "$work/store-018/config.ini"
cp "$work/store-018/config.ini" "$work/damaged.ini"
echo "storeconfig_database: pos_17" >>"$work/local/host_vars/store-017.yml"
play
[ "$code" -ne 0 ] || { show_log; fail "the run passed"; }
[ "$(failed store-018)" -eq 1 ] || { show_log; fail "store-018 did not fail"; }
[ "$(failed store-017)" -eq 0 ] && [ "$(changed store-017)" -eq 1 ] ||
  { show_log; fail "store-017: $(recap store-017)"; }
grep -q "store-018/config.ini is damaged and was left as it is: SERVERIPL: " "$work/run-$run.log" ||
  { show_log; fail "no clear message for store-018"; }
cmp -s "$work/store-018/config.ini" "$work/damaged.ini" || fail "the damaged file was changed"

echo "fleet.yml: one line per store from the role's fact"
playbook=fleet.yml play
[ "$code" -ne 0 ] || { show_log; fail "the run passed"; }
grep -q '"msg": "store-017: ok"' "$work/run-$run.log" || { show_log; fail "no line for store-017"; }
grep -q '"msg": "store-018: SERVERIPL: ' "$work/run-$run.log" ||
  { show_log; fail "no line for store-018"; }

echo "a refused password fails its store with the tool's reason, a missing address its own"
cp "$work/store-017.before/config.ini" "$work/store-018/config.ini"
printf '%s\n%s\n' "${server[store-018]}" "pw-😀" |
  sh "$work/examples/vault.sh" store-018 2>/dev/null || fail "vault.sh store-018"
echo "storeconfig_server: ''" >>"$work/local/host_vars/store-017.yml"
play
[ "$(failed store-018)" -eq 1 ] || { show_log; fail "store-018: $(recap store-018)"; }
grep -q "USERPASSL: a character cannot be stored in config.ini" "$work/run-$run.log" ||
  { show_log; fail "no reason for the refused password"; }
[ "$(failed store-017)" -eq 1 ] || { show_log; fail "store-017: $(recap store-017)"; }
grep -q "storeconfig_server is not set for this store" "$work/run-$run.log" ||
  { show_log; fail "no message for the missing address"; }
[ "$("$cli" --dir "$work/store-017" get SERVERIPL)" = "${server[store-017]}" ] ||
  fail "store-017 lost its address"

echo "no secret in any output"
for log in "$work"/run-*.log; do
  for s in $stores; do
    for value in "${server[$s]}" "${password[$s]}" "pw-😀"; do
      if grep -qF -- "$value" "$log"; then
        fail "$(basename "$log") shows a secret: $value"
      fi
    done
  done
done
echo "all passed"
