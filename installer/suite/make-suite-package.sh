#!/usr/bin/env bash
# Builds the suite's installer package from what the two build trees hold:
#   make-suite-package.sh <win64 bin> <tools> <win32 bin> <source folder> <output exe>
# The 64-bit binaries that exist are packed (the plug-ins and the shell
# extension may not be built yet), with the encoder folder as it is and the
# Windows ffmpeg and ffprobe. Nothing is done while the package is newer
# than everything it is made from.
set -euo pipefail
win64=$1 tools=$2 win32=$3 src=$4 out=$5
top=$(cd "$src/.." && pwd)
work=$win32/../suite-package
stage=$work/stage
template=$src/suite/setup.dat.in

files=()
for f in Halberon.exe decoders.bin Cordanne.dll Tandrel.dll Sarnet.dll; do
  [ -f "$win64/$f" ] && files+=("$win64/$f")
done
# The encoders as the program folder holds them, and the help pages.
for d in encoder Help; do
  [ -d "$win64/$d" ] || continue
  while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$win64/$d" -type f -print0 | sort -z)
done
files+=("$tools/ffmpeg.exe" "$tools/ffprobe.exe")

types=$top/media/video-types.txt
ids=$top/shell_extension/SarnetIds.h
inputs=("${files[@]}" "$template" "$types" "$ids" "$win32/Brenlow.exe" "$win32/BrenlowPack.exe" "$0")
if [ -f "$out" ]; then
  newer=0
  for f in "${inputs[@]}"; do [ "$f" -nt "$out" ] && { newer=1; break; }; done
  # A file that left the build (or joined it) changes the list itself.
  list=$(printf '%s\n' "${files[@]}")
  [ -f "$work/files.txt" ] && [ "$(cat "$work/files.txt")" = "$list" ] || newer=1
  [ $newer = 0 ] && exit 0
fi

rm -rf "$stage" && mkdir -p "$stage"
copies=""
for f in "${files[@]}"; do
  case $f in
    "$win64"/*) rel=${f#"$win64"/} ;;
    *) rel=$(basename "$f") ;;
  esac
  mkdir -p "$stage/$(dirname "$rel")"
  ln "$f" "$stage/$rel" 2>/dev/null || cp "$f" "$stage/$rel"
  win=${rel//\//\\}
  copies+="[CopyFile]"$'\r\n'"$win"$'\r\n'"<Destination>$win"$'\r\n'
done
# With the shell extension in the package, every video type of the list gets
# the class as its context-menu handler and as its info-tip handler where the
# 64-bit file manager looks for them, and the class is approved.
bindings=""
if [ -f "$win64/Sarnet.dll" ]; then
  clsid=$(sed -n 's/.*kClsidText\[\] = L"\({[0-9A-F-]*}\)".*/\1/p' "$ids")
  [ -n "$clsid" ] || { echo "no class id in $ids" >&2; exit 1; }
  reg() { bindings+="[Registry]"$'\r\n'"$1"$'\r\n'"$2"$'\r\n'"STRING"$'\r\n'"$3"$'\r\n'"$4"$'\r\n'; }
  while IFS= read -r ext; do
    ext=${ext%$'\r'}
    case $ext in ''|'#'*) continue ;; esac
    reg HKCR "SystemFileAssociations\\$ext\\shellex\\ContextMenuHandlers\\Trevalo Video" "" "$clsid"
    reg HKCR "SystemFileAssociations\\$ext\\shellex\\{00021500-0000-0000-C000-000000000046}" "" "$clsid"
  done < "$types"
  reg HKLM 'Software\Microsoft\Windows\CurrentVersion\Shell Extensions\Approved' "$clsid" \
    "TrvVideoShell Class"
fi
script=$work/setup.dat
# The commands reach awk through the environment: a -v assignment would read
# backslash escapes in them, and "Help\Vqn\tandrel.htm" would hold a tab.
COPIES=$copies BINDINGS=$bindings awk '{ sub(/\r$/, "")
    if ($0 == "@COPYFILES@") printf "%s", ENVIRON["COPIES"]
    else if ($0 == "@SHELLBINDINGS@") printf "%s", ENVIRON["BINDINGS"]
    else printf "%s\r\n", $0 }' "$template" > "$script"

winpath() { local p; p=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); p=${p//\//\\}; echo "Z:$p"; }
export WINEPREFIX=$top/build/wineprefix
bash "$top/scripts/wine-prefix.sh"
rm -f "$out.part"
bash "$top/cmake/wine-run.sh" "$win32/BrenlowPack.exe" --engine="$(winpath "$win32/Brenlow.exe")" \
  --script="$(winpath "$script")" --folder="$(winpath "$stage")" --out="$(winpath "$out").part"
mv -f "$out.part" "$out"
printf '%s\n' "${files[@]}" > "$work/files.txt"
