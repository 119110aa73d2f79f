#!/bin/sh
# Takes the picture of the failure dialog that the README shows: the
# launcher of a dialog build (the windows-dialog preset) under Wine on an X
# display of its own, with a configuration that names a program that does
# not exist; the screen is cut to the box. The display and the Wine server
# end with the run.
#   tools/failure_dialog_picture.sh [BUILD_DIR [OUT.png]]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/windows-dialog}
out=${2:-$root/docs/failure-dialog.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/launcher.yaml" <<'CONF'
baseDir: C:\Program Files\Acme Draw
tavoApplication:
  javaExecutable: C:\Program Files\Acme Draw\runtime\bin\javaw.exe
  platformBootstrap: lib\bootstrap.jar
launcher:
  failureMessage: The application could not be started. Please pass this message on to your help desk.
  supportUrl: https://help.example.com/draw
CONF
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all LANG=C.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
timeout --kill-after=20 120 xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  trap "wineserver -k >/dev/null 2>&1 || true" EXIT
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1
  wine explorer /desktop=picture,800x600 "$1" "Z:$2/launcher.yaml" </dev/null >/dev/null 2>&1 &
  sleep 4
  import -window root "$2/screen.png"
' sh "$build/bin/launcher.exe" "$work"
# Around the box lie the virtual desktop and the black rest of the display:
# trimming each keeps the box alone.
convert "$work/screen.png" -trim +repage -trim +repage -strip -define png:compression-level=9 "$out"
echo "$out"
