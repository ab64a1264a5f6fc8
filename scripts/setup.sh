#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build and test the
# suite, then configures and builds both trees. Safe to run again: what is
# already in place is kept and only the build is brought up to date.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

need_root() { [ "$(id -u)" = 0 ] || { echo "setup.sh must run as root" >&2; exit 1; }; }

packages=(
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
  wine wine64 wine32:i386 libwine-dev fonts-wine
  xvfb xauth x11-utils imagemagick
  cmake ninja-build googletest dpkg-dev xz-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
have_src=0
grep -rqs 'deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/ && have_src=1 || true
grep -rqsE '^Types:.*deb-src' /etc/apt/sources.list.d/ && have_src=1 || true

if [ ${#missing[@]} -gt 0 ] || [ $have_src = 0 ] || ! dpkg --print-foreign-architectures | grep -qx i386; then
  need_root
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  if [ $have_src = 0 ]; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed -i 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources
    else
      grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >> /etc/apt/sources.list
    fi
  fi
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${packages[@]}"
fi

# The Windows ffmpeg and ffprobe the tests run against.
mkdir -p tools
if [ ! -f tools/ffmpeg.exe ] || [ ! -f tools/ffprobe.exe ]; then
  # Only this download needs npm, and a plain Debian 12 has none.
  if ! command -v npm >/dev/null 2>&1; then
    need_root
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends npm
  fi
  (cd tools && [ -f package.json ] || echo '{"private":true}' > package.json
   npm install --force --no-audit --no-fund --no-save \
     @ffmpeg-installer/win32-x64 @ffprobe-installer/win32-x64)
  cp tools/node_modules/@ffmpeg-installer/win32-x64/ffmpeg.exe tools/ffmpeg.exe
  cp tools/node_modules/@ffprobe-installer/win32-x64/ffprobe.exe tools/ffprobe.exe
fi

# A static liblzma for the 32-bit installer, from Debian's own xz-utils source.
lz=$top/tools/liblzma-i686
if [ ! -f "$lz/lib/cmake/liblzma/liblzma-config.cmake" ]; then
  src=$top/tools/xz-src
  rm -rf "$src" && mkdir -p "$src"
  (cd "$src" && apt-get source -q xz-utils)
  dir=$(find "$src" -maxdepth 1 -type d -name 'xz-utils-*' | head -1)
  cmake -S "$dir" -B "$src/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$lz"
  ninja -C "$src/build" liblzma
  cmake --install "$src/build" --component liblzma_Development
fi

# Both build trees.
cmake -S . -B build/win64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-x86_64.cmake"
cmake -S . -B build/win32 -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-i686.cmake" \
  -Dliblzma_DIR="$lz/lib/cmake/liblzma"
cmake --build build/win64
cmake --build build/win32
