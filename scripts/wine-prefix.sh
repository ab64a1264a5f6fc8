#!/usr/bin/env bash
# Creates the private Wine prefix the tests run in (once; later calls return at once).
set -euo pipefail
: "${WINEPREFIX:?}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
[ -f "$WINEPREFIX/.trv-ready" ] && exit 0
mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -w
reg() { wine reg "$@" >/dev/null 2>&1; wine64 reg "$@" >/dev/null 2>&1 || /usr/lib/wine/wine64 reg "$@" >/dev/null 2>&1 || true; }
# Windows with captions on a virtual desktop, and no desktop files written into the Linux home.
reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f
reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d '' /f
wineserver -w
# Shell folders that point into the Linux home become real folders of the prefix.
user_dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -1)
if [ -n "$user_dir" ]; then
  for l in "$user_dir"/*; do
    if [ -L "$l" ]; then rm -f "$l"; mkdir -p "$l"; fi
  done
fi
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
touch "$WINEPREFIX/.trv-ready"
