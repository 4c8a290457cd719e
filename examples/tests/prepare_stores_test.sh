#!/bin/sh
# The rollout example on the lists a store IT department has: UTF-8 from a
# spreadsheet (byte-order mark, CRLF, no line end after the last store),
# UTF-16 with its byte-order mark (Windows' "Unicode" text, either byte
# order), GBK from a spreadsheet on a Chinese Windows (ENCODING=GBK); and
# the lists it refuses whole, before anything is written: another encoding
# than the one the list is read in, a line that is not a store, a folder
# named twice. What it writes is its user's alone.
#   prepare_stores_test.sh <prepare-stores.sh> <folder of storeconfig-cli>
set -eu
script=$1
PATH=$2:$PATH
. "$(dirname "$0")/../../src/test_support/shell_helpers.sh"
work=$(mktemp -d)
trap cleanup EXIT
cd "$work"
# The umask most systems give; the script must not rely on a narrower one.
umask 022

# Every case runs, and each one that goes wrong is named; the test fails at
# the end if any did.
problems=0
miss() {
  echo "FAIL: $*" >&2
  problems=$((problems + 1))
}
# shows DIR EXPECTED: the six settings of DIR/config.ini, on one line.
shows() {
  got=$(storeconfig-cli show --reveal --dir "$1" 2>&1 | tr '\n' ' ')
  [ "$got" = "$2" ] || miss "$1: $got"
}
not_utf8() {
  if iconv -f UTF-8 -t UTF-8 <"$1" >/dev/null 2>&1; then fail "$1 is valid UTF-8: pick other text"; fi
}

# The same two stores in each encoding the script reads.
stores='# folder;unit;store;server;password\r\nsh-001;华东区;南京路店;192.0.2.10;Pw-001\r\n\r\nsh-002;华北区;王府井店;198.51.100.11;Pw;002'
printf "\357\273\277$stores" >utf8.csv
printf "$stores" | iconv -f UTF-8 -t GBK >gbk.csv
{
  printf '\377\376'
  printf "$stores" | iconv -f UTF-8 -t UTF-16LE
} >utf16le.csv
{
  printf '\376\377'
  printf "$stores" | iconv -f UTF-8 -t UTF-16BE
} >utf16be.csv
not_utf8 gbk.csv
[ "$(od -An -tx1 -N2 utf16le.csv | tr -d ' ')" = fffe ] || fail "utf16le.csv: $(od -An -tx1 -N4 utf16le.csv)"
[ "$(od -An -tx1 -N2 utf16be.csv | tr -d ' ')" = feff ] || fail "utf16be.csv: $(od -An -tx1 -N4 utf16be.csv)"
#        list     ENCODING
while read -r list encoding; do
  if ! ENCODING=$encoding sh "$script" $list.csv $list.out 2>$list.err; then
    miss "$list: $(cat $list.err)"
    continue
  fi
  [ ! -s $list.err ] || miss "$list said: $(cat $list.err)"
  [ "$(ls $list.out | tr '\n' ' ')" = "sh-001 sh-002 " ] || miss "$list: folders $(ls $list.out | tr '\n' ' ')"
  shows $list.out/sh-001 "UNITNAME=华东区 STORENAME=南京路店 SERVERIPL=192.0.2.10 DATABASEL=pos USERIDSAL=pos_user USERPASSL=Pw-001 "
  # A password may hold the separator: the last field takes the rest of the line.
  shows $list.out/sh-002 "UNITNAME=华北区 STORENAME=王府井店 SERVERIPL=198.51.100.11 DATABASEL=pos USERIDSAL=pos_user USERPASSL=Pw;002 "
done <<'EOF'
utf8
gbk       GBK
utf16le
utf16be
EOF

# The password keeps a separator at its very end, too.
printf 'sh-003;华东区;人民路店;203.0.113.3;Pw-003;\n' >last.csv
sh "$script" last.csv last.out 2>last.err || miss "the password ending in ;: $(cat last.err)"
[ "$(storeconfig-cli get --dir last.out/sh-003 USERPASSL 2>&1)" = "Pw-003;" ] ||
  miss "the password ending in ;: $(storeconfig-cli get --dir last.out/sh-003 USERPASSL 2>&1)"

