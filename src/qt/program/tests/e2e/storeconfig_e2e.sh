#!/bin/bash
# Drives the real storeconfig in its own X server, as an operator would:
#   storeconfig_e2e.sh <storeconfig> <settings_dump> <storeconfig-cli> <folder for screenshots>
# Keeps a screenshot of the window and of each box in the screenshot folder.
set -euo pipefail

tool=$1
dump=$2
cli=$3
shots=$4
mkdir -p "$shots"

work=$(mktemp -d /tmp/storeconfig-e2e.XXXXXX)
chmod 755 "$work"
# A copy any user may run, whatever the permissions of the build tree.
install -m 755 "$tool" "$work/storeconfig"
install -m 755 "$dump" "$work/settings_dump"
mkdir "$work/store"

xvfb_pid=""
tool_pid=""
. "$(dirname "$0")/../../../../test_support/shell_helpers.sh"
trap cleanup EXIT

on_failure() {
  echo "X server on ${DISPLAY:-none} (pid ${xvfb_pid:-none}):" >&2
  cat "$work/xvfb.log" >&2 2>/dev/null || true
  xdotool search --name "" getwindowname %@ 2>/dev/null | sed 's/^/window: /' >&2 || true
  import -window root "$shots/failure.png" 2>/dev/null || true
}

source "$(dirname "$0")/../../../../test_support/x11_helpers.sh"
start_xvfb

# The program runs as on a Chinese desktop (zh_CN.UTF-8, a locale made
# here, so that the machine need not have it): the system's reasons and
# Qt's own buttons in Chinese, as the operator's guide shows them. And in a
# store folder named as a store's is, /srv/pos: the scratch folder bound
# there in a mount namespace of the program's own, where one can be made.
mkdir "$work/locale"
localedef -i zh_CN -f UTF-8 "$work/locale/zh_CN.UTF-8" >"$work/localedef.log" 2>&1 ||
  fail "no zh_CN locale: $(cat "$work/localedef.log")"
chmod -R a+rX "$work/locale"
in_store=(sh -c 'cd "$0" && exec "$@"' "$work/store")
if unshare --mount true 2>/dev/null; then
  in_store=(unshare --mount sh -c 'mount -t tmpfs -o mode=755 tmpfs /srv && mkdir /srv/pos &&
    mount --bind "$0" /srv/pos && cd /srv/pos && exec "$@"' "$work/store")
fi
start_tool() {
  ("${in_store[@]}" env LOCPATH="$work/locale" LC_ALL=zh_CN.UTF-8 "$@" "$work/storeconfig") \
    >"$work/tool.log" 2>&1 &
  tool_pid=$!
}

end_tool() {
  local code=0
  wait "$tool_pid" || code=$?
  tool_pid=""
  [ "$code" -eq 0 ] || fail "exit code $code: $(cat "$work/tool.log")"
}

title=storeconfig
caption="系统配置"
to_gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }

echo "first start, without config.ini"
start_tool
box=$(wait_window "$title")
visible "$caption" && fail "the window opened before the error box"
shot "$box" 01-error-box-first-start
focus "$box"
xdotool key Return
wait_gone "$title"
main=$(wait_window "$caption")
shot "$main" 02-window-empty
[ ! -e "$work/store/config.ini" ] || fail "the load created config.ini"

