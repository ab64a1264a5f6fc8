#!/usr/bin/env bash
# Runs a Windows test binary under Wine in the suite's private prefix.
# The binary's output goes through a file: processes that Wine starts on the
# binary's behalf (the desktop window's explorer, console hosts) inherit its
# standard handles and may outlive it, and they must not hold the caller's
# pipe open after the binary has ended.
: "${WINEPREFIX:=$(cd "$(dirname "$0")/.." && pwd)/build/wineprefix}"
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"winemenubuilder.exe=d;mscoree=d;mshtml=d"}
out=$(mktemp)
wine "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"
exit $rc
