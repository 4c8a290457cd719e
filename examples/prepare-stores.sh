#!/bin/sh
# Prepares one config.ini per store from a list:
#   sh prepare-stores.sh stores.csv OUT
# Each line of stores.csv is folder;unit;store;server;password, and gives
# OUT/<folder>/config.ini; the password, the last field, takes the rest of
# the line, ";" included. CRLF or LF line ends; the last line needs none.
# Blank lines and lines starting with # are skipped.
#
# The encoding of the list is never guessed:
#   - a list that starts with a UTF-16 byte-order mark (FF FE or FE FF, as
#     Windows saves "Unicode" text) is UTF-16, little or big endian;
#   - any other list is UTF-8, with or without the byte-order mark a
#     spreadsheet writes, unless ENCODING names the encoding it is in
#     (ENCODING=GBK for a spreadsheet saved on a Chinese Windows, or any
#     other name `iconv -l` lists); a byte-order mark wins over ENCODING.
# The fields are separated by ";" in every encoding; a tab-separated export
# is refused, its lines named.
#
# The whole list is checked before anything is written. A line that is not
# valid in the list's encoding, that is not a store's five fields, or whose
# folder is not a plain name (empty, . or .., a "/", a control character),
# and two lines that name the same folder (letters' case aside, as Windows
# compares names), are named on standard error with their line numbers,
# and then nothing is prepared: no folder, no file. Once the list is whole,
# each store is prepared in turn; one that storeconfig-cli refuses (a
# character that code page 936 cannot hold) is named and the others still
# are. The database and its user are the same for every store: DATABASE and
# DB_USER set them (pos and pos_user unless given).
#
# What it writes is the user's who runs it alone, since every file holds a
# store's password (scrambled, which stops no one who can read the file):
# the folders it makes are 0700, each config.ini 0600, one from an earlier
# run included; a folder that exists keeps its mode.
#
# Exit status: 0 when every store was prepared; 1 when the list was refused
# (nothing written), could not be read, or a store was not prepared; 2 when
# the arguments are wrong (the usage is printed on standard error).
set -eu
# Bytes as bytes: the list is turned into UTF-8 here, and storeconfig-cli
# reads UTF-8 under the C locale whatever the terminal's own.
export LC_ALL=C
# Nothing for the group or other users: the folders made here, config.ini
# and the files storeconfig-cli makes beside it.
umask 077
me=prepare-stores

usage() {
  cat <<EOF
usage: sh $0 LIST OUT
Writes OUT/<folder>/config.ini for each line folder;unit;store;server;password
of LIST. LIST is UTF-8, or UTF-16 when it starts with a byte-order mark; for a
list in another encoding, name it:
  ENCODING=GBK sh $0 LIST OUT
DATABASE and DB_USER set the database and its user (pos and pos_user).
Nothing is written unless the whole list is valid. What is written is yours
alone (folders 0700, files 0600): each file holds a store's password.
EOF
}
if [ $# -eq 1 ] && { [ "$1" = -h ] || [ "$1" = --help ]; }; then
  usage
  exit 0
fi
if [ $# -ne 2 ]; then
  usage >&2
  exit 2
fi
list=$1
out=$2
database=${DATABASE:-pos}
user=${DB_USER:-pos_user}
if [ -d "$list" ] || [ ! -r "$list" ]; then
  echo "$me: cannot read $list" >&2
  exit 1
fi
if ! command -v storeconfig-cli >/dev/null 2>&1; then
  echo "$me: storeconfig-cli is not on PATH" >&2
  exit 1
fi
tab=$(printf '\t')
cr=$(printf '\r')

# The encoding, and the bytes of its byte-order mark to leave out.
wide=0
case $(od -An -tx1 -N3 "$list" | tr -d ' \n') in
  fffe*) encoding=UTF-16LE mark=2 wide=1 ;;
  feff*) encoding=UTF-16BE mark=2 wide=1 ;;
  efbbbf) encoding=UTF-8 mark=3 ;;
  *) encoding=${ENCODING:-UTF-8} mark=0 ;;
esac
if [ "$mark" != 0 ]; then
  how="the list starts with the byte-order mark of $encoding, and is read as $encoding; save it again in UTF-8 or UTF-16 if that is not what it holds"
elif [ -n "${ENCODING:-}" ]; then
  how="the list is read as $encoding, as ENCODING says; set ENCODING to the encoding it is in (iconv -l lists them), or unset it for UTF-8"
  if ! iconv -f "$encoding" -t UTF-8 </dev/null >/dev/null 2>&1; then
    echo "$me: iconv knows no encoding $encoding (ENCODING); iconv -l lists those it knows" >&2
    exit 1
  fi
  # Two or four bytes a character, a line end among them.
  case $(printf '%s' "$encoding" | tr '[:lower:]' '[:upper:]') in
    UTF-16* | UTF16* | UTF-32* | UTF32* | UCS-2* | UCS2* | UCS-4* | UCS4* | UNICODE*) wide=1 ;;
  esac
else
  how="the list is read as UTF-8; for a list in another encoding, name it: ENCODING=GBK sh $0 LIST OUT"
fi
body() { tail -c +$((mark + 1)) "$list"; }

