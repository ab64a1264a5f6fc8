#!/usr/bin/env bash
# Starts the main program under Wine on your own files, as a user starts it:
# lays out a program folder in build/program/ (Halberon.exe, ffmpeg.exe,
# ffprobe.exe, the encoders the build made and the list of video types),
# writes your files into a path list file as the file manager's "Convert To"
# does, then runs
#   Halberon.exe -list_to_conv=<list>
# on your display (DISPLAY) in your Wine prefix (WINEPREFIX, else Wine's
# default). The options window comes first; "Convert >>" converts.
#
#   bash scripts/run-program.sh ~/Videos/clip1.mkv ~/Videos/clip2.mp4
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
prog=$top/build/program
mkdir -p "$prog"
cp "$top/build/win64/bin/Halberon.exe" "$top/tools/ffmpeg.exe" "$top/tools/ffprobe.exe" "$prog/"
rm -rf "$prog/encoder" && cp -r "$top/build/win64/bin/encoder" "$prog/"
[ -d "$top/build/win64/bin/Help" ] && cp -r "$top/build/win64/bin/Help" "$prog/"
# The list of video types the open dialog and drops on the window take.
cp "$top/build/win64/bin/decoders.bin" "$prog/"
# The list file: UTF-16LE, each path followed by CR LF. Without files the
# program asks for them with its open dialog.
list=$prog/files.lst
: > "$list"
for f in "$@"; do printf 'Z:%s\r\n' "$(realpath "$f" | sed 's#/#\\#g')"; done | iconv -f UTF-8 -t UTF-16LE > "$list"
export WINEDEBUG=${WINEDEBUG:--all}
if [ $# -gt 0 ]; then
  exec wine "$prog/Halberon.exe" "-list_to_conv=Z:$(echo "$list" | sed 's#/#\\#g')"
fi
exec wine "$prog/Halberon.exe"
