#!/bin/bash
# The window and its boxes under a real window manager (openbox), in an X
# server of their own: the type and actions of a fixed dialog, a minimise
# request undone, and each centred on the screen by its frame; the boxes
# wide enough that their frame's title shows the caption whole, at 96 and
# at 100 dpi.
#   openbox_test.sh <storeconfig> <storeconfig-cli> <folder for screenshots>
set -euo pipefail

tool=$1
cli=$2
shots=$3
mkdir -p "$shots"
work=$(mktemp -d /tmp/storeconfig-openbox.XXXXXX)
mkdir "$work/store"
xvfb_pid=""
wm_pid=""
tool_pid=""
. "$(dirname "$0")/../../../test_support/shell_helpers.sh"
trap cleanup EXIT
on_failure() { import -window root "$shots/failure.png" 2>/dev/null; }

source "$(dirname "$0")/../../../test_support/x11_helpers.sh"
start_xvfb
# openbox, started anew: it reads the resolution (Xft.dpi) when it starts.
start_openbox() {
  local id=""
  if [ -n "$wm_pid" ]; then
    kill "$wm_pid"
    wait "$wm_pid" 2>/dev/null || true
    wm_pid=""
  fi
  openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >>"$work/openbox.log" 2>&1 &
  wm_pid=$!
  # Running once the window it names exists (the one before went with it).
  for _ in $(seq 100); do
    id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
    [ -n "$id" ] && xwininfo -id "$id" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "openbox did not start: $(cat "$work/openbox.log")"
}

# The hints of a fixed dialog: its type, neither resize nor maximise.
check_hints() {
  local id=$1 what=$2
  local type actions
  type=$(xprop -id "$id" _NET_WM_WINDOW_TYPE)
  grep -q _NET_WM_WINDOW_TYPE_DIALOG <<<"$type" || fail "$what: $type"
  actions=$(xprop -id "$id" _NET_WM_ALLOWED_ACTIONS)
  for action in RESIZE MAXIMIZE_HORZ MAXIMIZE_VERT; do
    grep -q "_NET_WM_ACTION_$action" <<<"$actions" && fail "$what allows $action: $actions"
  done
  true
}

# Centred on the 1024 x 768 screen by its frame, as the window manager
# reports the frame, to within a pixel of rounding.
check_centred() {
  local id=$1 what=$2
  local extents left right top bottom x y w h
  for _ in $(seq 50); do
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ' ')
    [ -n "$extents" ] && break
    sleep 0.1
  done
  IFS=, read -r left right top bottom <<<"$extents"
  [ "${top:-0}" -gt 0 ] || fail "$what: no frame reported ($extents)"
  # The window is centred again once its frame is known.
  local dx dy
  for _ in $(seq 50); do
    read -r x y w h < <(xwininfo -id "$id" | awk '/Absolute upper-left X/{x=$4}
      /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}')
    dx=$(((x - left) * 2 + w + left + right - 1024))
    dy=$(((y - top) * 2 + h + top + bottom - 768))
    [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] && return 0
    sleep 0.1
  done
  fail "$what: frame at $((x - left)),$((y - top)), $((w + left + right))x$((h + top + bottom))"
}

# A minimise request leaves the window on the screen.
check_not_minimised() {
  local id=$1 what=$2
  xdotool windowminimize "$id"
  sleep 0.5
  for _ in $(seq 50); do
    xwininfo -id "$id" | grep -q "Map State: IsViewable" &&
      xprop -id "$id" WM_STATE | grep -q "window state: Normal" && return 0
    sleep 0.1
  done
  fail "$what was minimised: $(xprop -id "$id" WM_STATE)"
}

start_tool() {
  (cd "$work/store" && exec "$tool") >"$work/tool.log" 2>&1 &
  tool_pid=$!
}

# The frame openbox put around a window (its parent), whole, as the screen
# shows it.
frame_shot() {
  local id=$1 file=$2 frame
  frame=$(xwininfo -id "$id" -tree | awk '/Parent window id/{print $4}')
  sleep 0.3  # let it paint
  import -window "$frame" "$file"
}

# The title bar's height: the frame's top extent.
title_height() {
  xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ' ' | cut -d, -f3
}

# The caption of a box's frame, active, shown whole: found in the title of
# a wide window with the same caption (the window, its name set to the
# box's for the moment), as the same openbox draws it.
check_title_whole() {
  local main=$1 what=$2 dpi=$3 name=$4
  local height
  height=$(title_height "$main")
  xdotool set_window --name storeconfig "$main"
  focus "$main"
  frame_shot "$main" "$work/reference-$dpi.png"
  xdotool set_window --name "系统配置" "$main"
  python3 "$(dirname "$0")/title_shown_whole.py" "$work/reference-$dpi.png" \
    "$shots/$name.png" "$height" >"$work/title.log" ||
    fail "$what at $dpi dpi: its title is cut ($(cat "$work/title.log"); $shots/$name.png)"
}

# Each pass starts without config.ini, so that the first-start box shows.
for dpi in 96 100; do
  echo "at $dpi dpi"
  # The resolution Qt and openbox's titles take, as xrdb would set it.
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi
"
  start_openbox
  rm -f "$work/store/config.ini"

  echo "the first-start error box"
  start_tool
  box=$(wait_window storeconfig)
  check_hints "$box" "the error box"
  check_centred "$box" "the error box"
  check_not_minimised "$box" "the error box"
  shot "$box" openbox-error-box
  focus "$box"
  frame_shot "$box" "$shots/openbox-error-box-frame-$dpi.png"
  xdotool key Return
  wait_gone storeconfig

  echo "the window"
  main=$(wait_window "系统配置")
  check_hints "$main" "the window"
  check_centred "$main" "the window"
  check_not_minimised "$main" "the window"
  shot "$main" openbox-window
  check_title_whole "$main" "the error box" "$dpi" "openbox-error-box-frame-$dpi"

  echo "the box \"保存成功!\""
  focus "$main"
  xdotool key Tab Tab Tab Tab Tab Tab Return  # to "保存", which saves
  box=$(wait_window storeconfig)
  check_hints "$box" "the saved box"
  check_centred "$box" "the saved box"
  check_not_minimised "$box" "the saved box"
  shot "$box" openbox-saved-box
  focus "$box"
  frame_shot "$box" "$shots/openbox-saved-box-frame-$dpi.png"
  xdotool key Return
  wait_gone storeconfig
  "$cli" check --dir "$work/store" >/dev/null || fail "nothing was saved"
  check_title_whole "$main" "the saved box" "$dpi" "openbox-saved-box-frame-$dpi"

  focus "$main"
  xdotool key alt+F4
  code=0
  wait "$tool_pid" || code=$?
  tool_pid=""
  [ "$code" -eq 0 ] || fail "exit code $code"
done
echo "all passed under openbox"
