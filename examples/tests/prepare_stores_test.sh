#!/bin/sh
# The rollout example on the lists a store IT department has: UTF-8 from a
# spreadsheet (byte-order mark, CRLF, no line end after the last store) and
# GBK from a spreadsheet on a Chinese Windows.
#   prepare_stores_test.sh <prepare-stores.sh> <folder of storeconfig-cli>
set -eu
script=$1
PATH=$2:$PATH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

printf '\357\273\277# folder;unit;store;server;password\r\nsh-001;华东区;南京路店;10.1.0.10;Pw-001\r\n\r\nsh-002;华东区;淮海路店;10.1.0.11;Pw;002' >utf8.csv
printf 'sh-003;华东区;人民路店;10.1.0.12;Pw-003\r\nsh-004;华北区;王府井店;10.2.0.1;Pw-004' |
  iconv -f UTF-8 -t GBK >gbk.csv
sh "$script" utf8.csv out || fail "the UTF-8 list"
sh "$script" gbk.csv out || fail "the GBK list"

expect() {
  got=$(storeconfig-cli show --reveal --dir "out/$1" | tr '\n' ' ')
  [ "$got" = "$2" ] || fail "$1: $got"
}
expect sh-001 "UNITNAME=华东区 STORENAME=南京路店 SERVERIPL=10.1.0.10 DATABASEL=pos USERIDSAL=pos_user USERPASSL=Pw-001 "
# A password may hold the separator: the last field takes the rest of the line.
expect sh-002 "UNITNAME=华东区 STORENAME=淮海路店 SERVERIPL=10.1.0.11 DATABASEL=pos USERIDSAL=pos_user USERPASSL=Pw;002 "
expect sh-003 "UNITNAME=华东区 STORENAME=人民路店 SERVERIPL=10.1.0.12 DATABASEL=pos USERIDSAL=pos_user USERPASSL=Pw-003 "
expect sh-004 "UNITNAME=华北区 STORENAME=王府井店 SERVERIPL=10.2.0.1 DATABASEL=pos USERIDSAL=pos_user USERPASSL=Pw-004 "
[ "$(ls out | tr '\n' ' ')" = "sh-001 sh-002 sh-003 sh-004 " ] || fail "folders: $(ls out)"

# A store that cannot be prepared is named, the others still are, and the
# run ends with 1.
# (a character code page 936 cannot hold)
printf 'bad;\360\237\230\200;店;10.0.0.1;pw\n' >bad.csv
printf 'good;区;店;10.0.0.1;pw\n' >>bad.csv
if sh "$script" bad.csv out2 2>err; then fail "a refused store passed"; fi
grep -q "bad was not prepared" err || fail "the refusal: $(cat err)"
[ "$(storeconfig-cli get --dir out2/good STORENAME)" = "店" ] || fail "the store after a refusal"
echo "prepare-stores.sh: all lists prepared"
