#!/bin/sh
# The rollout example on the lists a store IT department has: UTF-8 from a
# spreadsheet (byte-order mark, CRLF, no line end after the last store) and
# GBK from a spreadsheet on a Chinese Windows.
#   prepare_stores_test.sh <prepare-stores.sh> <folder of storeconfig-cli>
set -eu
script=$1
PATH=$2:$PATH
. "$(dirname "$0")/../../src/test_support/shell_helpers.sh"
work=$(mktemp -d)
trap cleanup EXIT
cd "$work"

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
# A line that does not decode prepares nothing, is named, and the stores
# around it are prepared whole: a GB18030 list with a character GBK lacks
# (㐀), and a UTF-8 list with one line saved as GBK.
printf 'sh-010;华东区;一店;10.0.1.10;pw-10\nsh-011;华东区;㐀店;10.0.1.11;pw-11\nsh-012;华东区;三店;10.0.1.12;pw-12\n' |
  iconv -f UTF-8 -t GB18030 >gb18030.csv
{
  printf 'sh-020;华东区;一店;10.0.2.20;pw-20\n'
  printf 'sh-021;华东区;二店;10.0.2.21;pw-21\n' | iconv -f UTF-8 -t GBK
  printf 'sh-022;华东区;三店;10.0.2.22;pw-22\n'
} >mixed.csv
for list in gb18030 mixed; do
  if sh "$script" $list.csv $list 2>err; then fail "$list: a line that does not decode passed"; fi
  case $list in gb18030) bad=sh-011 good="sh-010 sh-012" n=1 ;; *) bad=sh-021 good="sh-020 sh-022" n=2 ;; esac
  grep -q "line . ($bad) is not .* text; its store was not prepared" err || fail "$list: $(cat err)"
  [ "$(wc -l <err)" -eq 1 ] || fail "$list: $(cat err)"
  [ ! -e "$list/$bad" ] || fail "$list: $bad was written"
  for store in $good; do
    number=${store#sh-0}
    expect_in() {
      got=$(storeconfig-cli show --reveal --dir "$list/$store" | tr '\n' ' ')
      [ "$got" = "$1" ] || fail "$list/$store: $got"
    }
    case $store in *0) name=一店 ;; *) name=三店 ;; esac
    expect_in "UNITNAME=华东区 STORENAME=$name SERVERIPL=10.0.$n.$number DATABASEL=pos USERIDSAL=pos_user USERPASSL=pw-$number "
  done
done

# A line that is not a store's five fields, or whose folder is no plain
# name, prepares nothing.
printf 'short;区;店;10.0.0.1\n../escape;区;店;10.0.0.1;pw\nok;区;店;10.0.0.1;pw\n' >fields.csv
if sh "$script" fields.csv fields 2>err; then fail "the malformed lines passed"; fi
grep -q "line 1 (short) does not have the five fields" err || fail "the short line: $(cat err)"
grep -q "line 2 (../escape): the folder must be a plain name" err || fail "the folder: $(cat err)"
[ "$(ls fields)" = ok ] && [ ! -e escape ] || fail "folders: $(ls fields)"
echo "prepare-stores.sh: all lists prepared"
