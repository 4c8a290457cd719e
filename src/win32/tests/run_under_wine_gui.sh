#!/bin/bash
# Windows GUI programs under Wine, in an X server and a Wine prefix of
# their own (never shared with the headless runs, which have no display):
#   run_under_wine_gui.sh prepare <prefix> <locale folder>
#   run_under_wine_gui.sh run <prefix> <locale folder> <screenshots> <dpi> <program.exe> [args]
# The locale zh_CN gives the ANSI code page 936; Wine draws the frames
# itself (no window manager). The prefix is made to look like a Chinese
# Windows where Wine can be: "宋体" and "SimSun" stand for a Song face of
# the same metrics (AR PL SungtiL GB, 文鼎ＰＬ简报宋: each label ends
# before its field, as the layout was drawn for 宋体), linked to AR PL
# UMing for the characters it lacks beyond GB 2312 ("®", say); the caption
# buttons' symbols come from Wine's Marlett, which Debian's Wine does not
# load from its own folder.
set -euo pipefail
action=$1 prefix=$2 locales=$3
shift 3
work=$(mktemp -d /tmp/storeconfig-wine-gui.XXXXXX)
shots=$work
xvfb_pid=""
. "$(dirname "$0")/../../test_support/shell_helpers.sh"
on_cleanup() {
  WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
source "$(dirname "$0")/../../test_support/x11_helpers.sh"
export LC_ALL=zh_CN.UTF-8 LOCPATH="$locales"
# winemenubuilder would copy the shortcuts an installer makes into the
# desktop's menu, outside the prefix.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine=/usr/lib/wine/wine64
start_xvfb

set_dpi() {
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
}

case $action in
  prepare)
    rm -rf "$prefix"
    "$wine" wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; fail "wineboot"; }
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
    song=/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf
    marlett=/usr/share/wine/fonts/marlett.ttf
    for font in "$song" "$marlett"; do
      [ -f "$font" ] || fail "no $font: run scripts/setup.sh test"
    done
    cp "$marlett" "$prefix/drive_c/windows/Fonts/"
    fonts='HKLM\Software\Microsoft\Windows NT\CurrentVersion'
    for face in 宋体 SimSun; do
      "$wine" reg add "$fonts\FontSubstitutes" /v "$face" /d "AR PL SungtiL GB" /f >/dev/null 2>&1
    done
    # Wine takes a link by the face's own (Chinese) family name.
    "$wine" reg add "$fonts\FontLink\SystemLink" /v 文鼎ＰＬ简报宋 /t REG_MULTI_SZ \
      /d "uming.ttc,AR PL UMing CN" /f >/dev/null 2>&1
    set_dpi 96
    ;;
  run)
    shots=$1 dpi=$2
    shift 2
    mkdir -p "$shots"
    set_dpi "$dpi"
    # The program keeps its pictures at 96 dpi, the screen's usual size, as
    # bitmaps; they become PNG files here.
    if [ "$dpi" = 96 ]; then
      export STORECONFIG_SHOTS="$shots"
    fi
    code=0
    "$wine" "$@" 2>"$work/stderr.log" || code=$?
    for bitmap in "$shots"/*.bmp; do
      [ -e "$bitmap" ] || break
      convert "$bitmap" "${bitmap%.bmp}.png" && rm -f "$bitmap"
    done
    if [ "$code" -ne 0 ]; then
      import -window root "$shots/failure-$dpi-dpi.png" 2>/dev/null || true
      grep -v "^wine: \|fixme:" "$work/stderr.log" >&2 || true
    fi
    set_dpi 96
    exit "$code"
    ;;
esac
