#!/usr/bin/env bash
# Builds everything and runs every test: the native build (portable code
# under ASan and UBSan, YAML conformance), the Windows build under Wine
# (unit and end-to-end tests), clang-tidy, a short run of every fuzz target, and
# the release checks (branding, reproducibility, package, signing).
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

# The native build with the scalar fallbacks of the vector code.
host_nosimd() {
  cmake --preset host-nosimd >/dev/null &&
  cmake --build --preset host-nosimd -j "$jobs" &&
  timeout 1800 ctest --preset host-nosimd -j "$jobs"
}

windows() {
  cmake --preset windows >/dev/null &&
  cmake --build --preset windows -j "$jobs" &&
  timeout 2400 ctest --preset windows -j "$jobs"
  local rc=$?
  WINEPREFIX="$PWD/build/windows/wineprefix" sh cmake/wine-stop.sh >/dev/null 2>&1
  return $rc
}

# The build with the failure dialog: its box in real windows under an X
# display of its own (tests/dialog), its imports, and its package's name.
dialog() {
  cmake --preset windows-dialog >/dev/null &&
  cmake --build --preset windows-dialog -j "$jobs" --target launcher launcher_console \
    launcher_check child failure_dialog_tests package &&
  ls build/windows-dialog/*-win64-dialog.zip &&
  timeout 900 ctest --preset windows-dialog
}

fuzz() {
  cmake --preset fuzz >/dev/null &&
  cmake --build --preset fuzz -j "$jobs" &&
  timeout 900 scripts/fuzz.sh 120
}

# The project's sources follow .clang-format.
format() {
  git ls-files -z 'src/*.cc' 'src/*.h' 'tests/*.cc' 'tests/*.h' 'tools/*.cc' 'fuzz/*.cc' 'fuzz/*.h' |
    xargs -0 clang-format-14 --dry-run --Werror
}

# clang-tidy over src/ with the compile commands of both builds.
tidy() {
  scripts/tidy.sh
}

# Release checks (tests/release), after the Windows build: a branded build
# whose resources read back as configured and whose package works, branding
# values that stop the configure step, two builds that agree byte for byte,
# the release package of the Windows build, and a signed launcher. The Wine
# runs share the Windows build's prefix.
branded() {
  tests/release/branded.sh build/branded &&
  tests/release/branding_errors.sh build/branding-errors
}

reproducible() {
  tests/release/reproducible.sh build
}

package() {
  cmake --build --preset windows -j "$jobs" --target package &&
  tests/release/package.sh build/windows
}

signing() {
  tests/release/signing.sh build/windows
}

suite format format
suite host host
suite host-nosimd host_nosimd
suite windows windows
suite dialog dialog
suite tidy tidy
if [ -x scripts/fuzz.sh ]; then
  suite fuzz fuzz
fi
export JOBS=$jobs RELEASE_WINEPREFIX="$PWD/build/windows/wineprefix"
suite branded branded
suite reproducible reproducible
suite package package
suite signing signing

echo
if [ $failed -ne 0 ]; then
  echo "FAILED: ${failed_names[*]}"
fi
echo "suites: $passed passed, $failed failed"
[ $failed -eq 0 ]
