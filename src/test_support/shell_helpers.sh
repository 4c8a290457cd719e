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
