#!/usr/bin/env bash
# The release package of a Windows build: builds the package target, checks
# the zip's entries and bytes (check_package.py), extracts it, and runs both
# extracted launchers under Wine on the example configuration that the
# package ships: it must load without error and start nothing (its Java
# runtime does not exist here), so each ends with status 0. The checker, when
# built, finds no mistake in it: only the folders of the example's
# installation are missing here.
#
#   tests/release/package.sh BUILD_DIR
#
# The Wine prefix is RELEASE_WINEPREFIX, by default BUILD_DIR/wineprefix.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$(cd "$1" && pwd)
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
name=$(cache LAUNCHER_NAME)
version=$(cache LAUNCHER_VERSION)
with_check=()
[[ -e $release_root/src/check/main_win.cc ]] && with_check=(--with-check)

quiet cmake --build "$build" -j "$jobs" --target package e2e_driver
extract=$build/release-package
rm -rf "$extract"
python3 "$release_root/tests/release/check_package.py" --build "$build" --source "$release_root" \
  --name="$name" --version="$version" "${with_check[@]}" --extract "$extract" ||
  fail "package content"
folder=$(echo "$extract"/*/)
folder=${folder%/}

start_wine "${RELEASE_WINEPREFIX:-$build/wineprefix}"
conf=$(winpath "$folder/$name.example.yaml")
app='C:\Program Files\Example App'
expected="read conf $conf
update directory $app/update doesn't exist. skip update
run $app\\runtime\\bin\\javaw.exe [-Xms128m -Xmx1g -Dapp.home=$app -jar $app\\lib\\bootstrap.jar \
$app https://updates.example.com/platform https://updates.example.com/application --profile default]"
for exe in "$name.exe" "$name-console.exe"; do
  run_driver "$build/bin/e2e_driver.exe" "$extract/run" "$(winpath "$folder/$exe")" "$conf" ||
    true
  expect_file "$extract/run.out" "$expected" "$exe: output on the example configuration"
  expect_file "$extract/run.err" $'exit code 0 (0x00000000)\n' "$exe: status"
done
if [[ ${#with_check[@]} -gt 0 ]]; then
  # The example as shipped, and with every optional key uncommented.
  sed -E 's/^( *)# ((deferWhileInUse|restartExitCode|userOptionsFile|forwardArguments|launcher|'\
'logFile|failureMessage|supportUrl):.*)$/\1\2/' "$folder/$name.example.yaml" >"$extract/all.yaml"
  expected="warning: baseDir doesn't exist: $app
warning: platformBootstrap doesn't exist: $app\\lib\\bootstrap.jar"
  for example in "$folder/$name.example.yaml" "$extract/all.yaml"; do
    run_driver "$build/bin/e2e_driver.exe" "$extract/check" "$(winpath "$folder/$name-check.exe")" \
      "$(winpath "$example")" || true
    warnings=$(grep '^warning: ' "$extract/check.out" || true)
    [[ $warnings == "$expected" ]] || fail "$name-check.exe on $(basename "$example"): expected \
$(printf '%q' "$expected"), got $(printf '%q' "$warnings")"
  done
  [[ $(grep -c '^ *[a-zA-Z]*:' "$extract/all.yaml") -gt $(grep -c '^ *[a-zA-Z]*:' \
    "$folder/$name.example.yaml") ]] || fail "no optional key uncommented in the example"
fi
