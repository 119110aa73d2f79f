#!/bin/sh
# cmake/wine-run.sh: the output and exit status of the program come through,
# and a Windows process that the program leaves running does not keep the
# run (and so the reader of its output) waiting.
#   leftover_test.sh WINE CHILD_EXE
set -u
wine=$1
child=$(winepath -w "$2")
run=$(dirname "$0")/../../cmake/wine-run.sh
fail() { echo "FAIL: $*"; exit 1; }

out=$(sh "$run" "$wine" cmd /c "echo shown& exit 3"; echo "status $?")
[ "$(echo "$out" | tr -d '\r')" = "shown
status 3" ] || fail "output and status: '$out'"

# The program starts a stand-in that sleeps and ends at once. Read through a
# pipe, the run ends while the stand-in still sleeps.
mark="WINE_RUN_TEST_MARK=$$"
statusFile=$(mktemp)
{
  env "$mark" STANDIN_SLEEP_MS=30000 timeout 60 sh "$run" "$wine" cmd /c start /b "$child"
  echo $? >"$statusFile"
} | cat
status=$(cat "$statusFile")
rm -f "$statusFile"
[ "$status" = 0 ] || fail "run status $status"
left=$(for p in /proc/[0-9]*; do
  if grep -q child.exe "$p/cmdline" 2>/dev/null &&
    cat "$p/environ" 2>/dev/null | tr '\0' '\n' | grep -qx "$mark"; then
    echo "${p#/proc/}"
  fi
done)
[ -n "$left" ] || fail "the stand-in was not running any more: the run waited for it"
kill $left 2>/dev/null
echo "PASS"