read -r _ width height < <(xwininfo -id "$main" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print "x", w, h}')
[ "$width" = 321 ] && [ "$height" = 222 ] || fail "client area ${width}x${height}"
read -r left top < <(xwininfo -id "$main" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')
[ "$left" = $(((1024 - 321) / 2)) ] && [ "$top" = $(((768 - 222) / 2)) ] || fail "placed at $left,$top"
xprop -id "$main" _NET_WM_NAME | grep -q "\"$caption\"" || fail "_NET_WM_NAME"
xprop -id "$main" WM_NAME | grep -q "\"$caption\"" || fail "WM_NAME"
icons=$(xprop -id "$main" _NET_WM_ICON | grep "Icon (")
for size in 16 32 48 64 128; do
  grep -q "Icon ($size x $size)" <<<"$icons" || fail "no $size-pixel icon"
done

fields=("华东区" "南京路店 12" "198.51.100.20" "posdb" " sa " "s3cret")
# Types the six fields, from the focused first one; each Tab selects the
# next field's whole text, so typing replaces it.
type_fields() {
  local i
  for i in "${!fields[@]}"; do
    [ "$i" -eq 0 ] || xdotool key Tab
    type_text "${fields[$i]}"
  done
}

# With the focus on "保存": saves, checks the confirmation and compares what
# reached config.ini with what was typed.
save_and_compare() {
  xdotool key Return
  box=$(wait_window "$title") || fail "no confirmation box"
  shot "$box" 04-saved-box
  focus "$box"
  xdotool key Return
  wait_gone "$title"
  (cd "$work/store" && "$work/settings_dump") >"$work/dump.txt" || fail "load: $(cat "$work/dump.txt")"
  cmp -s "$work/dump.txt" "$work/expected.txt"
}

{
  printf 'UNITNAME=%s\n' "$(to_gbk "华东区")"
  printf 'STORENAME=%s\n' "$(to_gbk "南京路店 12")"
  printf 'SERVERIPL=198.51.100.20\nDATABASEL=posdb\nUSERIDSAL=sa\nUSERPASSL=s3cret\n'
} >"$work/expected.txt"

echo "typing the six fields"
focus "$main"
type_fields
shot "$main" 03-window-filled

echo "Enter in a field and Escape do nothing"
xdotool key Return
xdotool key Escape
sleep 0.5
visible "$title" && fail "Enter or Escape opened a box"
visible "$caption" || fail "Escape closed the window"
[ ! -e "$work/store/config.ini" ] || fail "Enter in a field saved"

echo "saving with Enter on the focused button"
xdotool key Tab
attempt=1
until save_and_compare; do
  # xdotool lost a typed character: type the fields again (Tab, Tab from
  # "保存" leads to the first field) and save again.
  [ "$attempt" -lt 3 ] || fail "saved: $(iconv -f GBK -t UTF-8 "$work/dump.txt")"
  echo "keys were lost on the way (attempt $attempt); typing again"
  attempt=$((attempt + 1))
  xdotool key Tab Tab
  type_fields
  xdotool key Tab
done

grep -q "198.51.100.20\|s3cret" "$work/store/config.ini" && fail "a secret stands in the clear"
"$cli" check --dir "$work/store" >/dev/null || fail "storeconfig-cli check on the window's file"
[ "$("$cli" get SERVERIPL --dir "$work/store")" = 198.51.100.20 ] || fail "storeconfig-cli get"

echo "Alt+F4 ends the program"
focus "$main"
xdotool key alt+F4
end_tool

echo "a second start shows the saved values without an error box"
start_tool
main=$(wait_window "$caption")
visible "$title" && fail "error box on a good config.ini"
shot "$main" 05-window-reopened
focus "$main"
xdotool key alt+F4
end_tool

echo "a read-only config.ini, as an unprivileged user"
cp "$work/store/config.ini" "$work/before.ini"
chmod 444 "$work/store/config.ini"
chmod 755 "$work/store" "$XDG_RUNTIME_DIR"
nobody_runtime="$work/runtime-nobody"
mkdir -m 700 "$nobody_runtime"
chown 65534:65534 "$nobody_runtime"
start_tool env XDG_RUNTIME_DIR="$nobody_runtime" setpriv --reuid=65534 --regid=65534 --clear-groups
main=$(wait_window "$caption")
focus "$main"
for _ in 1 2 3 4 5 6; do xdotool key Tab; done
xdotool key Return
box=$(wait_window "$title")
shot "$box" 06-refused-write-box
focus "$box"
xdotool key Return
wait_gone "$title"
visible "$caption" || fail "the window closed after a refused write"
cmp "$work/store/config.ini" "$work/before.ini" || fail "a refused save changed config.ini"
focus "$main"
xdotool key alt+F4
end_tool

echo "a damaged address"
sed -i 's/^SERVERIPL=\(.\{16\}\).*/SERVERIPL=\1ZZ\r/' "$work/store/config.ini"
cp "$work/store/config.ini" "$work/before.ini"
start_tool
box=$(wait_window "$title")
shot "$box" 07-damaged-address-box
focus "$box"
xdotool key Return
wait_gone "$title"
main=$(wait_window "$caption")

# Pastes what paste.txt holds over the first field and saves: the box that
# refuses it is kept as `name`, and config.ini stays as it was.
refuse_paste() {
  local name=$1
  focus "$main"
  xclip -selection clipboard -i "$work/paste.txt"
  xdotool key ctrl+a ctrl+v
  for _ in 1 2 3 4 5 6; do xdotool key Tab; done
  xdotool key Return
  box=$(wait_window "$title") || fail "no box for $name"
  shot "$box" "$name"
  focus "$box"
  xdotool key Return
  wait_gone "$title"
  cmp -s "$work/store/config.ini" "$work/before.ini" || fail "a refused save changed config.ini"
  # From "保存", Tab Tab leads back to the first field.
  focus "$main"
  xdotool key Tab Tab
}

echo "text that config.ini cannot hold, pasted into a field"
head -c 2100 /dev/zero | tr '\0' a >"$work/paste.txt"
refuse_paste 08-too-long-box
printf '华东区\n第二行' >"$work/paste.txt"
refuse_paste 09-line-break-box
printf '华东区®' >"$work/paste.txt"
refuse_paste 10-character-box
focus "$main"
xdotool key alt+F4
end_tool

echo "a config.ini that may not be read, as an unprivileged user"
chmod 600 "$work/store/config.ini"
start_tool env XDG_RUNTIME_DIR="$nobody_runtime" setpriv --reuid=65534 --regid=65534 --clear-groups
box=$(wait_window "$title")
shot "$box" 12-unreadable-box
focus "$box"
xdotool key Return
wait_gone "$title"
main=$(wait_window "$caption")
focus "$main"
xdotool key alt+F4
end_tool
cmp -s "$work/store/config.ini" "$work/before.ini" || fail "a start changed config.ini"

echo "all passed; screenshots in $shots"
