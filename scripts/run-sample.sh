#!/usr/bin/env bash
# Converts a generated sample clip with the main program under Wine: lays out a
# program folder in build/sample/ (Halberon.exe, ffmpeg.exe, ffprobe.exe and an
# encoder description), stores H.264 settings and a naming template in the
# registry of a private prefix, and runs
#   Halberon.exe -list_to_conv=<list> -skip_ready_to_conv
# on a private display. The output lands in build/sample/out/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
export WINEPREFIX=${WINEPREFIX:-$top/build/sampleprefix}
source "$top/scripts/wine-session.sh"
start_wine_session

s=$top/build/sample
rm -rf "$s" && mkdir -p "$s/prog/encoder/Sample MP4" "$s/in" "$s/out"
cp build/win64/bin/Halberon.exe tools/ffmpeg.exe tools/ffprobe.exe "$s/prog/"
printf '[codec]\r\n.mp4\r\nffmpeg.exe\r\n' > "$s/prog/encoder/Sample MP4/encoder.txt"

wine "$s/prog/ffmpeg.exe" -hide_banner -loglevel error -y -f lavfi -i testsrc=size=640x360:rate=25 \
  -f lavfi -i sine=frequency=440 -t 5 -pix_fmt yuv420p -metadata title="Sample Clip" \
  "Z:$s/in/sample.mkv"

win() { echo "Z:$1" | sed 's#/#\\\\#g'; }
cat > "$s/settings.reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Morvane\\TrevaloVideo]
"WkvLastCodec"="Sample MP4"
"WkvSkipedFinish"=dword:00000001

[HKEY_CURRENT_USER\\Software\\Morvane\\TrevaloVideo\\WkvCodec\\Sample MP4]
"Wkv_CLI"=" -cli_cmd=\\"-c:v libx264 -preset veryfast -crf 23 -c:a aac\\""
"WKVUserFolder"=dword:00000002
"WKVUserFolderStr"="$(win "$s/out/")"
"WKVDynamicNaming"="[title] ([origfilename])"
"WKVDSPEffects"=""
REG
wine regedit /S "Z:$s/settings.reg"

# The list file: UTF-16LE, each path followed by CR LF.
printf '%s\r\n' "$(win "$s/in/sample.mkv" | sed 's#\\\\#\\#g')" | iconv -f UTF-8 -t UTF-16LE > "$s/files.lst"
wine "$s/prog/Halberon.exe" "-list_to_conv=Z:$(echo "$s/files.lst" | sed 's#/#\\#g')" -skip_ready_to_conv
ls -l "$s/out/"
