#!/usr/bin/env bash
# Writes decoders.bin from the list of video types:
#   make-decoders-bin.sh <video-types.txt> <display name> <output>
# One pair of UTF-16LE lines, after a byte-order mark: the display name,
# then every extension of the list joined by ";".
set -euo pipefail
list=$1 name=$2 out=$3
extensions=$(sed -e 's/\r$//' -e '/^#/d' -e '/^[[:space:]]*$/d' "$list" | paste -sd ';')
[ -n "$extensions" ] || { echo "no extensions in $list" >&2; exit 1; }
{ printf '\xff\xfe'; printf '%s\r\n%s\r\n' "$name" "$extensions" | iconv -f UTF-8 -t UTF-16LE; } > "$out.part"
mv -f "$out.part" "$out"
