# Sourced by the scripts that run Windows binaries: a private Xvfb display, the
# private Wine prefix under build/ (or the caller's WINEPREFIX) and one
# persistent wineserver, stopped again when the calling script exits. A
# wineserver that already served a caller's prefix belongs to someone else: it
# is used as it is and left running. On the suite's own prefix (the caller sets
# TRV_OWN_PREFIX=1) such a server can only be left over from a run that was
# killed, with its desktop on a display that is gone: it is stopped first.
top=${top:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX=${WINEPREFIX:-$top/build/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"

started_xvfb=""
started_wineserver=""
stop_wine_session() {
  # -k ends every process of the prefix: only ours to do when the server is ours.
  [ -n "$started_wineserver" ] && { wineserver -k >/dev/null 2>&1 || true; }
  [ -n "$started_xvfb" ] && kill "$started_xvfb" >/dev/null 2>&1 || true
}

# True when a wineserver already serves $WINEPREFIX: asked to wait for the
# running server to end, wineserver returns at once when there is none.
wineserver_running() {
  local rc=0
  timeout 1 wineserver -w >/dev/null 2>&1 || rc=$?
  [ $rc = 124 ]
}
trap stop_wine_session EXIT
# A script ended by a signal runs its exit trap too.
trap 'exit 130' INT
trap 'exit 143' TERM

start_wine_session() {
  local n pid
  for n in $(seq 91 140); do
    [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] && continue
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
    if kill -0 $pid 2>/dev/null; then started_xvfb=$pid; export DISPLAY=:$n; break; fi
  done
  [ -n "$started_xvfb" ] || { echo "no free X display" >&2; return 1; }

  bash "$top/scripts/wine-prefix.sh"

  if [ "${TRV_OWN_PREFIX:-}" = 1 ] && wineserver_running; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
  fi
  # One server for the whole run: every Windows binary then starts in a fraction of a second.
  if ! wineserver_running; then
    setsid wineserver -f -p </dev/null >/dev/null 2>&1 &
    started_wineserver=$!
  fi
  # Start the prefix's services now, detached from our output: started by the
  # first test instead, they would hold ctest's output pipe open until the end.
  setsid wine64 wineboot </dev/null >/dev/null 2>&1 || setsid wine wineboot </dev/null >/dev/null 2>&1 || true
}
