#!/bin/sh
# Stops the Wine server of this prefix and every Windows process in it.
set -u
: "${WINEPREFIX:?WINEPREFIX must be set}"
wineserver -k </dev/null >/dev/null 2>&1
wineserver -w </dev/null >/dev/null 2>&1 &
pid=$!
( sleep 20; kill $pid 2>/dev/null ) </dev/null >/dev/null 2>&1 &
wait $pid 2>/dev/null
echo "wine server stopped for $WINEPREFIX"
exit 0
