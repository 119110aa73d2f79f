#!/usr/bin/env bash
# Branding values that cannot work stop the configure step with a message
# that names the variable and the reason; values at the edges still pass.
# The manifest's identity name that a configure step writes follows the
# company and product, or LAUNCHER_MANIFEST_NAME.
# Every case configures BUILD_DIR (default build/branding-errors) with the
# other variables at valid values. (A trailing blank in a name, which is
# refused too, cannot be tested here: CMake drops it from -D values.)
#
#   tests/release/branding_errors.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=${1:-$release_root/build/branding-errors}
mkdir -p "$build"
printf 'not an icon' >"$build/text.ico"
: >"$build/empty.ico"

# VARIABLE|VALUE|expected part of the message ("" for a value that passes)
cases=(
  "LAUNCHER_VERSION|1.2.3|is not a version of four numbers"
  "LAUNCHER_VERSION|1.2.3.4.5|is not a version of four numbers"
  "LAUNCHER_VERSION|1.2.3.65536|is not a version of four numbers"
  "LAUNCHER_VERSION|1.2.3.0000065536|is not a version of four numbers"
  "LAUNCHER_VERSION|1.2.x.4|is not a version of four numbers"
  "LAUNCHER_VERSION|1.2.3.-4|is not a version of four numbers"
  "LAUNCHER_VERSION| 1.2.3.4|is not a version of four numbers"
  "LAUNCHER_VERSION||is not a version of four numbers"
  "LAUNCHER_VERSION|65535.65535.65535.65535|"
  "LAUNCHER_VERSION|0.0.0.0|"
  "LAUNCHER_ICON|$build/missing.ico|names no icon file"
  "LAUNCHER_ICON|$build|names no icon file"
  "LAUNCHER_ICON||names no icon file"
  "LAUNCHER_ICON|$build/text.ico|is not a Windows icon"
  "LAUNCHER_ICON|$build/empty.ico|is not a Windows icon"
  "LAUNCHER_NAME||is empty"
  "LAUNCHER_NAME|sub/name|holds a character that Windows file names cannot hold"
  "LAUNCHER_NAME|a:b|holds a character that Windows file names cannot hold"
  "LAUNCHER_NAME|what?|holds a character that Windows file names cannot hold"
  "LAUNCHER_NAME|back\\slash|holds a character that Windows file names cannot hold"
  "LAUNCHER_NAME|two;parts|holds a semicolon"
  "LAUNCHER_NAME|$(printf 'tab\there')|holds a control character"
  "LAUNCHER_NAME|dot.|ends in a blank or a dot"
  "LAUNCHER_NAME|Con|is a reserved device name"
  "LAUNCHER_NAME|lpt1|is a reserved device name"
  "LAUNCHER_NAME|Console|"
  "LAUNCHER_COMPANY|$(printf 'bad \xff byte')|is not valid UTF-8 text"
  "LAUNCHER_PRODUCT|$(printf 'cut \xc3')|is not valid UTF-8 text"
  "LAUNCHER_DESCRIPTION|$(printf 'surrogate \xed\xa0\x80')|is not valid UTF-8 text"
  "LAUNCHER_COPYRIGHT|$(printf 'overlong \xc0\xaf')|is not valid UTF-8 text"
  "LAUNCHER_COPYRIGHT|$(printf 'beyond \xf4\x90\x80\x80')|is not valid UTF-8 text"
  "LAUNCHER_COPYRIGHT|$(printf 'largest \xf4\x8f\xbf\xbf')|"
  "LAUNCHER_MANIFEST_NAME|Acme..Draw|is not a dotted name of ASCII letters"
  "LAUNCHER_MANIFEST_NAME|.Acme|is not a dotted name of ASCII letters"
  "LAUNCHER_MANIFEST_NAME|Acme.|is not a dotted name of ASCII letters"
  "LAUNCHER_MANIFEST_NAME|Acme Draw|is not a dotted name of ASCII letters"
  "LAUNCHER_MANIFEST_NAME|Acme_Draw|is not a dotted name of ASCII letters"
  "LAUNCHER_MANIFEST_NAME|Ærø.Draw|is not a dotted name of ASCII letters"
  "LAUNCHER_MANIFEST_NAME|Acme;Draw|is not a dotted name of ASCII letters"
  "LAUNCHER_MANIFEST_NAME|Acme.Draw-2.x|"
)
valid=(-DLAUNCHER_NAME=launcher "-DLAUNCHER_ICON=$release_root/assets/launcher.ico"
       -DLAUNCHER_VERSION=1.0.0.0 -DLAUNCHER_COMPANY=c -DLAUNCHER_PRODUCT=p
       -DLAUNCHER_DESCRIPTION=d -DLAUNCHER_COPYRIGHT=r -DLAUNCHER_MANIFEST_NAME=)
failures=0
for case in "${cases[@]}"; do
  IFS='|' read -r variable value expected <<<"$case"
  status=0
  output=$(cd "$release_root" && cmake --preset windows -B "$build" "${valid[@]}" \
             "-D$variable=$value" 2>&1) || status=$?
  # CMake wraps long messages; compare with the lines joined.
  output=$(tr -s ' \n' '  ' <<<"$output")
  what="$variable=$(printf '%q' "$value")"
  if [[ -z $expected ]]; then
    if [[ $status -ne 0 ]]; then
      echo "FAIL: $what was refused: $(grep -A3 'CMake Error' <<<"$output")" >&2
      failures=$((failures + 1))
    fi
  elif [[ $status -eq 0 ]]; then
    echo "FAIL: $what was accepted" >&2
    failures=$((failures + 1))
  elif ! grep -qF "$variable (\"" <<<"$output" || ! grep -qF "$expected" <<<"$output"; then
    echo "FAIL: $what: the message does not say \"$expected\": $output" >&2
    failures=$((failures + 1))
  fi
done

# COMPANY|PRODUCT|LAUNCHER_MANIFEST_NAME|the identity name in the manifest
identities=(
  "Acme Inc.|Acme Draw||AcmeInc.AcmeDraw"
  "The launcher authors|Launcher||Thelauncherauthors.Launcher"
  "Ærø Désk|Prödüct-2 (beta)||rDsk.Prdct-2beta"
  "..a..|..b..||a.b"
  "a.|.b||a.b"
  "©|€||Launcher"
  "|||Launcher"
  "Acme|Draw|Acme.Draw.Launcher|Acme.Draw.Launcher"
  "©|€|x|x"
)
for case in "${identities[@]}"; do
  IFS='|' read -r company product override expected <<<"$case"
  what="company $(printf '%q' "$company"), product $(printf '%q' "$product"), name '$override'"
  if ! output=$(cd "$release_root" && cmake --preset windows -B "$build" "${valid[@]}" \
                  "-DLAUNCHER_COMPANY=$company" "-DLAUNCHER_PRODUCT=$product" \
                  "-DLAUNCHER_MANIFEST_NAME=$override" 2>&1); then
    echo "FAIL: $what was refused: $(grep -A3 'CMake Error' <<<"$output")" >&2
    failures=$((failures + 1))
    continue
  fi
  for manifest in "$build"/branding/*.manifest; do
    got=$(grep -o '<assemblyIdentity type="win32" name="[^"]*"' "$manifest" | sed 's/.*name="//;s/"$//')
    if [[ $got != "$expected" ]]; then
      echo "FAIL: $what: $(basename "$manifest") names '$got', expected '$expected'" >&2
      failures=$((failures + 1))
    fi
  done
done
[[ $failures -eq 0 ]] || fail "$failures of $((${#cases[@]} + ${#identities[@]})) branding cases"
