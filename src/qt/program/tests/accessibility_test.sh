#!/bin/bash
# The window as a screen reader (Orca) meets it: the real storeconfig in an
# X server, a session bus and an accessibility bus of its own, read through
# AT-SPI:
#   accessibility_test.sh <storeconfig>
set -euo pipefail
tool=$1
here=$(cd "$(dirname "$0")" && pwd)

# The session bus first: everything below runs inside it.
if [ -z "${STORECONFIG_A11Y_BUS:-}" ]; then
  export STORECONFIG_A11Y_BUS=1
  exec dbus-run-session -- bash "$0" "$@" 2> >(grep -v '^dbus-daemon\[' >&2)
fi

work=$(mktemp -d /tmp/storeconfig-a11y.XXXXXX)
xvfb_pid=""
tool_pid=""
. "$here/../../../test_support/shell_helpers.sh"
trap cleanup EXIT
source "$here/../../../test_support/x11_helpers.sh"
start_xvfb

# Qt speaks AT-SPI where a screen reader has asked for it; here it is asked
# for directly. No config.ini: the first start's box comes first.
mkdir "$work/store"
(cd "$work/store" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$tool") >"$work/tool.log" 2>&1 &
tool_pid=$!
/usr/bin/python3 "$here/accessibility_probe.py" || fail "the window as AT-SPI shows it"
echo "accessibility: each field named by its label, the window a dialog"
