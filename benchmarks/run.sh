#!/usr/bin/env bash
# Converts three batches of generated 1280x720 clips (eight of 10 seconds,
# four of 40 seconds, two hundred of 1 second) with the main program and
# with the same ffmpeg command lines run directly at the same parallelism,
# several times each, and prints the medians: the wall-time ratio, the
# program's own CPU share and its overhead per job, with a timeline. Then it
# starts the program on a list of 10,000 files, sends WM_NULL to its window
# from a second process every 50 ms and prints the longest wait and the
# program's peak memory. Build first (scripts/setup.sh).
#
#   benchmarks/run.sh [TREE]     TREE: the build tree, default build/win64
#
# BENCH_RUNS (3), BENCH_BATCHES (short,long,many), BENCH_SLOTS (4) and
# BENCH_BIG (10000; 0 leaves the big list out) make a smaller run, e.g.
#   BENCH_RUNS=1 BENCH_BATCHES=short BENCH_BIG=0 benchmarks/run.sh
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
