# What the shell tests share. Source it near the top of a test script.

# fail MESSAGE...: says FAIL and the message, shows what the program under
# test said ($work/tool.log, where the script keeps it), runs the script's
# own on_failure where it defines one (a screenshot, the X server's log),
# and stops the test.
fail() {
  echo "FAIL: $*" >&2
  if [ -n "${work:-}" ] && [ -s "$work/tool.log" ]; then
    echo "the program said:" >&2
    cat "$work/tool.log" >&2
  fi
  if command -v on_failure >/dev/null 2>&1; then on_failure || true; fi
  exit 1
}

# cleanup: for `trap cleanup EXIT`. Runs the script's own on_cleanup where
# it defines one, stops what the test started and left running (the
# program under test, $tool_pid; the window manager, $wm_pid; the X
# server, $xvfb_pid) and removes the scratch folder $work, read-only parts
# included.
cleanup() {
  if command -v on_cleanup >/dev/null 2>&1; then on_cleanup || true; fi
  local pid
  for pid in "${tool_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}"; do
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  done
  if [ -n "${work:-}" ]; then
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
  fi
}
