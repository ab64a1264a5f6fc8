#!/usr/bin/env bash
# Runs every test of both build trees under Wine, on a private Xvfb display
# and one persistent wineserver in a private prefix under build/.
# Exits non-zero when any test fails.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

export WINEPREFIX=$top/build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
wine64_bin=$(command -v wine64 || echo /usr/lib/wine/wine64)

started_xvfb=""
cleanup() {
  WINEPREFIX=$WINEPREFIX wineserver -k >/dev/null 2>&1 || true
  [ -n "$started_xvfb" ] && kill "$started_xvfb" >/dev/null 2>&1 || true
}
trap cleanup EXIT

# A free X display of our own.
for n in $(seq 91 140); do
  [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] && continue
  Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then started_xvfb=$pid; export DISPLAY=:$n; break; fi
done
[ -n "$started_xvfb" ] || { echo "no free X display" >&2; exit 1; }

bash "$top/scripts/wine-prefix.sh"

# One server for the whole run: every test binary then starts in a fraction of a second.
setsid wineserver -f -p </dev/null >/dev/null 2>&1 &
# Start the prefix's services now, detached from our output: started by the
# first test instead, they would hold ctest's output pipe open until the end.
setsid wine64 wineboot </dev/null >/dev/null 2>&1 || setsid wine wineboot </dev/null >/dev/null 2>&1 || true

rc=0
for tree in build/win64 build/win32; do
  [ -d "$tree" ] || { echo "missing $tree: run scripts/setup.sh first" >&2; rc=1; continue; }
  echo "=== tests in $tree"
  (cd "$tree" && ctest --output-on-failure -j "${TRV_TEST_JOBS:-1}" --timeout 900) || rc=1
done
exit $rc