# Every file holds a store's password, scrambled, which stops no one who
# can read it: what the script writes is the user's who runs it alone,
# over the output of an earlier run too (a config.ini left readable to
# all, in folders left open, which keep their mode).
mkdir -p again.out/sh-001
printf 'x\n' | storeconfig-cli set --dir again.out/sh-001 UNITNAME=旧 >/dev/null
chmod 0755 again.out again.out/sh-001
chmod 0644 again.out/sh-001/config.ini
sh "$script" utf8.csv again.out 2>again.err || miss "again: $(cat again.err)"
shows again.out/sh-001 "UNITNAME=华东区 STORENAME=南京路店 SERVERIPL=192.0.2.10 DATABASEL=pos USERIDSAL=pos_user USERPASSL=Pw-001 "
#  path                         mode
while read -r path mode; do
  [ "$(stat -c %a "$path" 2>&1)" = "$mode" ] || miss "$path is $(stat -c %a "$path" 2>&1), not $mode"
done <<'EOF'
utf8.out                        700
utf8.out/sh-001                 700
utf8.out/sh-001/config.ini      600
utf8.out/sh-002/config.ini      600
gbk.out/sh-002/config.ini       600
utf16le.out/sh-001/config.ini   600
utf16be.out/sh-002/config.ini   600
last.out/sh-003/config.ini      600
again.out                       755
again.out/sh-001                755
again.out/sh-001/config.ini     600
again.out/sh-002                700
again.out/sh-002/config.ini     600
EOF
open=$(find utf8.out gbk.out utf16le.out utf16be.out last.out again.out -perm /077 \
  ! -path again.out ! -path again.out/sh-001)
[ -z "$open" ] || miss "open to the group or to others: $(echo $open)"
# Root reads any file: another user tries, through folders they may enter.
if [ "$(id -u)" -eq 0 ]; then
  chmod 0755 "$work"
  for ini in again.out/sh-001/config.ini utf8.out/sh-001/config.ini; do
    if setpriv --reuid=65534 --regid=65534 --clear-groups cat "$ini" >/dev/null 2>&1; then
      miss "another user reads $ini"
    fi
  done
  chmod 0700 "$work"
fi

# The lists refused whole. Each holds stores that could be prepared, before
# and after the line refused.
printf 'sh-101;関東;渋谷店;192.0.2.21;pw-101\nsh-102;関東;新宿店;192.0.2.22;pw-102\n' |
  iconv -f UTF-8 -t SHIFT_JIS >sjis.csv
printf 'sh-111;北區;台北店;192.0.2.31;pw-111\nsh-112;南區;高雄店;192.0.2.32;pw-112\n' |
  iconv -f UTF-8 -t BIG5 >big5.csv
cp gbk.csv unnamed.csv
not_utf8 sjis.csv
not_utf8 big5.csv
{
  printf 'sh-121;华东区;一店;192.0.2.41;pw-121\n'
  printf 'sh-122;华东区;二店;192.0.2.42;pw-122\n' | iconv -f UTF-8 -t GBK
  printf 'sh-123;华东区;三店;192.0.2.43;pw-123\n'
} >mixed.csv
# (a character GBK lacks)
printf 'sh-131;华东区;一店;192.0.2.51;pw-131\nsh-132;华东区;㐀店;192.0.2.52;pw-132\nsh-133;华东区;三店;192.0.2.53;pw-133\n' |
  iconv -f UTF-8 -t GB18030 >gb18030.csv
