#!/bin/bash
# The storeconfig role with Debian's ansible-core, run as docs/deploy-linux.md's
# example runs it (from deploy/ansible/examples, whose ansible.cfg names the
# role's folder), against two local store folders that belong to a store's
# user, the addresses and passwords in Ansible Vault:
#   role_test.sh <storeconfig-cli>
# As root (as in CI) it also installs and purges two empty packages of its
# own from .deb files, and lets the folders' user race the role with a
# symbolic link to a file of root's.
set -euo pipefail
cli=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/storeconfig-ansible.XXXXXX)
# The store's user reaches its folder in here.
chmod 0755 "$work"
. "$(dirname "$0")/../../../src/test_support/shell_helpers.sh"
attackers=""
stub_packages="storeconfig-roletest storeconfig-roletest-cli"
installs=false
on_cleanup() {
  local pid
  for pid in $attackers; do kill "$pid" 2>/dev/null || true; done
  if [ "$installs" = true ]; then dpkg --purge $stub_packages >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT

# Ansible's own files stay in the scratch folder; the role is found as the
# docs/deploy-linux.md's command finds it, through the example's ansible.cfg, which also
# says whether the modules reach the store PC as files or on standard input.
unset ANSIBLE_CONFIG ANSIBLE_ROLES_PATH ANSIBLE_PIPELINING
export ANSIBLE_LOCAL_TEMP="$work/tmp" \
  ANSIBLE_REMOTE_TEMP="$work/tmp" ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 \
  ANSIBLE_LOCALHOST_WARNING=0 ANSIBLE_FORCE_COLOR=0 ANSIBLE_STDOUT_CALLBACK=default \
  ANSIBLE_VAULT_PASSWORD_FILE="$work/vault-password" HOME="$work/home" LC_ALL=C.UTF-8
mkdir -p "$work/tmp" "$work/home" "$work/local/host_vars"
printf 'vault password of the test\n' >"$work/vault-password"
chmod 0600 "$work/vault-password"

# The example of docs/deploy-linux.md, as shipped: its inventory, its playbook, and its
# vault step for each store's secrets. A second inventory, the test's own,
# points each store at a scratch folder on this machine.
cp -r "$here/../examples" "$work/examples"
declare -A server=([store-017]=198.51.100.17 [store-018]=198.51.100.18)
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

# Two packages of the test's own, empty, in two versions, the one
# depending on the other of its version as the window depends on
# storeconfig-cli: built where dpkg-deb is (for check mode), installed for
# real only as root where apt can install them, and purged again. The
# packages are the machine's: one run of this test at a time has them
# (another build tree's waits).
make_deb() {
  local root="$work/debs/$1-$2"
  mkdir -p "$root/DEBIAN"
  {
    echo "Package: $1"
    echo "Version: $2"
    echo "Architecture: all"
    echo "Maintainer: storeconfig role test <root@localhost>"
    if [ -n "${3:-}" ]; then echo "Depends: $3"; fi
    echo "Description: empty package of the storeconfig role's test"
    echo " It holds no file."
  } >"$root/DEBIAN/control"
  dpkg-deb --root-owner-group --build "$root" "$work/debs/${1}_${2}_all.deb" >/dev/null
}
debs() {
  echo "[$work/debs/storeconfig-roletest_$1_all.deb, $work/debs/storeconfig-roletest-cli_$1_all.deb]"
}
installed_versions() {
  dpkg-query --show --showformat '${db:Status-Abbrev}${Version} ' $stub_packages 2>/dev/null || true
}
debs_built=false
if command -v dpkg-deb >/dev/null && command -v dpkg-query >/dev/null; then
  for version in 0.1 0.2 0.3; do
    make_deb storeconfig-roletest-cli $version
    make_deb storeconfig-roletest $version "storeconfig-roletest-cli (= $version)"
  done
  debs_built=true
fi
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null && [ "$debs_built" = true ] &&
  exec 9>"$([ -d /run/lock ] && echo /run/lock || echo /tmp)/storeconfig-role-test.lock" &&
  flock --wait 400 9; then
  # (what a test that was stopped left behind)
  dpkg --purge $stub_packages >/dev/null 2>&1 || true
  if apt-get install --simulate "$work"/debs/*_0.1_all.deb >/dev/null 2>&1; then installs=true; fi
fi
[ "$installs" = true ] ||
  echo "not installing packages (not root, apt cannot install here, or another run has them)"

# While storeconfig-cli runs (the role's module with it), no file on the
# store PC holds a secret in the clear: not Ansible's files (its module and
# its arguments) in the machine's temporary folders, nor anything the run
# left in the scratch folder, where the home folder and Ansible's own
# temporary folders are. The secrets reach the
# scan in its environment, never in a file; it counts its scans and names
# each file it found one in.
touch "$work/started"
cat >"$work/secret-scan.py" <<'PY'
import json, os, sys
work, started = sys.argv[1], os.stat(sys.argv[2]).st_mtime
forms = set()
for secret in os.environ.get("STORECONFIG_TEST_SECRETS", "").split("\n"):
    if secret:
        for form in (secret, json.dumps(secret)[1:-1], json.dumps(secret, ensure_ascii=False)[1:-1]):
            forms.add(form.encode())
def files():
    for root, dirs, names in os.walk(work):
        for name in names:
            yield os.path.join(root, name)
    # In the machine's temporary folders, what Ansible puts there (its
    # fallback for ~/.ansible/tmp); the other files there are other
    # programs' (a compiler's, another test's).
    for top in ("/tmp", "/var/tmp"):
        for root, dirs, names in os.walk(top):
            if root == top:
                dirs[:] = [d for d in dirs if d.startswith(("ansible", ".ansible"))]
                names = [n for n in names if n.startswith(("ansible", ".ansible", "AnsiballZ"))]
            dirs[:] = [d for d in dirs if root.count(os.sep) < 4]
            for name in names:
                path = os.path.join(root, name)
                try:
                    if os.lstat(path).st_mtime >= started:
                        yield path
                except OSError:
                    pass
hits = []
for path in files():
    try:
        if os.path.islink(path) or not os.path.isfile(path):
            continue
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        continue
    if any(form in data for form in forms):
        hits.append(path)
with open(os.path.join(work, "scans"), "a") as f:
    f.write("scan\n")
with open(os.path.join(work, "secret-hits"), "a") as f:
    for path in hits:
        f.write(path + "\n")
PY
cat >"$work/cli-scan" <<SH
#!/bin/sh
/usr/bin/python3 "$work/secret-scan.py" "$work" "$work/started"
exec "$cli" "\$@"
SH
chmod 0755 "$work/cli-scan"
: >"$work/secret-hits"
secrets_for_scan() {
  local s
  for s in $stores; do printf '%s\n%s\n' "${server[$s]}" "${password[$s]}"; done
  printf '%s\n' "$@"
}
export STORECONFIG_TEST_SECRETS
STORECONFIG_TEST_SECRETS=$(secrets_for_scan "pw-😀")

# The example's become needs sudo, which this machine lacks: the test runs
# as the user it is, root in CI. Both stores are on this one PC.
cat >"$work/local/stores.yml" <<YAML
stores:
  hosts:
    store-017:
      ansible_host: 127.0.0.1
    store-018:
      ansible_host: 127.0.0.1
  vars:
    ansible_connection: local
    ansible_become: false
    storeconfig_install: $installs
    storeconfig_deb: $(if [ "$installs" = true ]; then debs 0.1; else echo '""'; fi)
    storeconfig_cli: $work/cli-scan
    storeconfig_menu: $work/menu
YAML

# docs/deploy-linux.md shows the example's files as they are.
for file in ansible.cfg inventory/stores.yml inventory/group_vars/stores.yml \
  inventory/host_vars/store-017/vars.yml site.yml fleet.yml; do
  python3 - "$here/../../../docs/deploy-linux.md" "$work/examples/$file" <<'PY' || fail "docs/deploy-linux.md does not show $file as it is"
import sys
readme = open(sys.argv[1], encoding="utf-8").read()
shown = "".join("    " + line if line.strip() else "\n"
                for line in open(sys.argv[2], encoding="utf-8").read().splitlines(True))
sys.exit(0 if shown in readme else 1)
PY
done

run=0
# Runs the playbook as docs/deploy-linux.md does, from the example's folder and
# without ANSIBLE_ROLES_PATH, with the copy's inventory (which has the
# vault files) and the test's own (-vvv: all that a log can show), into
# $work/run-N.log; the exit code in $code. $options: more options.
play() {
  run=$((run + 1))
  code=0
  (cd "$here/../examples" &&
    ansible-playbook -vvv -i "$work/examples/inventory" -i "$work/local" ${options:-} \
      "${playbook:-site.yml}") >"$work/run-$run.log" 2>&1 || code=$?
  if grep -q "the role 'storeconfig' was not found" "$work/run-$run.log"; then
    fail "the command of docs/deploy-linux.md, run in deploy/ansible/examples, does not find the role"
  fi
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
# Every entry below a folder: its kind, owner, mode, size, time and bytes.
snapshot() {
  [ -e "$1" ] || { echo "no $1"; return; }
  (cd "$1" && find . -printf '%y %U:%G %m %s %T@ %p -> %l\n' | sort &&
    find . -type f -exec sha256sum {} + | sort)
}
# The menu entry of a store's folder.
entry() {
  grep -lx "Path=$1" "$work"/menu/storeconfig-*.desktop
}
declare -A would_change

echo "--check --diff on new stores: changes reported, nothing written"
options="--check --diff" play
[ "$code" -eq 0 ] || { show_log; fail "the run in check mode failed ($code)"; }
for s in $stores; do
  would_change[$s]=$(changed $s)
  [ "${would_change[$s]}" -ge 1 ] || { show_log; fail "$s: no change reported"; }
  [ -z "$(ls -A "$work/$s")" ] || fail "$s: check mode wrote $(ls -A "$work/$s")"
done
[ ! -e "$work/menu" ] || fail "check mode made the menu folder"
if [ "$installs" = true ]; then
  [ "$(changed store-017)" -ge 2 ] || { show_log; fail "store-017: no install reported"; }
  [ -z "$(installed_versions)" ] || fail "check mode installed $(installed_versions)"
fi
[ -z "$(find /var/cache -maxdepth 1 -name 'storeconfig-roletest*')" ] || fail "check mode copied the packages"

echo "the first run prepares both stores, each file its user's, each entry its name"
play
[ "$code" -eq 0 ] || { show_log; fail "the first run failed ($code)"; }
# The example's ansible.cfg names its filter preload by a path from its folder.
! grep -q "Skipping callback plugin" "$work/run-$run.log" ||
  { show_log; fail "the example's callback plugin did not load"; }
for s in $stores; do
  [ "$(changed $s)" -eq "${would_change[$s]}" ] ||
    { show_log; fail "$s: $(changed $s) changes, check mode said ${would_change[$s]}"; }
  dir="$work/$s"
  [ "$("$cli" --dir "$dir" get STORENAME)" = "${store[$s]}" ] || fail "$s: STORENAME"
  [ "$("$cli" --dir "$dir" get UNITNAME)" = 华东区 ] || fail "$s: UNITNAME"
  [ "$("$cli" --dir "$dir" get SERVERIPL)" = "${server[$s]}" ] || fail "$s: SERVERIPL"
  [ "$("$cli" --dir "$dir" get USERPASSL)" = "${password[$s]}" ] || fail "$s: USERPASSL"
  "$cli" --dir "$dir" check >/dev/null || fail "$s: check"
  entry "$dir" >/dev/null || fail "$s: no menu entry"
  grep -qx "Name=系统配置（${store[$s]}）" "$(entry "$dir")" ||
    fail "$s: the entry is $(grep '^Name=' "$(entry "$dir")")"
  # The role's default mode: nothing for other users.
  [ "$(stat -c '%u:%g %a' "$dir/config.ini")" = "$(stat -c '%u:%g' "$dir") 640" ] ||
    fail "$s: config.ini is $(stat -c '%u:%g %a' "$dir/config.ini")"
done
[ "$(ls "$work/menu" | wc -l)" -eq 2 ] || fail "not one menu entry per store"
[ -z "$(grep -h '^Name=' "$work"/menu/*.desktop | sort | uniq -d)" ] ||
  fail "two menu entries of one name"
if [ "$installs" = true ]; then
  [ "$(installed_versions)" = "ii 0.1 ii 0.1 " ] || fail "installed: $(installed_versions)"
fi
[ -z "$(find /var/cache -maxdepth 1 -name 'storeconfig-roletest*')" ] || fail "the copied packages stayed"
if [ "$(id -u)" -eq 0 ]; then
  setpriv --reuid=65534 --regid=65534 --clear-groups "$cli" --dir "$work/store-017" \
    set STORENAME=南京路店 >/dev/null || fail "the store's user cannot save config.ini"
fi
cp -r "$work/store-017" "$work/store-017.before"

echo "a second run changes nothing$(if [ "$installs" = true ]; then echo ", nor installs"; fi)"
play
[ "$code" -eq 0 ] || { show_log; fail "the second run failed ($code)"; }
for s in $stores; do
  [ "$(changed $s)" -eq 0 ] || { show_log; fail "the second run changed $s"; }
done
cmp -s "$work/store-017/config.ini" "$work/store-017.before/config.ini" || fail "store-017 was rewritten"

echo "--check --diff on changed stores: changes reported, nothing written"
echo "storeconfig_database: pos_18" >>"$work/local/host_vars/store-018.yml"
echo "storeconfig_menu_name: 收银台设置" >>"$work/local/host_vars/store-018.yml"
echo "storeconfig_mode: '0660'" >>"$work/local/host_vars/store-017.yml"
if [ "$installs" = true ]; then
  echo "storeconfig_deb: $(debs 0.2)" >>"$work/local/host_vars/store-017.yml"
fi
for s in $stores; do snapshot "$work/$s" >"$work/$s.snapshot"; done
snapshot "$work/menu" >"$work/menu.snapshot"
options="--check --diff" play
[ "$code" -eq 0 ] || { show_log; fail "the run in check mode failed ($code)"; }
for s in $stores; do
  would_change[$s]=$(changed $s)
  snapshot "$work/$s" | cmp -s - "$work/$s.snapshot" || fail "$s: check mode changed the folder"
done
snapshot "$work/menu" | cmp -s - "$work/menu.snapshot" || fail "check mode changed the menu"
# store-018: its database and its entry, in its one task; store-017: its
# mode, and the packages of a new version.
[ "${would_change[store-018]}" -eq 1 ] || { show_log; fail "store-018: $(recap store-018)"; }
expected=1
if [ "$installs" = true ]; then
  expected=2
  [ "$(installed_versions)" = "ii 0.1 ii 0.1 " ] || fail "check mode installed $(installed_versions)"
fi
[ "${would_change[store-017]}" -eq $expected ] || { show_log; fail "store-017: $(recap store-017)"; }

echo "a changed variable changes exactly that store; owner, group and mode as given"
play
[ "$code" -eq 0 ] || { show_log; fail "the third run failed ($code)"; }
for s in $stores; do
  [ "$(changed $s)" -eq "${would_change[$s]}" ] ||
    { show_log; fail "$s: $(changed $s) changes, check mode said ${would_change[$s]}"; }
done
[ "$("$cli" --dir "$work/store-018" get DATABASEL)" = pos_18 ] || fail "store-018: DATABASEL"
[ "$("$cli" --dir "$work/store-017" get DATABASEL)" = pos ] || fail "store-017: DATABASEL"
[ "$(stat -c %a "$work/store-017/config.ini")" = 660 ] || fail "store-017: the mode"
grep -qx "Name=收银台设置" "$(entry "$work/store-018")" || fail "store-018: the entry's name"
[ "$(ls "$work/menu" | wc -l)" -eq 2 ] || fail "not one menu entry per store"
if [ "$installs" = true ]; then
  [ "$(installed_versions)" = "ii 0.2 ii 0.2 " ] || fail "installed: $(installed_versions)"
  # Done with the packages: the machine's again.
  dpkg --purge $stub_packages >/dev/null || fail "the packages do not purge"
  installs=false
  exec 9>&-
fi
sed -i '/storeconfig_mode/d' "$work/local/host_vars/store-017.yml"
for s in $stores; do echo "storeconfig_install: false" >>"$work/local/host_vars/$s.yml"; done

if [ "$debs_built" = true ]; then
  echo "-e storeconfig_install=false skips the install, -e storeconfig_install=true does it"
  # In check mode, which tells what a run would install without installing,
  # with packages of a version that no run of this test installs.
  echo "storeconfig_deb: $(debs 0.3)" >"$work/debs.yml"
  for value in true false True no; do
    options="--check -e storeconfig_install=$value -e @$work/debs.yml" play
    [ "$code" -eq 0 ] || { show_log; fail "the run with storeconfig_install=$value failed ($code)"; }
    case $value in
      true | True)
        grep -q "would install storeconfig-roletest-cli_0.3_all.deb, storeconfig-roletest_0.3_all.deb" \
          "$work/run-$run.log" || { show_log; fail "storeconfig_install=$value: no install"; }
        # Once for the PC of both stores.
        [ "$(grep -c '"msg": "would install' "$work/run-$run.log")" -eq 1 ] ||
          { show_log; fail "storeconfig_install=$value: not one install for the PC"; }
        ;;
      *)
        if grep -q "dpkg-query\|would install" "$work/run-$run.log"; then
          show_log
          fail "storeconfig_install=$value: the install ran"
        fi
        ;;
    esac
  done
fi

echo "a damaged config.ini fails its store, is left as it is, and the others go on;"
echo "fleet.yml (the same play, then a report): one line per store from the role's fact"
sed -i 's/^SERVERIPL=.*/SERVERIPL=SC7Q4M2X9T5R1V8Wnot scrambled/' "$work/store-018/config.ini"
cp "$work/store-018/config.ini" "$work/damaged.ini"
echo "storeconfig_database: pos_17" >>"$work/local/host_vars/store-017.yml"
# A file another tool left readable to every user: the default narrows it.
chmod 0644 "$work/store-017/config.ini"
playbook=fleet.yml play
[ "$code" -ne 0 ] || { show_log; fail "the run passed"; }
[ "$(failed store-018)" -eq 1 ] || { show_log; fail "store-018 did not fail"; }
[ "$(failed store-017)" -eq 0 ] && [ "$(changed store-017)" -eq 1 ] ||
  { show_log; fail "store-017: $(recap store-017)"; }
grep -q "store-018/config.ini is damaged and was left as it is: SERVERIPL: " "$work/run-$run.log" ||
  { show_log; fail "no clear message for store-018"; }
cmp -s "$work/store-018/config.ini" "$work/damaged.ini" || fail "the damaged file was changed"
[ "$(stat -c %a "$work/store-017/config.ini")" = 640 ] ||
  fail "store-017: config.ini is $(stat -c %a "$work/store-017/config.ini") after a run with the default mode"
grep -q '"msg": "store-017: ok"' "$work/run-$run.log" || { show_log; fail "no line for store-017"; }
grep -q '"msg": "store-018: failed: '"$work"'/store-018/config.ini is damaged and was left as it is: SERVERIPL: ' \
  "$work/run-$run.log" || { show_log; fail "no line for store-018"; }
grep -q '"msg": "2 stores: 1 ok, 1 failed, 0 unreachable"' "$work/run-$run.log" ||
  { show_log; fail "no summary line"; }

echo "fleet.yml tells a write that failed by the tool's message and an unreachable store as such"
cp "$work/store-017.before/config.ini" "$work/store-018/config.ini"
# A write the system refuses: a file size limit of 0 bytes for config.ini's
# new contents, whose write then fails with "File too large".
cat >"$work/cli-full" <<SH
#!/bin/sh
trap '' XFSZ
ulimit -f 0
exec "$work/cli-scan" "\$@"
SH
chmod 0755 "$work/cli-full"
echo "storeconfig_cli: $work/cli-full" >>"$work/local/host_vars/store-017.yml"
echo "storeconfig_database: pos_17b" >>"$work/local/host_vars/store-017.yml"
cp "$work/store-017/config.ini" "$work/full.ini"
# A third store whose PC does not answer: SSH to a port of this machine's
# loopback where nothing listens.
closed_port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/unreachable"
cat >"$work/unreachable/stores.yml" <<YAML
stores:
  hosts:
    store-019:
      ansible_host: 127.0.0.1
      ansible_port: $closed_port
      ansible_connection: ssh
      ansible_ssh_common_args: -o BatchMode=yes -o ConnectTimeout=5
YAML
playbook=fleet.yml options="-i $work/unreachable" play
[ "$code" -ne 0 ] || { show_log; fail "the run passed"; }
grep -q '"msg": "store-017: failed: Unable to write to '"$work"'/store-017/config.ini: File too large"' \
  "$work/run-$run.log" || { show_log; fail "no line for store-017's failed write"; }
grep -q '"msg": "store-018: ok"' "$work/run-$run.log" || { show_log; fail "no line for store-018"; }
grep -q '"msg": "store-019: unreachable"' "$work/run-$run.log" || { show_log; fail "no line for store-019"; }
grep -q '"msg": "3 stores: 1 ok, 1 failed, 1 unreachable"' "$work/run-$run.log" ||
  { show_log; fail "no summary line"; }
cmp -s "$work/store-017/config.ini" "$work/full.ini" || fail "store-017 was changed"
sed -i '/cli-full/d' "$work/local/host_vars/store-017.yml"

echo "fleet.yml with every store ok exits 0"
playbook=fleet.yml play
[ "$code" -eq 0 ] || { show_log; fail "the run failed ($code)"; }
grep -q '"msg": "2 stores: 2 ok, 0 failed, 0 unreachable"' "$work/run-$run.log" ||
  { show_log; fail "no summary line"; }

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
# One set for all six values: nothing of store-018's written.
[ "$("$cli" --dir "$work/store-018" get STORENAME)" = "${store[store-017]}" ] ||
  fail "store-018 was half set: its names changed, its password refused"

echo "revault.sh: the chain's server address for every store, one store's password, nothing else asked"
sed -i '/storeconfig_server/d' "$work/local/host_vars/store-017.yml"
chain_server=203.0.113.50
new_password='Pw-018 "new"'
STORECONFIG_TEST_SECRETS=$(secrets_for_scan "$chain_server" "$new_password" "pw-😀")
# One line of input each: a script that asked for more would find none.
printf '%s\n' "$chain_server" | sh "$work/examples/revault.sh" server 2>"$work/revault.err" ||
  { cat "$work/revault.err" >&2; fail "revault.sh server"; }
printf '%s\n' "$new_password" | sh "$work/examples/revault.sh" password store-018 2>"$work/revault.err" ||
  { cat "$work/revault.err" >&2; fail "revault.sh password store-018"; }
for s in $stores; do
  grep -q '^\$ANSIBLE_VAULT' "$work/examples/inventory/host_vars/$s/vault.yml" ||
    fail "$s: revault.sh did not encrypt"
done
# A store of the inventory that has no vault file stops it before any file changes.
mkdir -p "$work/examples/inventory/host_vars/store-020"
printf 'stores:\n  hosts:\n    store-020:\n' >"$work/examples/inventory/more.yml"
sums=$(sha256sum "$work"/examples/inventory/host_vars/*/vault.yml)
if printf '198.51.100.99\n' | sh "$work/examples/revault.sh" server 2>"$work/revault.err"; then
  fail "revault.sh server went on without store-020's vault.yml"
fi
grep -q "no vault.yml for store-020" "$work/revault.err" || { cat "$work/revault.err" >&2; fail "revault.sh: no reason"; }
[ "$(sha256sum "$work"/examples/inventory/host_vars/*/vault.yml)" = "$sums" ] || fail "revault.sh wrote a file"
rm -r "$work/examples/inventory/more.yml" "$work/examples/inventory/host_vars/store-020"
play
[ "$code" -eq 0 ] || { show_log; fail "the run after revault.sh failed ($code)"; }
for s in $stores; do
  [ "$("$cli" --dir "$work/$s" get SERVERIPL)" = "$chain_server" ] || fail "$s: SERVERIPL"
done
[ "$("$cli" --dir "$work/store-017" get USERPASSL)" = "${password[store-017]}" ] ||
  fail "store-017: revault.sh changed its password"
[ "$("$cli" --dir "$work/store-018" get USERPASSL)" = "$new_password" ] || fail "store-018: USERPASSL"
server[store-017]=$chain_server
server[store-018]=$chain_server
password[store-018]=$new_password

if [ "$(id -u)" -eq 0 ]; then
  echo "the folders' user renames a link to a file of root's over config.ini and back"
  sed -i '/storeconfig_server/d' "$work/local/host_vars/store-017.yml"
  printf '%s\n%s\n' "${server[store-018]}" "${password[store-018]}" |
    sh "$work/examples/vault.sh" store-018 2>/dev/null || fail "vault.sh store-018"
  # In store-017 the link stands as config.ini whenever storeconfig-cli does
  # not run there: every moment another task could reach the file by its
  # name. storeconfig-cli runs through a gate that has the user put the
  # file back first. In store-018 the link comes and goes every few
  # milliseconds, storeconfig-cli's own runs included.
  mkdir "$work/gate"
  chown 65534:65534 "$work/gate"
  cat >"$work/cli-gate" <<SH
#!/bin/bash
token=\$\$-\$RANDOM\$RANDOM
touch "$work/gate/want-\$token"
while [ ! -e "$work/gate/ack-\$token" ] && [ "\$SECONDS" -lt 10 ]; do sleep 0.005; done
[ -e "$work/gate/ack-\$token" ] || { echo "cli-gate: the folder's user does not answer" >&2; exit 1; }
code=0
"$cli" "\$@" || code=\$?
rm -f "$work/gate/want-\$token" "$work/gate/ack-\$token"
exit \$code
SH
  chmod 0755 "$work/cli-gate"
  cat >"$work/attacker.py" <<'PY'
import os, sys, time
how, folder, secret, gate, stop = sys.argv[1:6]
ini, link, aside = (os.path.join(folder, name) for name in ("config.ini", "link", "aside.ini"))
linked, swaps = False, 0

def link_in():
    global linked, swaps
    if not os.path.islink(link):
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(secret, link)
    os.rename(ini, aside)
    os.rename(link, ini)
    linked, swaps = True, swaps + 1

def link_out():
    global linked
    os.rename(ini, link)
    os.rename(aside, ini)
    linked = False

while not os.path.exists(stop):
    try:
        if how == "gated":
            wants = [name[5:] for name in os.listdir(gate) if name.startswith("want-")]
            if wants:
                if linked:
                    link_out()
                for token in wants:
                    open(os.path.join(gate, "ack-" + token), "w").close()
            elif not linked and os.path.isfile(ini):
                link_in()
            time.sleep(0.002)
        else:
            link_in()
            time.sleep(0.003)
            link_out()
            time.sleep(0.003)
    except OSError:
        # The file replaced or moved under the loop: back to the start.
        linked = os.path.islink(ini)
try:
    if linked:
        link_out()
except OSError:
    pass
print(swaps)
PY
  cat >>"$work/local/host_vars/store-017.yml" <<YAML
storeconfig_cli: $work/cli-gate
YAML
  for s in $stores; do
    printf 'root only\n' >"$work/$s-secret"
    chmod 0600 "$work/$s-secret"
    setpriv --reuid=65534 --regid=65534 --clear-groups ln -s "$work/$s-secret" "$work/$s/link"
    cat >>"$work/local/host_vars/$s.yml" <<YAML
storeconfig_owner: 65534
storeconfig_group: '65534'
storeconfig_mode: '0660'
YAML
  done
  for how in gated blind; do
    s=store-017
    [ "$how" = gated ] || s=store-018
    setpriv --reuid=65534 --regid=65534 --clear-groups \
      /usr/bin/python3 "$work/attacker.py" "$how" "$work/$s" "$work/$s-secret" "$work/gate" "$work/stop" \
      >"$work/$how.swaps" &
    attackers="$attackers $!"
  done
  sleep 0.5
  for pid in $attackers; do kill -0 "$pid" 2>/dev/null || fail "an attacker did not start"; done
  for _ in 1 2; do
    play
    [ "$(failed store-017)" -eq 0 ] || { show_log; fail "store-017 failed under the gate"; }
    for s in $stores; do
      [ "$(stat -c '%u:%g %a' "$work/$s-secret")" = "0:0 600" ] ||
        { show_log; fail "$s: the role gave root's file to the folder's user: $(stat -c '%u:%g %a' "$work/$s-secret")"; }
    done
  done
  touch "$work/stop"
  for pid in $attackers; do wait "$pid" || fail "an attacker failed"; done
  attackers=""
  for how in gated blind; do
    [ "$(cat "$work/$how.swaps")" -ge 3 ] || fail "the $how attacker did not get going"
  done
  for s in $stores; do
    [ "$(cat "$work/$s-secret")" = "root only" ] || fail "$s: root's file was written"
  done
  [ "$(stat -c '%u:%g %a' "$work/store-017/config.ini")" = "65534:65534 660" ] ||
    fail "store-017: config.ini is $(stat -c '%u:%g %a' "$work/store-017/config.ini")"
fi

echo "no secret in any file on the store PC while storeconfig-cli ran"
[ "$(wc -l <"$work/scans")" -ge 10 ] || fail "the secrets were looked for only $(wc -l <"$work/scans") times"
[ ! -s "$work/secret-hits" ] || fail "a secret in the clear in: $(sort -u "$work/secret-hits" | tr '\n' ' ')"

echo "no secret in any output"
for log in "$work"/run-*.log; do
  for s in $stores; do
    for value in "${server[$s]}" "${password[$s]}" "pw-😀" 198.51.100.17 198.51.100.18; do
      if grep -qF -- "$value" "$log"; then
        fail "$(basename "$log") shows a secret: $value"
      fi
    done
  done
done
echo "all passed"
