# Helpers for tests that drive a program in an X server of their own.
# Source it after shell_helpers.sh and setting $work (a scratch folder) and
# $shots (where screenshots go).

# Window names and typed text are UTF-8, whatever the caller's locale.
export LC_ALL=C.UTF-8

# Starts Xvfb on a display of its own and exports DISPLAY. The number is
# drawn from a high range (the low ones may belong to servers elsewhere on
# the machine, even without a lock file here), and the server that answers
# must be the one started here: the lock file holds its process id.
# -noreset: by default the server resets when its last client leaves and
# drops a client that connects in that moment, as a program started right
# after the previous one ended does.
start_xvfb() {
  local n=$((200 + $$ % 700)) lock
  for _ in $(seq 40); do
    lock="/tmp/.X$n-lock"
    if [ ! -e "$lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -ac -noreset >"$work/xvfb.log" 2>&1 &
      xvfb_pid=$!  # for the caller's cleanup
      for _ in $(seq 100); do
        kill -0 "$xvfb_pid" 2>/dev/null || break  # the display was taken after all
        if [ -e "$lock" ] && [ "$(tr -d ' \n' <"$lock")" = "$xvfb_pid" ] &&
          DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
          export DISPLAY=":$n"
          break 2
        fi
        sleep 0.1
      done
      kill "$xvfb_pid" 2>/dev/null || true
      xvfb_pid=""
    fi
    n=$((n + 1))
  done
  [ -n "$xvfb_pid" ] || fail "no X server could be started: $(cat "$work/xvfb.log")"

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
# with time for the program to see each mapping. Under heavy load a
# character can still get lost; callers check what arrived.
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
