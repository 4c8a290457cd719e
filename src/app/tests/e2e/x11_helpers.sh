# Helpers for tests that drive a program in an X server of their own.
# Source it after defining fail() and setting $work (a scratch folder) and
# $shots (where screenshots go).

# Window names and typed text are UTF-8, whatever the caller's locale.
export LC_ALL=C.UTF-8

# Starts Xvfb on a free display and exports DISPLAY.
start_xvfb() {
  # Xvfb picks a free display itself and tells its number.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -ac 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!  # for the caller's cleanup
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  DISPLAY=":$(head -1 "$work/display")"
  export DISPLAY
  for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  xdpyinfo >/dev/null 2>&1 || fail "Xvfb does not answer on $DISPLAY"

  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# The id of the visible window whose name is exactly $1, waiting for it.
wait_window() {
  local id=""
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || fail "no window \"$1\""
  echo "$id"
}

visible() {
  [ -n "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true)" ]
}

wait_gone() {
  for _ in $(seq 300); do
    visible "$1" || return 0
    sleep 0.1
  done
  fail "window \"$1\" stays open"
}

shot() {
  sleep 0.3  # let it paint
  import -window "$1" "$shots/$2.png"
}

focus() {
  xdotool windowfocus --sync "$1"
  sleep 0.2
}


# Types text into the focused window. xdotool types a character that the
# keyboard lacks by mapping it to a spare key for the moment; one at a time,
# with time for the program to see each mapping, none gets lost.
type_text() {
  local text=$1 i c
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    if [[ $c == [[:print:]] && $(printf '%s' "$c" | wc -c) -eq 1 ]]; then
      xdotool type --delay 40 -- "$c"
    else
      xdotool type --delay 150 -- "$c"
      sleep 0.35
    fi
  done
}
