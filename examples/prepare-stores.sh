#!/bin/sh
# Prepares one config.ini per store from a list:
#   sh prepare-stores.sh stores.csv OUT
# Each line of stores.csv is folder;unit;store;server;password, and gives
# OUT/<folder>/config.ini. The list may be UTF-8 (with or without the
# byte-order mark a spreadsheet writes) or GBK, as a spreadsheet on a Chinese
# Windows saves it; set ENCODING=UTF-8 or ENCODING=GBK to say which rather
# than have it told apart (text that is valid UTF-8 is taken as UTF-8). CRLF
# or LF line ends; the last line needs none. Blank lines and lines starting
# with # are skipped. The database and its user are the same for every
# store here; change them below.
set -eu
# Bytes as bytes: the list is turned into UTF-8 here, and storeconfig-cli
# reads UTF-8 under the C locale whatever the terminal's own.
export LC_ALL=C
list=$1
out=$2
database=${DATABASE:-pos}
user=${DB_USER:-pos_user}

if [ -z "${ENCODING:-}" ]; then
  if iconv -f UTF-8 -t UTF-8 "$list" >/dev/null 2>&1; then ENCODING=UTF-8; else ENCODING=GBK; fi
fi
text=$(mktemp)
trap 'rm -f "$text"' EXIT
bom=$(printf '\357\273\277')
iconv -f "$ENCODING" -t UTF-8 "$list" | sed "1s/^$bom//; s/$(printf '\r')\$//" >"$text"

failed=0
while IFS=';' read -r folder unit store server password || [ -n "$folder" ]; do
  case $folder in '' | '#'*) continue ;; esac
  mkdir -p "$out/$folder"
  # The address and the password go on standard input, never on the command line.
  if ! printf '%s\n%s\n' "$server" "$password" |
    storeconfig-cli set --dir "$out/$folder" SERVERIPL USERPASSL \
      "UNITNAME=$unit" "STORENAME=$store" "DATABASEL=$database" "USERIDSAL=$user" >/dev/null; then
    echo "prepare-stores: $folder was not prepared" >&2
    failed=1
  fi
done <"$text"
exit "$failed"
