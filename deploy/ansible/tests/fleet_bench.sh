#!/bin/bash
# Benchmark (not a test; it is not in the test command): the storeconfig
# role against store PCs over real SSH, each PC a network namespace of its
# own with its own sshd, all made and removed here, and the controller in
# one more namespace, so that every address it uses lies inside them:
#   fleet_bench.sh <storeconfig-cli> [PCS] [ROUNDS]
# (as root; 12 PCs and 3 rounds by default). The role runs as the
# README's example runs it (its ansible.cfg, pipelining and the filter
# preload included), config only (storeconfig_install: false), one store
# per PC and -f one per PC (50 at most). Each round runs, alternated: a
# play without tasks (what a run costs whatever the number of stores:
# Ansible's start, the inventory, the play), the floor (one module call per
# store, /bin/true, the least any task on a PC costs), the role with all
# six values changed, the role with nothing to change, and the same
# without the example's filter preload. Printed: the medians of wall
# seconds per store and of controller CPU-seconds per store
# (ansible-playbook and all its processes, the SSH connections it keeps
# open included), also without the run's fixed cost, which 500 stores
# share; then the goal, under 1 controller CPU-second per store for a
# config-only run (without the fixed cost), MET or MISSED, beside the
# floor, and what 500 stores would cost the controller at that rate. The
# load average is printed before and after: the figures are the machine's
# at that load; and the SSH client's CPU time for one new connection with
# OpenSSH's default key exchange and with a classical one. (The PCs' sshd and modules run on the same machine: the
# more stores at once, the more each costs, so a smaller fleet is no floor
# to subtract.)
# BENCH_ROLES names another roles folder to compare with (its own
# ansible.cfg then comes from BENCH_ANSIBLE_CFG).
set -euo pipefail
cli=$(realpath "$1")
pcs=${2:-12}
rounds=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "fleet_bench.sh: needs root (network namespaces)" >&2
  exit 77
fi
for tool in /usr/sbin/sshd ssh-keygen ansible-playbook ip; do
  command -v "$tool" >/dev/null || { echo "fleet_bench.sh: there is no $tool" >&2; exit 77; }
done
forks=$((pcs < 50 ? pcs : 50))
# The store PCs run on this machine too: their sshd and modules get the
# upper half of its CPUs and the controller the lower half, so that the
# PCs' work does not slow the controller's processes down as it would on
# shared CPUs (where the controller's CPU time per store doubles from 2 to
# 12 PCs). A real fleet's PCs are machines of their own.
machine_cpus=$(nproc)
if [ "$machine_cpus" -ge 2 ]; then
  controller_cpus="0-$((machine_cpus / 2 - 1))"
  pc_cpus="$((machine_cpus / 2))-$((machine_cpus - 1))"
else
  controller_cpus=0 pc_cpus=0
fi
work=$(mktemp -d /tmp/storeconfig-fleet-bench.XXXXXX)
chmod 0755 "$work"
tag=scb$$
ctl=${tag}c
net=10.213.0
made_run_sshd=false
sshd_pids=""

