#!/bin/sh
# Runs one test program under Wine for ctest: wine-run.sh WINE PROGRAM ARGS...
# The program's output goes to a file, from which it is shown as it comes,
# and the run ends when the program ends. Through a pipe, a Windows process
# that outlives the program (one stuck while Wine brings it up) would hold
# the test runner's pipe open, and ctest would wait for it until its time
# limit; wine_stop ends such processes.
set -u
out=$(mktemp)
# A program started in the background would read /dev/null; it keeps the
# standard input of the run.
exec 3<&0
"$@" <&3 3<&- >"$out" 2>&1 &
pid=$!
tail -n +1 -s 0.2 -f --pid="$pid" "$out" &
shown=$!
wait "$pid"
rc=$?
wait "$shown"
rm -f "$out"
exit "$rc"
