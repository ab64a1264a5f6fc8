#!/usr/bin/env bash
# Two measurements of what the main program adds to the ffmpeg runs it makes.
# Build first (scripts/setup.sh: both trees, the 32-bit one packs the
# suite's installer).
#
# core: the program copied out of the build tree, its settings under a
#   profile suffix of the test prefix, converts three batches of generated
#   1280x720 clips (eight of 10 seconds, four of 40 seconds, two hundred of
#   1 second) against the same ffmpeg command lines run directly at the same
#   parallelism, several times each, and prints the medians: the wall-time
#   ratio, the program's own CPU share and its overhead per job, with a
#   timeline. Then it starts the program on a list of 10,000 files, sends
#   WM_NULL to its window from a second process every 50 ms and prints the
#   longest wait and the program's peak memory (bench_driver.py).
# installed: the program as users have it and start it. The suite's
#   installer (TrevaloVideoSetup.exe --silent) installs it into a Wine prefix
#   of the benchmark's own, whose desktop is a 1280x1024 Wine virtual desktop
#   as a user's desktop has a window manager; the program is started as the
#   file manager starts it, Halberon.exe -list_to_conv=<list>
#   -skip_ready_to_conv, with 4 encoders, against the same ffmpeg command
#   lines started four at a time by a bare starter, in three alternating
#   runs: sixteen 1-second clips, four 40-second clips, two hundred 1-second
#   clips; then lists of 10,000 files whose names need no tags and need tags
#   (installed_driver.py says what each figure is and how it is taken).
#
#   benchmarks/run.sh [TREE]     TREE: the 64-bit build tree, default build/win64
#
# BENCH_PARTS (core,installed) picks the measurements. BENCH_RUNS (3),
# BENCH_BATCHES (core: short,long,many; installed: small,long,many),
# BENCH_SLOTS (4), BENCH_BIG (10000; 0 leaves the big lists out) and
# BENCH_TAG_WATCH (30 seconds) make a smaller run, e.g.
#   BENCH_PARTS=installed BENCH_RUNS=1 BENCH_BATCHES=small BENCH_BIG=200 benchmarks/run.sh
#
# WINEPREFIX, when set, names the prefix the core part runs in (created when
# missing); otherwise the scripts' private prefix build/wineprefix is used.
# The installed part runs in BENCH_PREFIX (default build/bench-prefix, made
# when missing) and takes the installer from BENCH_WIN32_TREE (default
# build/win32), packed anew first when the 64-bit tree has changed since.
# Each part starts its own display, and a wineserver unless one already
# serves its prefix, and stops at the end only what it started.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
tree=${1:-build/win64}
tree=$(cd "$tree" && pwd) || exit 1
parts=${BENCH_PARTS:-core,installed}
win32=${BENCH_WIN32_TREE:-$top/build/win32}
bench_prefix=${BENCH_PREFIX:-$top/build/bench-prefix}
# Where the installer puts the suite, in Windows' and in Linux's spelling.
installed_folder='C:\Program Files\Morvane\Trevalo Video\'
installed_unix="$bench_prefix/drive_c/Program Files/Morvane/Trevalo Video"

core_part() (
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
)

# A session of the benchmark's own prefix: sourced inside a subshell, whose
# end stops the display and the server it started.
bench_session() {
  export WINEPREFIX=$bench_prefix TRV_OWN_PREFIX=1
  source "$top/scripts/wine-session.sh"
  start_wine_session
}

# The virtual desktop's size is read when the desktop is made: set in a
# session of its own, it holds from the next session on.
desktop_part() (
  [ -f "$bench_prefix/.bench-desktop" ] && exit 0
  bench_session || exit 1
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 &&
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1 ||
    { echo "cannot set the benchmark prefix's desktop" >&2; exit 1; }
  touch "$bench_prefix/.bench-desktop"
)

# The installer is packed from the 64-bit tree's binaries: a package older
# than them would install another build than the one measured.
fresh_installer() {
  local setup=$win32/bin/TrevaloVideoSetup.exe f
  for f in "$tree"/bin/{Halberon.exe,Cordanne.dll,Tandrel.dll,Sarnet.dll} "$tree"/bin/encoder/*.dll; do
    if [ ! -f "$setup" ] || [ "$f" -nt "$setup" ]; then
      echo "packing the suite's installer anew" >&2
      cmake --build "$win32" --target TrevaloVideoSetup >/dev/null || return 1
      break
    fi
  done
  [ -f "$setup" ]
}

installed_part() (
  fresh_installer || { echo "no installer in $win32/bin (build both trees first)" >&2; exit 1; }
  desktop_part || exit 1
  bench_session || exit 1
  setup=$win32/bin/TrevaloVideoSetup.exe
  stamp=$bench_prefix/.bench-installed
  if [ ! -f "$stamp" ] || [ "$setup" -nt "$stamp" ] || [ ! -f "$installed_unix/Halberon.exe" ]; then
    timeout 900 wine "$setup" --silent >/dev/null 2>&1 ||
      { echo "the silent install failed" >&2; exit 1; }
    touch "$stamp"
  fi
  cmp -s "$installed_unix/Halberon.exe" "$tree/bin/Halberon.exe" ||
    { echo "the installed Halberon.exe is not the one of $tree" >&2; exit 1; }
  work=$tree/bench-installed-work
  rm -rf "$work"
  python3 "$top/benchmarks/installed_driver.py" wine "$tree/bin/convert_bench.exe" "Z:$work" \
    "$installed_folder"
  rc=$?
  rm -rf "$work"
  exit $rc
)

status=0
case ",$parts," in *,core,*) core_part || status=1 ;; esac
case ",$parts," in *,installed,*) installed_part || status=1 ;; esac
exit $status
