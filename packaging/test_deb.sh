#!/bin/bash
# Builds the Debian packages (storeconfig-cli, and storeconfig, the window),
# checks them with lintian, installs them with dpkg over the single package
# of 1.0.0 into a scratch root and removes them again, unpacks them into
# another and runs both installed programs from there:
#   test_deb.sh <build folder> <folder for screenshots> <1 where the tree is hardened>
set -euo pipefail

build=$1
shots=$2
hardened=${3:-1}
mkdir -p "$shots"
work=$(mktemp -d /tmp/storeconfig-deb.XXXXXX)
xvfb_pid=""
tool_pid=""
. "$(dirname "$0")/../src/test_support/shell_helpers.sh"
trap cleanup EXIT

echo "building the package"
(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/out/storeconfig_*.deb)
cli_deb=$(ls "$work"/out/storeconfig-cli_*.deb)
version=$(dpkg-deb --field "$deb" Version)
dpkg-deb --field "$deb" Depends | grep -q libqt6widgets6 || fail "no shared-library dependencies"
dpkg-deb --field "$deb" Depends | grep -q "storeconfig-cli (= $version)" ||
  fail "the window does not depend on storeconfig-cli $version"
# The command-line tool needs no desktop.
depends=$(dpkg-deb --field "$cli_deb" Depends)
# Nor a converter library: it carries its C++ runtime and its code page 936 table.
echo "$depends" | grep -q libc6 || fail "storeconfig-cli: no shared-library dependencies"
! echo "$depends" | grep -Eq "qt6|libx|libgl|fonts|icu|storeconfig" || fail "storeconfig-cli depends on $depends"

echo "lintian"
for package in "$cli_deb" "$deb"; do
  lintian --fail-on error "$package" 2>&1 | grep -v "running with root privileges" || true
  lintian --fail-on error "$package" >/dev/null 2>&1 || fail "lintian reports errors"
done
if [ "$hardened" = 1 ]; then
  sh "$(dirname "$0")/check_hardening.sh" "$cli_deb" "$deb" || fail "the programs lack hardening"
fi

echo "an upgrade from the single package of 1.0.0, and the removal, with dpkg"
# The package of 1.0.0, as it was: both programs and all their files in
# one package named storeconfig.
old="$work/old"
dpkg-deb -x "$cli_deb" "$old"
dpkg-deb -x "$deb" "$old"
mv "$old/usr/share/doc/storeconfig-cli/examples" "$old/usr/share/doc/storeconfig/"
rm -rf "$old/usr/share/doc/storeconfig-cli"
mkdir "$old/DEBIAN"
{
  echo "Package: storeconfig"
  echo "Version: 1.0.0"
  echo "Architecture: $(dpkg-deb --field "$deb" Architecture)"
  echo "Maintainer: $(dpkg-deb --field "$deb" Maintainer)"
  echo "Depends: $(dpkg-deb --field "$deb" Depends | sed 's/storeconfig-cli ([^)]*), //')"
  echo "Description: store database connection settings (config.ini)"
  echo " The window and storeconfig-cli, in one package."
} >"$old/DEBIAN/control"
dpkg-deb --root-owner-group -b "$old" "$work/storeconfig_1.0.0.deb" >/dev/null
# A root of its own, whose package database is this machine's, so that the
# packages' dependencies stand installed.
sysroot="$work/sysroot"
mkdir -p "$sysroot/var/lib/dpkg/info" "$sysroot/var/lib/dpkg/updates"
# (without any storeconfig package this machine may have)
awk -v RS= -v ORS='\n\n' '!/^Package: storeconfig(-cli)?\n/' /var/lib/dpkg/status \
  >"$sysroot/var/lib/dpkg/status"
