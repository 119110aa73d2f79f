#!/usr/bin/env python3
"""Checks what the shipped executables need at run time and how big the
launcher is.

    check_imports.py --max-launcher-size BYTES LAUNCHER.exe [OTHER.exe...]

Each executable must import exactly KERNEL32.dll and msvcrt.dll (any case):
the launcher loads nothing else at start, and the failure dialog's user32
is loaded only when a box is shown. The first executable, the launcher,
may be at most BYTES long. Prints each file's size and imports; one line per
fault, and status 1, when a check fails.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe_file  # noqa: E402

ALLOWED = ["kernel32.dll", "msvcrt.dll"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--max-launcher-size", type=int, required=True)
    parser.add_argument("executables", nargs="+")
    args = parser.parse_args()
    faults = []
    for index, path in enumerate(args.executables):
        with open(path, "rb") as f:
            data = f.read()
        imports = pe_file.PeFile(data).imports()
        name = os.path.basename(path)
        print(f"{name}: {len(data)} bytes, imports {', '.join(imports)}")
        if sorted(i.lower() for i in imports) != ALLOWED:
            faults.append(f"{name} imports {imports}, not exactly KERNEL32.dll and msvcrt.dll")
        if index == 0 and len(data) > args.max_launcher_size:
            faults.append(f"{name} is {len(data)} bytes, more than {args.max_launcher_size}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
