#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy, all as errors) over the product
# sources: portable files with the compile commands of build/host, Windows
# files (_win.cc) with those of build/windows and the mingw-w64 headers.
# Both builds must have been configured first.
set -uo pipefail
cd "$(dirname "$0")/.."
tidy=${CLANG_TIDY:-clang-tidy-14}
jobs=$(nproc)
host=${TIDY_HOST_BUILD:-build/host}
windows=${TIDY_WINDOWS_BUILD:-build/windows}
for db in "$host" "$windows"; do
  [ -f "$db/compile_commands.json" ] || { echo "tidy.sh: no $db/compile_commands.json" >&2; exit 1; }
done

common=(--quiet --extra-arg=-Wno-unknown-warning-option)
win=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++)
gccinc=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")/include/c++
for d in "$gccinc" "$gccinc/x86_64-w64-mingw32" "$gccinc/backward"; do
  win+=("--extra-arg=-isystem$d")
done

# clang does not know every GCC option of the product build: the Windows
# commands are read from a copy without those.
windb=$(mktemp -d)
trap 'rm -rf "$windb"' EXIT
sed -e 's/ -fno-declone-ctor-dtor//g' -e 's/ -fno-ipa-sra//g' \
  "$windows/compile_commands.json" >"$windb/compile_commands.json"

status=0
git ls-files -z 'src/*.cc' | grep -zv '_win\.cc$' |
  xargs -0 -P "$jobs" -n 4 "$tidy" "${common[@]}" -p "$host" || status=1
git ls-files -z 'src/*_win.cc' |
  xargs -0 -P "$jobs" -n 4 "$tidy" "${common[@]}" "${win[@]}" -p "$windb" || status=1
exit $status
