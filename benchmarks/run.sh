#!/usr/bin/env bash
# Converts eight generated 10-second clips with the main program (2 and 4
# encoders at once) and with the same ffmpeg command lines run directly, and
# prints the wall-time ratio and the program's own CPU share. Build first
# (scripts/setup.sh).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
source "$top/scripts/wine-session.sh"
start_wine_session || exit 1
export TRV_TOOLS_DIR="Z:$top/tools" TRV_BIN_DIR="Z:$top/build/win64/bin"
wine "$top/build/win64/bin/convert_bench.exe"
