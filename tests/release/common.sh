# Shared by the release checks (sourced): failure reporting, Windows paths
# for Wine, and one Wine server for the duration of a check.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# quiet COMMAND...: runs it without output; when it fails, shows its output
# and fails.
quiet() {
  local log
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    fail "$*"
  fi
  rm -f "$log"
}

# Wine sees the Unix root as drive Z:.
winpath() {
  local p="Z:$1"
  printf '%s' "${p//\//\\}"
}

# start_wine PREFIX: starts the server of PREFIX (creating the prefix on its
# first use) and stops it when the calling script exits.
start_wine() {
  export WINEPREFIX=$1 WINEDEBUG=-all LANG=C.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
  sh "$release_root/cmake/wine-start.sh" >/dev/null || fail "wine did not start"
  trap 'sh "$release_root/cmake/wine-stop.sh" >/dev/null 2>&1' EXIT
}

# run_driver DRIVER_EXE OUT_PREFIX [DRIVER ARGS...]: runs the Windows-side
# driver under Wine; its standard output lands in OUT_PREFIX.out, its
# standard error (which ends with "exit code N (0x...)") in OUT_PREFIX.err.
run_driver() {
  local driver=$1 out=$2
  shift 2
  timeout 120 wine "$driver" "$@" </dev/null >"$out.out" 2>"$out.err"
}

# expect_file FILE EXPECTED_TEXT WHAT: the file holds exactly that text.
expect_file() {
  local got
  got=$(cat "$1"; printf x)
  got=${got%x}
  [[ $got == "$2" ]] || fail "$3: expected $(printf '%q' "$2"), got $(printf '%q' "$got")"
}

release_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
jobs=${JOBS:-$(nproc)}  # build jobs
