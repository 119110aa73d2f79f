#!/usr/bin/env bash
# Runs the YAML fuzzer for SECONDS seconds (default 60), seeded with the
# inputs of the YAML test-suite corpus. Exits non-zero when the fuzzer finds
# a crash, a leak or a hang; the failing input is kept in <build>/findings.
# The build directory is build/fuzz unless FUZZ_BUILD_DIR names another.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-build/fuzz}
fuzzer=$build/bin/yaml_fuzz
if [ ! -x "$fuzzer" ]; then
  echo "fuzz.sh: $fuzzer not found; build the fuzz preset first" >&2
  exit 1
fi
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cases=tests/data/yaml-test-suite/cases
if [ -d "$cases" ]; then
  for f in "$cases"/*/in.yaml; do
    cp "$f" "$corpus/$(basename "$(dirname "$f")").yaml"
  done
else
  echo "fuzz.sh: no seed corpus at $cases; starting empty" >&2
fi
findings=$build/findings
mkdir -p "$findings"
"$fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" 2>&1 | tail -n 30
rc=${PIPESTATUS[0]}
if [ "$rc" -ne 0 ]; then
  echo "fuzz.sh: the fuzzer failed (status $rc); inputs in $findings" >&2
fi
exit "$rc"
