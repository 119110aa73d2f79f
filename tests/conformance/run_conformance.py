#!/usr/bin/env python3
"""Runs the YAML event dump over every case of the YAML test-suite corpus.

A case without an `error` marker passes when the dump exits 0 and prints
exactly test.event. An error case passes when the dump exits non-zero and
the events it printed before the error agree with the expected ones as far
as both go. Cases listed in expected-failures.txt must fail, every other
case must pass; a listed case that passes is reported too, so that the list
stays honest.

usage: run_conformance.py TOOL CASES_DIR EXPECTED_FAILURES
"""
import os
import subprocess
import sys


def read_expected_failures(path):
    listed = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            case, _, reason = line.partition(" ")
            listed[case] = reason.strip()
    return listed


def run_case(tool, case_dir):
    """Returns None when the case passes, else a short description."""
    with open(os.path.join(case_dir, "test.event"), encoding="utf-8") as f:
        expected = f.read()
    is_error = os.path.exists(os.path.join(case_dir, "error"))
    try:
        proc = subprocess.run([tool, os.path.join(case_dir, "in.yaml")],
                              capture_output=True, timeout=20)
    except subprocess.TimeoutExpired:
        return "timed out"
    out = proc.stdout.decode("utf-8", errors="replace")
    if proc.returncode < 0 or proc.returncode > 1:
        return "crashed or failed to run (status %d)" % proc.returncode
    if not is_error:
        if proc.returncode != 0:
            last = out.rstrip("\n").split("\n")[-1]
            return "rejected: " + last
        if out != expected:
            return "events differ"
        return None
    if proc.returncode == 0:
        return "accepted input that must be rejected"
    # The last printed line is the error. The suite's event lists for error
    # cases do not always mark flow collections, so compare without that mark.
    def plain(lines):
        return [l.replace(" []", "").replace(" {}", "") for l in lines]
    printed = plain(out.rstrip("\n").split("\n")[:-1])
    wanted = plain(expected.rstrip("\n").split("\n")) if expected.strip() else []
    n = min(len(printed), len(wanted))
    if printed[:n] != wanted[:n]:
        return "events before the error differ"
    return None


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    tool, cases_dir, failures_path = sys.argv[1:]
    if not os.path.isdir(cases_dir):
        print("YAML test-suite corpus not found at %s "
              "(expected tests/data/yaml-test-suite/cases in the checkout)" % cases_dir)
        return 1
    listed = read_expected_failures(failures_path)
    cases = sorted(d for d in os.listdir(cases_dir)
                   if os.path.isfile(os.path.join(cases_dir, d, "in.yaml")))
    passed = 0
    unexpected = []
    now_passing = []
    for case in cases:
        problem = run_case(tool, os.path.join(cases_dir, case))
        if problem is None:
            passed += 1
            if case in listed:
                now_passing.append(case)
        elif case not in listed:
            unexpected.append((case, problem))
    unknown = sorted(set(listed) - set(cases))
    print("conformance: %d of %d cases pass, %d listed as expected failures"
          % (passed, len(cases), len(listed)))
    for case, problem in unexpected:
        print("FAIL %s: %s" % (case, problem))
    for case in now_passing:
        print("NOW PASSING (remove from expected-failures.txt): %s" % case)
    for case in unknown:
        print("UNKNOWN CASE in expected-failures.txt: %s" % case)
    return 1 if unexpected or now_passing or unknown else 0


if __name__ == "__main__":
    sys.exit(main())
