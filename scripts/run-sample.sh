#!/usr/bin/env bash
# Converts a generated sample clip with the main program under Wine: lays out a
# program folder in build/sample/ (Halberon.exe, ffmpeg.exe, ffprobe.exe and the
# MP4 (H264) encoder as the build lays it out), stores the settings that
# encoder's page gives for its default states and a naming template in the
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
rm -rf "$s" && mkdir -p "$s/prog" "$s/in" "$s/out"
cp build/win64/bin/Halberon.exe tools/ffmpeg.exe tools/ffprobe.exe "$s/prog/"
cp -r build/win64/bin/encoder "$s/prog/"

wine "$s/prog/ffmpeg.exe" -hide_banner -loglevel error -y -f lavfi -i testsrc=size=640x360:rate=25 \
  -f lavfi -i sine=frequency=440 -t 5 -pix_fmt yuv420p -metadata title="Sample Clip" \
  "Z:$s/in/sample.mkv"

win() { echo "Z:$1" | sed 's#/#\\\\#g'; }
cat > "$s/settings.reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Morvane\\TrevaloVideo]
"WkvLastCodec"="MP4 (H264)"
"WkvSkipedFinish"=dword:00000001

[HKEY_CURRENT_USER\\Software\\Morvane\\TrevaloVideo\\WkvCodec\\MP4 (H264)]
"Wkv_CLI"=" -cli_cmd=\\" -c:v libx264 -pix_fmt yuv420p -crf 23 -preset medium -vf scale=trunc(iw/2)*2:trunc(ih/2)*2 -c:a aac -b:a 128k -movflags +faststart -map_metadata 0\\" -selection=\\"3,5,0,1,1,2\\"  -cli_cmd_sf0=\\" -movflags +faststart -map_metadata 0\\" -selection_sf0=\\"1,0,1\\""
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
