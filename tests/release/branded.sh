#!/usr/bin/env bash
# A branded Windows build: every branding value holds non-ASCII letters and
# punctuation (the name a blank, the texts quotes, backslashes, &, ©, a
# character beyond U+FFFF, a semicolon, a tab, CMake's own @ and $ markers).
# Configures BUILD_DIR (default build/branded), first with the default name
# and the executables of a build under that name in its bin folder, then
# branded: builds the package target (the shipped executables and the zip,
# no tests), checks that bin holds no executable of the default name any
# more, reads the resources of every executable back (check_resources.py)
# and checks the package (package.sh, which also runs the branded launchers
# under Wine).
#
#   tests/release/branded.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=${1:-$release_root/build/branded}

name="Ærø Désk & Co's"
company=$'Ünïcødé Ærø "Quoted" Back\\slash & © 😀; $HOME @LAUNCHER_NAME@ tab\tend'
product='Prödüct "X" \ & ©'
description='Lä "launcher" \\ & © 𝄞'
copyright='© 2024 Ærø & Söns <legal@example.com> \'
version=7.08.65535.0  # the texts drop the leading zero: 7.8.65535.0
icon=$build/brand.ico

with_check=()
[[ -e $release_root/src/check/main_win.cc ]] && with_check=(--with-check)

mkdir -p "$build"
# An icon of its own (two of the project's images), so the check sees that
# the configured icon is the one built in.
python3 - "$release_root/assets/launcher.ico" "$icon" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
entries = [struct.unpack_from("<BBBBHHII", data, 6 + 16 * i) for i in (0, 3)]
out = struct.pack("<HHH", 0, 1, len(entries))
images, offset = b"", 6 + 16 * len(entries)
for w, h, c, r, planes, bits, size, at in entries:
    out += struct.pack("<BBBBHHII", w, h, c, r, planes, bits, size, offset + len(images))
    images += data[at:at + size]
open(sys.argv[2], "wb").write(out + images)
PY

# The folder as an unbranded build leaves it.
(cd "$release_root" && quiet cmake --preset windows -B "$build" -DLAUNCHER_NAME=launcher)
mkdir -p "$build/bin"
unbranded=(launcher.exe launcher-console.exe launcher-check.exe)
for exe in "${unbranded[@]}"; do printf 'MZ' >"$build/bin/$exe"; done

(cd "$release_root" && quiet cmake --preset windows -B "$build" \
  -DLAUNCHER_NAME="$name" -DLAUNCHER_ICON="$icon" -DLAUNCHER_COMPANY="$company" \
  -DLAUNCHER_PRODUCT="$product" -DLAUNCHER_DESCRIPTION="$description" \
  -DLAUNCHER_COPYRIGHT="$copyright" -DLAUNCHER_VERSION="$version")
quiet cmake --build "$build" -j "$jobs" --target package
for exe in "${unbranded[@]}"; do
  [[ ! -e $build/bin/$exe ]] || fail "the branded build left $exe beside the branded executables"
done
python3 "$release_root/tests/release/check_resources.py" --bin "$build/bin" --icon "$icon" \
  --name="$name" --company="$company" --product="$product" --description="$description" \
  --copyright="$copyright" --version=7.8.65535.0 "${with_check[@]}" ||
  fail "resources of the branded executables"
bash "$release_root/tests/release/package.sh" "$build"
