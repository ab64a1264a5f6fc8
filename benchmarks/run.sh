#!/usr/bin/env bash
# Converts eight generated 10-second clips with the main program (2 and 4
# encoders at once) and with the same ffmpeg command lines run directly, and
# prints the wall-time ratio and the program's own CPU share, with a timeline
# of each run. Build first (scripts/setup.sh).
#
#   benchmarks/run.sh [TREE]     TREE: the build tree, default build/win64
#
# WINEPREFIX, when set, names the prefix to run in (created when missing);
# otherwise the scripts' private prefix build/wineprefix is used. Either way
# this script starts its own display, and a wineserver unless one already
# serves the prefix, and stops at the end only what it started.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
tree=${1:-build/win64}
tree=$(cd "$tree" && pwd) || exit 1
wanted_prefix=${WINEPREFIX:-}
source "$top/scripts/wine-session.sh"
[ -n "$wanted_prefix" ] && export WINEPREFIX=$wanted_prefix
start_wine_session || exit 1
export TRV_TOOLS_DIR="Z:$top/tools" TRV_BIN_DIR="Z:$tree/bin"
work=$tree/bench-work
rm -rf "$work"
python3 "$top/benchmarks/bench_driver.py" wine "$tree/bin/convert_bench.exe" "Z:$work"
rc=$?
rm -rf "$work"
exit $rc