printf 'sh-141;华东区;一店;192.0.2.61;pw-141\n' | iconv -f UTF-8 -t UTF-16LE >nomark.csv
{
  printf '\377\376'
  printf 'sh-151;华东区;一店;192.0.2.71;pw-151\nsh-152;华东区;二店;192.0.2.72;pw-152\nsh-153;' | iconv -f UTF-8 -t UTF-16LE
  printf '\000\330' # half of a surrogate pair
  printf ';三店;192.0.2.73;pw-153\n' | iconv -f UTF-8 -t UTF-16LE
} >surrogate.csv
{
  printf '\377\376'
  printf 'sh-161\t华东区\t一店\t192.0.2.81\tpw-161\r\n' | iconv -f UTF-8 -t UTF-16LE
} >tabs.csv
printf 'sh-171;区;店;192.0.2.91;pw\nshort;区;店;192.0.2.92\nsh-173;区;店;192.0.2.93;pw\n../escape;区;店;192.0.2.94;pw\n' >fields.csv
printf 'sh-181;区;一店;192.0.2.101;pw\nsh-182;区;二店;192.0.2.102;pw\nsh-181;区;三店;192.0.2.103;pw\nSH-182;区;四店;192.0.2.104;pw\n' >twice.csv
printf 'sh-191;区;店;192.0.2.111;pw\n' >unknown.csv
utf8_hint="the list is read as UTF-8; for a list in another encoding, name it: ENCODING=GBK sh"
#  list      | ENCODING     | on standard error                              | and
while IFS='|' read -r list encoding first second; do
  list=$(echo $list) encoding=$(echo $encoding)
  ENCODING=$encoding sh "$script" $list.csv $list.out 2>$list.err && status=0 || status=$?
  [ "$status" = 1 ] || miss "$list: exit status $status: $(cat $list.err)"
  [ ! -e $list.out ] || miss "$list: written before it was refused: $(find $list.out | tr '\n' ' ')"
  for expected in "$first" "$second"; do
    expected=$(echo $expected)
    grep -qF -- "$expected" $list.err || miss "$list: no \"$expected\" in: $(cat $list.err)"
  done
  ! grep -q pw- $list.err || miss "$list: a password on standard error: $(cat $list.err)"
done <<EOF
sjis      |              | line 1 (sh-101) is not UTF-8 text              | $utf8_hint
big5      |              | line 1 (sh-111) is not UTF-8 text              | $utf8_hint
unnamed   |              | line 2 (sh-001) is not UTF-8 text              | $utf8_hint
mixed     |              | line 2 (sh-122) is not UTF-8 text              | $utf8_hint
gb18030   | GBK          | line 2 (sh-132) is not GBK text                | as ENCODING says
nomark    |              | line 1 holds a NUL byte                        | $utf8_hint
surrogate |              | line 3 is not UTF-16LE text                    | byte-order mark of UTF-16LE
tabs      |              | line 1 does not have the five fields           | separated by tabs
fields    |              | line 2 (short) does not have the five fields   | line 4 (../escape): the folder must be a plain name
twice     |              | line 1 (sh-181) and line 3 (sh-181) name the same folder | line 2 (sh-182) and line 4 (SH-182) name the same folder
unknown   | NO-SUCH-CODE | iconv knows no encoding NO-SUCH-CODE           | iconv -l
EOF

# A store that storeconfig-cli refuses (a character code page 936 cannot
# hold) is named, the others are still prepared, and the run ends with 1.
printf 'bad;\360\237\230\200;店;192.0.2.121;pw\ngood;区;店;192.0.2.122;pw\n' >refused.csv
if sh "$script" refused.csv refused.out 2>refused.err; then miss "a refused store passed"; fi
grep -q "bad was not prepared" refused.err || miss "the refusal: $(cat refused.err)"
[ "$(storeconfig-cli get --dir refused.out/good STORENAME 2>&1)" = "店" ] || miss "the store after a refusal"

# The wrong number of arguments: the usage, on standard error, and 2.
for count in 0 1 3; do
  case $count in
    0) set -- ;;
    1) set -- utf8.csv ;;
    3) set -- utf8.csv usage.out extra ;;
  esac
  sh "$script" "$@" >usage.txt 2>usage.err && status=0 || status=$?
  [ "$status" = 2 ] || miss "$count arguments: exit status $status"
  grep -q "^usage: sh .*prepare-stores.sh LIST OUT" usage.err || miss "$count arguments: $(cat usage.err)"
  [ ! -s usage.txt ] || miss "$count arguments: on standard output: $(cat usage.txt)"
  [ ! -e usage.out ] || miss "$count arguments: usage.out was written"
done

[ "$problems" = 0 ] || fail "$problems problems"
echo "prepare-stores.sh: all lists prepared or refused as they should be"
