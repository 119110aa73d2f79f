#!/usr/bin/env bash
# Runs the libFuzzer targets of the fuzz preset (every <build>/bin/*_fuzz).
#
#   scripts/fuzz.sh [SECONDS [TARGET...]]
#       The short run (CI): all targets, one after the other, SECONDS in
#       total (default 60) split evenly between them, each from a fresh
#       copy of its seeds.
#   scripts/fuzz.sh --long SECONDS JOBS [TARGET...]
#       The long run: each target SECONDS with JOBS parallel workers
#       (libFuzzer's fork mode, going on past findings). Its corpus grows in
#       <build>/corpus/<target> from one long run to the next.
#
# Seeds: fuzz/corpus/<target>, and for the targets that read YAML
# (yaml_fuzz, conf_load_fuzz) the inputs of the YAML test-suite cases.
# Prints the executions and findings of each target; a finding (crash,
# broken property, leak, timeout, memory limit) is kept in
# <build>/findings/<target> and makes the script exit non-zero.
# The build directory is build/fuzz unless FUZZ_BUILD_DIR names another.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD_DIR:-build/fuzz}

usage() {
  echo "usage: scripts/fuzz.sh [SECONDS [TARGET...]] | --long SECONDS JOBS [TARGET...]" >&2
  exit 2
}

long=0
jobs=1
if [ "${1:-}" = "--long" ]; then
  [ $# -ge 3 ] || usage
  long=1
  seconds=$2
  jobs=$3
  shift 3
else
  seconds=${1:-60}
  [ $# -gt 0 ] && shift
fi
[[ "$seconds" =~ ^[0-9]+$ && "$jobs" =~ ^[0-9]+$ && "$seconds" -gt 0 && "$jobs" -gt 0 ]] || usage

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$build"/bin/*_fuzz; do
    [ -x "$f" ] && targets+=("$(basename "$f")")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz.sh: no fuzz targets in $build/bin; build the fuzz preset first" >&2
  exit 1
fi
for t in "${targets[@]}"; do
  if [ ! -x "$build/bin/$t" ]; then
    echo "fuzz.sh: $build/bin/$t not found; build the fuzz preset first" >&2
    exit 1
  fi
done

if [ $long -eq 1 ]; then
  each=$seconds
else
  each=$((seconds / ${#targets[@]}))
  [ "$each" -ge 1 ] || each=1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Copies the seeds of target $1 into folder $2.
seed() {
  local target=$1 corpus=$2
  mkdir -p "$corpus"
  if [ -d "fuzz/corpus/$target" ]; then
    cp fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null
  fi
  case $target in
    yaml_fuzz | conf_load_fuzz)
      local f
      for f in tests/data/yaml-test-suite/cases/*/in.yaml; do
        [ -f "$f" ] && cp "$f" "$corpus/$(basename "$(dirname "$f")").yaml"
      done
      ;;
  esac
}

failed=0
for t in "${targets[@]}"; do
  if [ $long -eq 1 ]; then
    corpus=$build/corpus/$t
  else
    corpus=$scratch/$t
  fi
  seed "$t" "$corpus"
  findings=$build/findings/$t
  mkdir -p "$findings"
  before=$(find "$findings" -type f | wc -l)
  log=$scratch/$t.log
  args=(-max_total_time="$each" -max_len=8192 -timeout=10 -rss_limit_mb=2048
        -print_final_stats=1 -artifact_prefix="$findings/")
  if [ $long -eq 1 ]; then
    args+=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
  # Files that a target writes for itself go to the scratch folder.
  TMPDIR=$scratch "$build/bin/$t" "${args[@]}" "$corpus" >"$log" 2>&1
  rc=$?
  after=$(find "$findings" -type f | wc -l)
  found=$((after - before))
  # The fork mode's progress lines begin "#<executions>:"; a single
  # process states its total at the end.
  execs=$(grep -o '^stat::number_of_executed_units: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$')
  if [ -z "$execs" ]; then
    execs=$(grep -o '^#[0-9]*:' "$log" | tail -n 1 | tr -d '#:')
  fi
  echo "$t: ${execs:-?} executions in ${each}s$([ $long -eq 1 ] && echo " with $jobs jobs"), $found findings"
  if [ "$rc" -ne 0 ] || [ "$found" -gt 0 ]; then
    failed=1
    grep -E -A3 '^(property violated|==[0-9]+==ERROR|SUMMARY)' "$log" | head -n 20 >&2
    echo "fuzz.sh: $t failed (status $rc); inputs in $findings" >&2
  fi
done
exit $failed