cleanup() {
  local pid i
  for pid in $sshd_pids; do kill "$pid" 2>/dev/null || true; done
  if ip netns list | grep -qw "$ctl"; then
    for pid in $(ip netns pids "$ctl" 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
  fi
  for pid in $sshd_pids; do wait "$pid" 2>/dev/null || true; done
  for ((i = 1; i <= pcs; i++)); do ip netns del "${tag}p$i" 2>/dev/null || true; done
  ip netns del "$ctl" 2>/dev/null || true
  if [ "$made_run_sshd" = true ]; then rmdir /run/sshd 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# sshd's privilege separation folder, where the system has none.
if [ ! -d /run/sshd ]; then
  mkdir -m 0755 /run/sshd
  made_run_sshd=true
fi

ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/client_key"
cp "$work/client_key.pub" "$work/authorized_keys"
cat >"$work/sshd_config" <<CONF
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
MaxStartups 200:30:400
MaxSessions 200
LogLevel ERROR
CONF

# The controller's namespace: a bridge that every PC's link joins.
ip netns add "$ctl"
ip -n "$ctl" link set lo up
ip -n "$ctl" link add br0 type bridge
ip -n "$ctl" addr add "$net.1/24" dev br0
ip -n "$ctl" link set br0 up
: >"$work/known_hosts"
mkdir -p "$work/inventory"
{
  echo "stores:"
  echo "  hosts:"
} >"$work/inventory/stores.yml"
for ((i = 1; i <= pcs; i++)); do
  pc=${tag}p$i
  address=$net.$((10 + i))
  ip netns add "$pc"
  ip -n "$ctl" link add "v$i" type veth peer name eth0 netns "$pc"
  ip -n "$ctl" link set "v$i" master br0 up
  ip -n "$pc" link set lo up
  ip -n "$pc" addr add "$address/24" dev eth0
  ip -n "$pc" link set eth0 up
  ip netns exec "$pc" taskset -c "$pc_cpus" /usr/sbin/sshd -D -e -f "$work/sshd_config" -o "ListenAddress=$address" \
    -o "PidFile=$work/sshd-$i.pid" 2>>"$work/sshd.log" &
  sshd_pids="$sshd_pids $!"
  echo "$address $(cut -d' ' -f1,2 "$work/host_key.pub")" >>"$work/known_hosts"
  mkdir -p "$work/pcs/$i/store"
  cat >>"$work/inventory/stores.yml" <<YAML
    store-$(printf %03d "$i"):
      ansible_host: $address
      storeconfig_dir: $work/pcs/$i/store
      storeconfig_menu: $work/pcs/$i/menu
      storeconfig_store: 门店$i
      storeconfig_server: 192.0.2.$((i % 250 + 1))
      storeconfig_password: pw-$i
YAML
done
cat >>"$work/inventory/stores.yml" <<YAML
  vars:
    ansible_user: root
    ansible_python_interpreter: /usr/bin/python3
    ansible_ssh_private_key_file: $work/client_key
    ansible_ssh_common_args: -o UserKnownHostsFile=$work/known_hosts -o BatchMode=yes
    storeconfig_install: false
    storeconfig_cli: $cli
    storeconfig_unit: 华东区
    storeconfig_database: pos
    storeconfig_user: pos_user
YAML
cat >"$work/role.yml" <<'YAML'
- name: Store PCs
  hosts: stores
  gather_facts: false
  roles:
    - storeconfig
YAML
cat >"$work/empty.yml" <<'YAML'
- name: Store PCs
  hosts: stores
  gather_facts: false
  tasks: []
YAML
cat >"$work/floor.yml" <<'YAML'
- name: Store PCs
  hosts: stores
  gather_facts: false
  tasks:
    - name: One module call
      ansible.builtin.command:
        argv: [/bin/true]
      changed_when: false
YAML
# Waits for every sshd to listen.
for ((i = 1; i <= pcs; i++)); do
  for _ in $(seq 100); do
    if ip netns exec "$ctl" bash -c "exec 3<>/dev/tcp/$net.$((10 + i))/22" 2>/dev/null; then break; fi
    sleep 0.05
  done
done

export HOME="$work/home" ANSIBLE_LOCAL_TEMP="$work/tmp" ANSIBLE_NOCOLOR=1 \
  ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_STDOUT_CALLBACK=default LC_ALL=C.UTF-8
export ANSIBLE_CONFIG=${BENCH_ANSIBLE_CFG:-$here/../examples/ansible.cfg}
if [ -n "${BENCH_ROLES:-}" ]; then export ANSIBLE_ROLES_PATH=$BENCH_ROLES; fi
unset ANSIBLE_PIPELINING
mkdir -p "$HOME" "$work/tmp"

# One run in the controller's namespace: "wall-seconds cpu-seconds" on
# stdout, the log in $work/last.log. The CPU time is that of
# ansible-playbook and every process it waited for, and that of the SSH
# connections it left open, which are then closed.
measure() {
  ip netns exec "$ctl" taskset -c "$controller_cpus" /usr/bin/python3 - "$work/last.log" \
    ansible-playbook -f "$forks" \
    -i "$work/inventory" "$@" <<'PY'
import os, resource, subprocess, sys, time
log = open(sys.argv[1], "w")
before = resource.getrusage(resource.RUSAGE_CHILDREN)
start = time.monotonic()
code = subprocess.call(sys.argv[2:], stdout=log, stderr=subprocess.STDOUT)
wall = time.monotonic() - start
after = resource.getrusage(resource.RUSAGE_CHILDREN)
cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
print(f"{wall:.3f} {cpu:.3f} {code}")
PY
}
masters_cpu() {
  local total=0 pid ticks
  ticks=$(getconf CLK_TCK)
  for pid in $(ip netns pids "$ctl"); do
    if [ -r "/proc/$pid/stat" ]; then
      total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat")))
      kill "$pid" 2>/dev/null || true
    fi
  done
  awk -v t="$total" -v k="$ticks" 'BEGIN { printf "%.3f", t / k }'
}
declare -A walls cpus
run() {
  local name=$1 result wall cpu code extra
  shift
  result=$(measure "$@")
  read -r wall cpu code <<<"$result"
  extra=$(masters_cpu)
  if [ "$code" -ne 0 ] || grep -qE 'failed=[1-9]|unreachable=[1-9]' "$work/last.log"; then
    cat "$work/last.log" >&2
    echo "fleet_bench.sh: the $name run failed" >&2
    exit 1
  fi
  if [[ $name = unchanged || $name = unpreloaded ]] && grep -qE 'changed=[1-9]' "$work/last.log"; then
    cat "$work/last.log" >&2
    echo "fleet_bench.sh: a run with nothing to change changed something" >&2
    exit 1
  fi
  walls[$name]="${walls[$name]:-} $wall"
  cpus[$name]="${cpus[$name]:-} $(awk -v a="$cpu" -v b="$extra" 'BEGIN { printf "%.3f", a + b }')"
}
median() {
  tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# A first run makes every store's file and menu entry, outside the figures.
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
run warm-up "$work/role.yml"
for ((r = 1; r <= rounds; r++)); do
  run empty "$work/empty.yml"
  run floor "$work/floor.yml"
  run changed -e "storeconfig_database=pos_$r" "$work/role.yml"
  run unchanged -e "storeconfig_database=pos_$r" "$work/role.yml"
  ANSIBLE_CALLBACKS_ENABLED="" run unpreloaded -e "storeconfig_database=pos_$r" "$work/role.yml"
done
[ "$("$cli" --dir "$work/pcs/1/store" get DATABASEL)" = "pos_$rounds" ] ||
  { echo "fleet_bench.sh: the role did not set the store" >&2; exit 1; }
# One new SSH connection to the first PC, none kept open: the client's
# CPU-seconds, the median of 5, with OpenSSH's default key exchange and with
# curve25519-sha256 alone. Each run opens a new connection to each PC.
ssh_cpu() {
  ip netns exec "$ctl" taskset -c "$controller_cpus" /usr/bin/python3 - "$@" <<'PY'
import resource, statistics, subprocess, sys
times = []
for _ in range(5):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    times.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
print(f"{statistics.median(times):.3f}")
PY
}
connect=(-o ControlMaster=no -o ControlPath=none -o IdentityFile="$work/client_key"
  -o UserKnownHostsFile="$work/known_hosts" -o BatchMode=yes -l root "$net.11" true)
ssh_default=$(ssh_cpu ssh "${connect[@]}")
ssh_classic=$(ssh_cpu ssh -o KexAlgorithms=curve25519-sha256 "${connect[@]}")
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

fixed=$(median "${cpus[empty]}")
echo "fleet benchmark: $pcs store PCs (network namespaces with their own sshd), one store each,"
echo "-f $forks, config only, medians of $rounds alternated rounds; the controller on CPUs $controller_cpus, the PCs on $pc_cpus"
echo "load average (1, 5, 15 min): $load_before before, $load_after after"
echo "a run's fixed cost (a play without tasks): $fixed controller CPU-s in all"
printf '%-38s %11s %15s %14s\n' "" "s per store" "CPU-s per store" "without fixed"
per_store() { # name -> "wall cpu net" per store
  awk -v w="$(median "${walls[$1]}")" -v c="$(median "${cpus[$1]}")" -v f="$fixed" -v n="$pcs" \
    'BEGIN { printf "%.3f %.3f %.3f", w / n, c / n, (c - f) / n }'
}
for name in floor changed unchanged unpreloaded; do
  case $name in
    floor) label="floor: one module call per store" ;;
    changed) label="role, all six values changed" ;;
    unchanged) label="role, nothing to change" ;;
    unpreloaded) label="role, nothing to change, no preload" ;;
  esac
  read -r wall cpu net <<<"$(per_store "$name")"
  printf '%-38s %11s %15s %14s\n' "$label" "$wall" "$cpu" "$net"
