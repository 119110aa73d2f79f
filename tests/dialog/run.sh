#!/bin/sh
# Runs a Windows test program under Wine on an X display of its own:
#   run.sh WINEPREFIX PROGRAM [ARGUMENTS...]
# The display (xvfb-run) and the Wine server started for it end with the
# run; the whole run is killed after ten minutes, so it cannot hang.
set -eu
export WINEPREFIX="$1"
shift
export WINEDEBUG=-all LANG=C.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
exec timeout --kill-after=20 600 xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  trap "wineserver -k >/dev/null 2>&1 || true" EXIT
  wineserver -k >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1
  wine "$@"
' sh "$@"
