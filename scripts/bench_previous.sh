#!/bin/sh
# Compares the configuration load with that of the previous YAML reader:
# builds confbench from commit 97aafd0 in a worktree (build/previous-reader)
# and from this checkout, both with the bench preset, runs them in turn on
# one core, and prints each run's typical-load lines and, per round, this
# tree's load and parseConf against the previous reader's.
#   scripts/bench_previous.sh [ROUNDS [CORE]]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-4}
core=${2:-0}
previous=97aafd0
tree=$root/build/previous-reader
if [ ! -e "$tree/.git" ]; then
  git -C "$root" worktree prune
  git -C "$root" worktree add --detach "$tree" "$previous" >/dev/null
fi
for dir in "$tree" "$root"; do
  (cd "$dir" && cmake --preset bench >/dev/null && cmake --build build/bench --target confbench >/dev/null)
done
# The microseconds of one line of a confbench report.
figure() { sed -n "s/^  $1: *\([0-9.]*\) us.*/\1/p"; }
round=1
while [ "$round" -le "$rounds" ]; do
  old=$(taskset -c "$core" "$tree/build/bench/tools/confbench")
  new=$(taskset -c "$core" "$root/build/bench/tools/confbench")
  echo "round $round, previous reader ($previous):"
  echo "$old" | sed -n '/^typical/,/^  allocations/p'
  echo "round $round, this tree:"
  echo "$new" | sed -n '/^typical/,/^  allocations/p'
  for what in 'load (readConf)' 'parseConf, from memory'; do
    a=$(echo "$old" | figure "$what")
    b=$(echo "$new" | figure "$what")
    awk -v a="$a" -v b="$b" -v w="$what" 'BEGIN { printf "  %s: %.2fx the previous reader\n", w, b / a }'
  done
  round=$((round + 1))
done