# label TEXT [raw]: " (folder)" to show after a line's number, the text
# before the first ";" (or tab or comma), never a later field, which may be
# the password; nothing for a line without ";". Control characters, and in
# a line that did not decode every byte beyond ASCII, show as "?".
label() {
  case $1 in *';'*) ;; *) return 0 ;; esac
  first=${1%%;*}
  first=${first%%"$tab"*}
  first=${first%%,*}
  if [ "${2-}" = raw ]; then
    first=$(printf '%s' "$first" | tr -c ' -~' '?')
  else
    first=$(printf '%s' "$first" | tr '\001-\037\177' '?')
  fi
  if [ -n "$first" ]; then printf ' (%s)' "$first"; fi
}

# decode_lines: the lines of the list in UTF-8 on standard output, without
# their line ends (a line that does not decode as an empty one); each line
# that does not decode named on standard error, and then a status of 1.
decode_lines() {
  status=0
  number=0
  while IFS= read -r raw || [ -n "$raw" ]; do
    number=$((number + 1))
    raw=${raw%"$cr"}
    line=$raw
    if [ -n "$raw" ] && ! line=$(printf '%s' "$raw" | iconv -f "$encoding" -t UTF-8 2>/dev/null); then
      echo "$me: line $number$(label "$raw" raw) is not $encoding text" >&2
      status=1
      line=
    fi
    printf '%s\n' "$line"
  done
  return "$status"
}

refused=0
if [ "$wide" = 0 ]; then
  # A byte NUL is in no text of these encodings, and the shell would drop
  # it: such a list is most likely UTF-16 without its byte-order mark.
  number=$(tr '\000' '\001' <"$list" | awk '/\001/ { print NR; exit }')
  if [ -n "$number" ]; then
    echo "$me: line $number holds a NUL byte, which no $encoding text does (UTF-16 without its byte-order mark?)" >&2
    echo "$me: $how" >&2
    echo "$me: nothing was prepared" >&2
    exit 1
  fi
fi
if text=$(body | iconv -f "$encoding" -t UTF-8 2>/dev/null); then
  :
elif [ "$wide" = 1 ]; then
  # iconv writes what it converted before the first byte it cannot, so
  # that byte's line is the one after the last line end written.
  number=$(($(body | iconv -f "$encoding" -t UTF-8 2>/dev/null | wc -l) + 1))
  echo "$me: line $number is not $encoding text" >&2
  echo "$me: $how" >&2
  echo "$me: nothing was prepared" >&2
  exit 1
else
  # Line by line, to name each one that does not decode and check the rest.
  if text=$(body | decode_lines); then
    echo "$me: the list is not $encoding text as a whole, though each line is" >&2
  fi
  echo "$me: $how" >&2
  refused=1
fi

# Every line checked, and each folder with its line number (number TAB
# folder, a line each) for the folders named twice.
folders=
number=0
while IFS= read -r line || [ -n "$line" ]; do
  number=$((number + 1))
  line=${line%"$cr"}
  case $line in '' | '#'*) continue ;; esac
  case $line in
    *';'*';'*';'*';'*) ;;
    *)
      problem="does not have the five fields folder;unit;store;server;password"
      case $line in
        *';'*) ;;
        *"$tab"*) problem="$problem (its fields are separated by tabs; separate them with ;)" ;;
      esac
      echo "$me: line $number$(label "$line") $problem" >&2
      refused=1
      continue
      ;;
  esac
  folder=${line%%;*}
  case $folder in
    '' | . | .. | */* | *[[:cntrl:]]*)
      echo "$me: line $number$(label "$line"): the folder must be a plain name (not empty, . or .., no / and no control character)" >&2
      refused=1
      continue
      ;;
  esac
  folders="$folders$number$tab$folder
"
done <<EOF
$text
EOF
twice=$(printf '%s' "$folders" | awk -F '\t' -v me="$me" '
  { key = tolower($2) }
  (key in first) { print me ": line " first[key] " (" name[key] ") and line " $1 " (" $2 ") name the same folder"; next }
  { first[key] = $1; name[key] = $2 }')
if [ -n "$twice" ]; then
  printf '%s\n' "$twice" >&2
  refused=1
fi
if [ "$refused" != 0 ]; then
  echo "$me: nothing was prepared; correct the lines named above" >&2
  exit 1
fi

# The stores.
failed=0
while IFS= read -r line || [ -n "$line" ]; do
  line=${line%"$cr"}
  case $line in '' | '#'*) continue ;; esac
  folder=${line%%;*} rest=${line#*;}
  unit=${rest%%;*} rest=${rest#*;}
  store=${rest%%;*} rest=${rest#*;}
  server=${rest%%;*} password=${rest#*;}
  # The address and the password go on standard input, never on the command
  # line. --mode: a config.ini that an earlier run left readable to others
  # is narrowed too.
  if ! { [ -d "$out/$folder" ] || mkdir -p "$out/$folder"; } ||
    ! printf '%s\n%s\n' "$server" "$password" |
    storeconfig-cli set --dir "$out/$folder" --mode 0600 SERVERIPL USERPASSL \
      "UNITNAME=$unit" "STORENAME=$store" "DATABASEL=$database" "USERIDSAL=$user" >/dev/null; then
    echo "$me: $folder was not prepared" >&2
    failed=1
  fi
done <<EOF
$text
EOF
exit "$failed"