touch "$sysroot/var/lib/dpkg/available"
in_root() {
  local code=0
  dpkg --root="$sysroot" --log=/dev/null "$@" >"$work/dpkg.out" 2>&1 || code=$?
  grep -v "files list file for package" "$work/dpkg.out" >>"$work/dpkg.log" || true
  return "$code"
}
installed() {
  dpkg-query --admindir="$sysroot/var/lib/dpkg" -W -f='${db:Status-Abbrev}${Version}' "$1" 2>/dev/null
}
in_root --install "$work/storeconfig_1.0.0.deb" || fail "installing 1.0.0: $(cat "$work/dpkg.log")"
# As apt hands the two over to dpkg: the tool first, the window it
# breaks set aside until its new version follows.
in_root --auto-deconfigure --install "$cli_deb" "$deb" || fail "the upgrade: $(cat "$work/dpkg.log")"
[ "$(installed storeconfig)" = "ii $version" ] || fail "storeconfig is $(installed storeconfig)"
[ "$(installed storeconfig-cli)" = "ii $version" ] ||
  fail "storeconfig-cli is $(installed storeconfig-cli)"
owner=$(dpkg-query --admindir="$sysroot/var/lib/dpkg" -S /usr/bin/storeconfig-cli 2>/dev/null)
[ "$owner" = "storeconfig-cli: /usr/bin/storeconfig-cli" ] || fail "/usr/bin/storeconfig-cli: $owner"
[ -x "$sysroot/usr/bin/storeconfig" ] && [ -x "$sysroot/usr/bin/storeconfig-cli" ] &&
  [ -f "$sysroot/usr/share/doc/storeconfig-cli/examples/prepare-stores.sh" ] ||
  fail "files missing after the upgrade"
in_root --remove storeconfig || fail "removing the window: $(cat "$work/dpkg.log")"
[ ! -e "$sysroot/usr/bin/storeconfig" ] && [ -x "$sysroot/usr/bin/storeconfig-cli" ] ||
  fail "the window's removal took the wrong files"
in_root --remove storeconfig-cli || fail "removing storeconfig-cli: $(cat "$work/dpkg.log")"
left=$(find "$sysroot" -path "$sysroot/var" -prune -o -type f -print | head -3)
[ -z "$left" ] || fail "left after the removal: $left"

echo "unpacking into a scratch root"
dpkg-deb -x "$cli_deb" "$work/root"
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
# The operator's guide: the page the MSI installs (made by the same rule),
# with its pictures inside, and the menu entry "使用说明" that opens it.
page=/usr/share/storeconfig/operator-guide.html
[ -f "$work/root$page" ] || fail "no operator's guide at $page"
cmp -s "$work/root$page" "$build/operator-guide.html" || fail "the package's guide is not the page built"
grep -q '<img [^>]*src="data:image/png;base64,' "$work/root$page" || fail "the guide shows no picture"
! grep -q 'src="images/' "$work/root$page" || fail "the guide points at pictures outside the page"
guide_entry="$work/root/usr/share/applications/storeconfig-guide.desktop"
[ -f "$guide_entry" ] || fail "no menu entry for the guide"
validation=$(desktop-file-validate "$guide_entry" 2>&1) || fail "the guide's entry: $validation"
[ -z "$validation" ] || fail "the guide's entry: $validation"
grep -qx 'Name\[zh_CN\]=使用说明' "$guide_entry" || fail "the guide's entry is not named 使用说明"
grep -qx "Exec=xdg-open $page" "$guide_entry" || fail "the guide's entry: $(grep Exec "$guide_entry")"
! grep -q '^NoDisplay=true' "$guide_entry" || fail "the guide's entry stays out of the menu"
[ ! -e "$work/root/usr/share/doc/storeconfig/operator-guide.zh_CN.md" ] ||
  fail "the guide's Markdown is installed beside the page"

"$cli" --help | grep -q "Usage: storeconfig-cli" || fail "storeconfig-cli --help"

echo "a config.ini prepared by the installed storeconfig-cli"
mkdir "$work/store"
printf '203.0.113.81\nsecret\n' | "$cli" set --dir "$work/store" SERVERIPL USERPASSL UNITNAME=unit \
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
source "$(dirname "$0")/../src/test_support/x11_helpers.sh"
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
