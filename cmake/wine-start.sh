#!/bin/sh
# Creates the Wine prefix (first run only) and starts one persistent Wine
# server with its service processes. Everything they inherit is /dev/null, so
# no service keeps a test runner's pipe open.
set -u
: "${WINEPREFIX:?WINEPREFIX must be set}"
export WINEDEBUG=-all LANG=C.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
timeout 300 wine cmd /c exit </dev/null >/dev/null 2>&1
rc=$?
if [ $rc -ne 0 ]; then
  echo "wine did not start (status $rc)" >&2
  exit 1
fi
echo "wine server running for $WINEPREFIX"
