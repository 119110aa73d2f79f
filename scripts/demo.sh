#!/usr/bin/env bash
# Builds the Windows launcher and runs it under Wine on the demo application
# (demo/), laid out under build/windows/demo. The Java runtime is played by
# the end-to-end tests' stand-in, which prints the arguments it receives.
#
# DEMO_BUILD_DIR chooses another build directory (default build/windows).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${DEMO_BUILD_DIR:-build/windows}
[[ $build == /* ]] || build=$root/$build

scripts/setup.sh
cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target launcher child e2e_driver

# Wine sees the Unix root as drive Z:.
winpath() { local p="Z:$1"; printf '%s' "${p//\//\\}"; }

demo=$build/demo
rm -rf "$demo"
mkdir -p "$demo/runtime/bin"
cp -R demo/. "$demo/"
cp "$build/bin/child.exe" "$demo/runtime/bin/javaw.exe"
app=$(winpath "$demo")
escaped=${app//\\/\\\\}
sed "s|@APP_DIR@|${escaped//&/\\&}|g" demo/launcher.yaml >"$demo/launcher.yaml"
conf="$app\\launcher.yaml"

export WINEPREFIX=$build/wineprefix WINEDEBUG=-all LANG=C.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
echo "starting the Wine server (the first run creates the prefix, which takes a while)"
sh cmake/wine-start.sh
trap 'sh "$root/cmake/wine-stop.sh" >/dev/null' EXIT

echo
echo "configuration ($conf):"
sed 's/^/  /' "$demo/launcher.yaml"
echo
echo "before: version.txt says: $(cat "$demo/version.txt")"
echo
echo "\$ wine $build/bin/launcher.exe '$conf'"
# Standard output goes through a pipe, so the launcher writes plain bytes;
# its lines end in LF and the announcement has no line break of its own.
set +e
timeout 120 wine "$build/bin/launcher.exe" "$conf" </dev/null 2>&1 | cat
status=${PIPESTATUS[0]}
set -e
echo
echo "wine exit status: $status (a Unix status keeps only the low 8 bits of the exit code)"
echo "after: version.txt says: $(cat "$demo/version.txt")"
echo

# A Windows-side parent sees the whole 32-bit code; the staged update is
# gone now, so this run skips the roll.
echo "\$ wine e2e_driver.exe launcher.exe '$conf'   # shows the full exit code"
set +e
timeout 120 wine "$build/bin/e2e_driver.exe" "$(winpath "$build/bin/launcher.exe")" "$conf" \
  </dev/null 2>&1 | cat
set -e
exit "$status"
