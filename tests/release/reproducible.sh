#!/usr/bin/env bash
# Two Windows builds of the same sources, from two source folders into two
# build folders, give byte-identical executables and release packages.
# The second source folder is a copy of this work tree (without build/ and
# .git); only the package target is built (the shipped executables and the
# zip).
#
#   tests/release/reproducible.sh [ROOT]   (folders ROOT/repro-a, ROOT/repro-b,
#                                           ROOT/repro-src; default build/)
set -euo pipefail
source "$(dirname "$0")/common.sh"
root=${1:-$release_root/build}
mkdir -p "$root"
root=$(cd "$root" && pwd)
a=$root/repro-a
b=$root/repro-b
copy=$root/repro-src

rm -rf "$a" "$b" "$copy"
mkdir -p "$copy"
(cd "$release_root" && tar --exclude=./build --exclude=./.git -cf - .) | tar -xf - -C "$copy"
(cd "$release_root" && quiet cmake --preset windows -B "$a")
(cd "$copy" && quiet cmake --preset windows -B "$b")
quiet cmake --build "$a" -j "$jobs" --target package
quiet cmake --build "$b" -j "$jobs" --target package

list() { (cd "$1" && find bin -name '*.exe' && find . -maxdepth 1 -name '*.zip') | sort; }
files=$(list "$a")
[[ -n $files ]] || fail "the build made no executables"
[[ $files == "$(list "$b")" ]] || fail "the builds made different files: $files / $(list "$b")"
[[ $files == *.zip* ]] || fail "the build made no package"
while IFS= read -r f; do
  cmp -s "$a/$f" "$b/$f" || fail "$f differs between $a and $b"
done <<<"$files"
