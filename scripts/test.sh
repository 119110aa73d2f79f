#!/usr/bin/env bash
# Builds everything and runs every test: the native build (portable code
# under ASan and UBSan, YAML conformance), the Windows build under Wine
# (unit and end-to-end tests) and a short fuzzing run of the YAML reader.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh || { echo "setup failed"; exit 1; }
jobs=$(nproc)
passed=0
failed=0
failed_names=()

suite() {
  local name=$1; shift
  echo "=== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failed_names+=("$name")
  fi
}

host() {
  cmake --preset host >/dev/null &&
  cmake --build --preset host -j "$jobs" &&
  timeout 1800 ctest --preset host -j "$jobs"
}

windows() {
  cmake --preset windows >/dev/null &&
  cmake --build --preset windows -j "$jobs" &&
  timeout 2400 ctest --preset windows -j "$jobs"
  local rc=$?
  WINEPREFIX="$PWD/build/windows/wineprefix" sh cmake/wine-stop.sh >/dev/null 2>&1
  return $rc
}

fuzz() {
  cmake --preset fuzz >/dev/null &&
  cmake --build --preset fuzz -j "$jobs" &&
  timeout 600 scripts/fuzz.sh 60
}

# The project's sources follow .clang-format.
format() {
  git ls-files -z 'src/*.cc' 'src/*.h' 'tests/*.cc' 'tests/*.h' 'tools/*.cc' 'fuzz/*.cc' |
    xargs -0 clang-format-14 --dry-run --Werror
}

suite format format
suite host host
suite windows windows
if [ -x scripts/fuzz.sh ]; then
  suite fuzz fuzz
fi

echo
if [ $failed -ne 0 ]; then
  echo "FAILED: ${failed_names[*]}"
fi
echo "suites: $passed passed, $failed failed"
[ $failed -eq 0 ]