done
read -r _ _ floor <<<"$(per_store floor)"
read -r _ _ changed <<<"$(per_store changed)"
read -r _ _ unchanged <<<"$(per_store unchanged)"
read -r _ _ unpreloaded <<<"$(per_store unpreloaded)"
worst=$(awk -v a="$changed" -v b="$unchanged" 'BEGIN { print (a > b) ? a : b }')
echo "the role over the floor: $(awk -v a="$worst" -v f="$floor" 'BEGIN { printf "%.3f", a - f }') controller CPU-s per store"
echo "the example's filter preload saves $(awk -v a="$unpreloaded" -v b="$unchanged" 'BEGIN { printf "%.3f", a - b }') controller CPU-s per store"
echo "floor: $floor controller CPU-s per store for one module call (/bin/true), without the fixed cost"
verdict=$(awk -v w="$worst" 'BEGIN { print (w < 1) ? "MET" : "MISSED" }')
echo "goal: a config-only run under 1 controller CPU-s per store, without the fixed cost: $worst, $verdict"
echo "500 stores at that rate: $(awk -v f="$fixed" -v r="$worst" -v c="$(nproc)" \
  'BEGIN { t = f + 500 * r; printf "%.0f controller CPU-s, %.1f min of this machine'"'"'s %d CPUs at the least", t, t / c / 60, c }') (aim: 500 stores within 10 min)"
echo "one new SSH connection: $ssh_default client CPU-s with OpenSSH's default key exchange, $ssh_classic with curve25519-sha256 alone"
if awk -v f="$floor" 'BEGIN { exit !(f >= 1) }'; then
  echo "the goal is below the floor here: one module call per store alone costs $floor CPU-s"
fi
