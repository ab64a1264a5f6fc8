#!/usr/bin/env bash
# Runs every test of both build trees under Wine, on a private Xvfb display
# and one persistent wineserver in a private prefix under build/.
# Exits non-zero when any test fails.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
# Always the private prefix: the session kills every process of its prefix at the end.
export WINEPREFIX=$top/build/wineprefix TRV_OWN_PREFIX=1
source "$top/scripts/wine-session.sh"
start_wine_session || exit 1

# The test binaries share one display, cursor, clipboard and registry, so they
# run one at a time.
rc=0
for tree in build/win64 build/win32; do
  [ -d "$tree" ] || { echo "missing $tree: run scripts/setup.sh first" >&2; rc=1; continue; }
  echo "=== tests in $tree"
  (cd "$tree" && ctest --output-on-failure -j "${TRV_TEST_JOBS:-1}" --timeout 900) || rc=1
done
exit $rc
