#!/bin/bash
# Builds the Debian package, checks it with lintian, unpacks it into a
# scratch root and runs both installed programs from there:
#   test_deb.sh <build folder> <folder for screenshots> <1 where the tree is hardened>
set -euo pipefail

build=$1
shots=$2
hardened=${3:-1}
mkdir -p "$shots"
work=$(mktemp -d /tmp/storeconfig-deb.XXXXXX)
xvfb_pid=""
tool_pid=""
cleanup() {
  [ -n "$tool_pid" ] && kill "$tool_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/tool.log" ] && cat "$work/tool.log" >&2
  exit 1
}

echo "building the package"
(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/out/storeconfig_*.deb)
dpkg-deb --field "$deb" Depends | grep -q libqt6widgets6 || fail "no shared-library dependencies"

echo "lintian"
lintian --fail-on error "$deb" 2>&1 | grep -v "running with root privileges" || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"
if [ "$hardened" = 1 ]; then
  sh "$(dirname "$0")/check_hardening.sh" "$deb" || fail "the programs lack hardening"
fi

echo "unpacking into a scratch root"
dpkg-deb -x "$deb" "$work/root"
cli="$work/root/usr/bin/storeconfig-cli"
window="$work/root/usr/bin/storeconfig"
[ -x "$cli" ] && [ -x "$window" ] || fail "programs missing"
desktop="$work/root/usr/share/applications/storeconfig.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
validation=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop entry: $validation"
[ -z "$validation" ] || fail "desktop entry: $validation"
grep -q '^Name\[zh_CN\]=系统配置$' "$desktop" || fail "no Chinese name in the desktop entry"
grep -q '^NoDisplay=true$' "$desktop" || fail "the package's own entry shows in the menu"
[ "$(dpkg-deb --field "$deb" Description | grep -c ';')" -eq 0 ] || fail "stray ; in the description"
[ -f "$work/root/usr/share/icons/hicolor/128x128/apps/storeconfig.png" ] || fail "no icon"
doc="$work/root/usr/share/doc/storeconfig"
[ -f "$doc/operator-guide.zh_CN.md" ] || fail "no operator's guide"
for picture in $(grep -o '(images/[^)]*)' "$doc/operator-guide.zh_CN.md" | tr -d '()'); do
  [ -f "$doc/$picture" ] || fail "the guide's $picture is not in the package"
done

"$cli" --help | grep -q "Usage: storeconfig-cli" || fail "storeconfig-cli --help"

echo "a config.ini prepared by the installed storeconfig-cli"
mkdir "$work/store"
printf '10.8.0.1\nsecret\n' | "$cli" set --dir "$work/store" SERVERIPL USERPASSL UNITNAME=unit \
  STORENAME=store DATABASEL=pos USERIDSAL=sa || fail "storeconfig-cli set"
"$cli" check --dir "$work/store" >/dev/null || fail "storeconfig-cli check"

echo "a menu entry for the store written by the installed storeconfig-cli"
mkdir "$work/menu"
"$cli" launcher --dir "$work/store" --output "$work/menu" | grep -q "^changed   $work/menu/" ||
  fail "storeconfig-cli launcher"
entry=$(ls "$work"/menu/storeconfig-*.desktop)
validation=$(desktop-file-validate "$entry" 2>&1) || fail "the store's entry: $validation"
entry_dir=$(sed -n 's/^Path=//p' "$entry")
entry_exec=$(sed -n 's/^Exec=//p' "$entry")
[ "$entry_dir" = "$work/store" ] || fail "the store's entry opens '$entry_dir'"
[ "$entry_exec" = storeconfig ] || fail "the store's entry starts '$entry_exec'"

echo "the installed window, started as the store's entry starts it, opens it and ends on Alt+F4"
source "$(dirname "$0")/../cmake/tests/x11_helpers.sh"
start_xvfb
(cd "$entry_dir" && exec "$work/root/usr/bin/$entry_exec") >"$work/tool.log" 2>&1 &
tool_pid=$!
main=$(wait_window "系统配置")
visible storeconfig && fail "an error box on a good config.ini"
shot "$main" installed-window
focus "$main"
xdotool key alt+F4
code=0
wait "$tool_pid" || code=$?
tool_pid=""
[ "$code" -eq 0 ] || fail "the window ended with exit code $code"
echo "all passed"
