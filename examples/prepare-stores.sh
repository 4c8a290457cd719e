#!/bin/sh
# Prepares one config.ini per store from a list:
#   sh prepare-stores.sh stores.csv OUT
# Each line of stores.csv is folder;unit;store;server;password, and gives
# OUT/<folder>/config.ini. The list may be UTF-8 (with or without the
# byte-order mark a spreadsheet writes) or GBK, as a spreadsheet on a Chinese
# Windows saves it; set ENCODING=UTF-8 or ENCODING=GBK to say which rather
# than have it told apart (a list whose lines are mostly valid UTF-8 is taken
# as UTF-8). CRLF or LF line ends; the last line needs none. Blank lines and
# lines starting with # are skipped. The database and its user are the same
# for every store here; change them below.
#
# A line that does not decode, or is not a store's five fields, prepares
# nothing: its store is named on standard error, the others still are, and
# the script exits 1.
set -eu
# Bytes as bytes: each line is turned into UTF-8 here, and storeconfig-cli
# reads UTF-8 under the C locale whatever the terminal's own.
export LC_ALL=C
list=$1
out=$2
database=${DATABASE:-pos}
user=${DB_USER:-pos_user}
[ -r "$list" ] || { echo "prepare-stores: cannot read $list" >&2; exit 1; }
cr=$(printf '\r')
bom=$(printf '\357\273\277')

# The lines of the list, without their line ends and the byte-order mark.
lines() {
  first=1
  while IFS= read -r raw || [ -n "$raw" ]; do
    raw=${raw%"$cr"}
    if [ "$first" = 1 ]; then raw=${raw#"$bom"}; fi
    first=0
    printf '%s\n' "$raw"
  done <"$list"
}

is_utf8() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; }
is_ascii() { [ -z "$(printf '%s' "$1" | tr -d '\000-\177')" ]; }

if [ -z "${ENCODING:-}" ]; then
  # Told apart by the lines that hold more than ASCII: a UTF-8 list with one
  # damaged line stays UTF-8, and that line fails below.
  ENCODING=UTF-8
  if [ "$(head -c 3 "$list")" != "$bom" ]; then
    utf8=0
    other=0
    while IFS= read -r raw; do
      is_ascii "$raw" && continue
      if is_utf8 "$raw"; then utf8=$((utf8 + 1)); else other=$((other + 1)); fi
    done <<EOF
$(lines)
EOF
    [ "$other" -le "$utf8" ] || ENCODING=GBK
  fi
fi

failed=0
number=0
while IFS= read -r raw; do
  number=$((number + 1))
  case $raw in '' | '#'*) continue ;; esac
  where="line $number (${raw%%;*})"
  if ! line=$(printf '%s' "$raw" | iconv -f "$ENCODING" -t UTF-8 2>/dev/null); then
    echo "prepare-stores: $where is not $ENCODING text; its store was not prepared" >&2
    failed=1
    continue
  fi
  case $line in
    *';'*';'*';'*';'*) ;;
    *)
      echo "prepare-stores: $where does not have the five fields folder;unit;store;server;password; its store was not prepared" >&2
      failed=1
      continue
      ;;
  esac
  IFS=';' read -r folder unit store server password <<EOF
$line
EOF
  case $folder in
    '' | . | .. | */*)
      echo "prepare-stores: $where: the folder must be a plain name; its store was not prepared" >&2
      failed=1
      continue
      ;;
  esac
  mkdir -p "$out/$folder"
  # The address and the password go on standard input, never on the command line.
  if ! printf '%s\n%s\n' "$server" "$password" |
    storeconfig-cli set --dir "$out/$folder" SERVERIPL USERPASSL \
      "UNITNAME=$unit" "STORENAME=$store" "DATABASEL=$database" "USERIDSAL=$user" >/dev/null; then
    echo "prepare-stores: $folder was not prepared" >&2
    failed=1
  fi
done <<EOF
$(lines)
EOF
exit "$failed"
