#!/usr/bin/env python3
"""Checks the release package of a Windows build and extracts it.

    check_package.py --build DIR --source DIR --name NAME --version A.B.C.D
        [--with-check] [--extract DIR]

The package is DIR/NAME-VERSION-win64.zip (VERSION without leading zeros).
It must hold exactly, in this order, the folder NAME-VERSION-win64/ and in
it NAME.exe, NAME-console.exe, NAME-check.exe (with --with-check),
NAME.example.yaml, GUIDE.md and LICENSE; the executables equal those in
DIR/bin, the documents those of the source tree, byte for byte, except that
the example names the executables: "@LAUNCHER_NAME@" there stands for NAME,
and the package holds no "@" marker any more. Every entry
has the fixed time 2000-01-01 00:00 and no extra fields (no owner, no access
time). With --extract the folder is extracted beneath that directory.
Prints nothing when all holds; else one line per difference, status 1.
"""

import argparse
import os
import re
import sys
import zipfile


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for option in ("build", "source", "name", "version"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--with-check", action="store_true")
    parser.add_argument("--extract")
    args = parser.parse_args()

    version = ".".join(str(int(n)) for n in args.version.split("."))
    stem = f"{args.name}-{version}-win64"
    path = os.path.join(args.build, stem + ".zip")
    executables = [args.name + ".exe", args.name + "-console.exe"]
    if args.with_check:
        executables.append(args.name + "-check.exe")
    sources = [(e, os.path.join(args.build, "bin", e)) for e in executables]
    sources += [(args.name + ".example.yaml",
                 os.path.join(args.source, "packaging", "launcher.example.yaml")),
                ("GUIDE.md", os.path.join(args.source, "GUIDE.md")),
                ("LICENSE", os.path.join(args.source, "LICENSE"))]
    # What the zip holds for a source file.
    expected = {args.name + ".example.yaml":
                lambda data: data.replace(b"@LAUNCHER_NAME@", args.name.encode("utf-8"))}

    failures = []
    if not os.path.isfile(path):
        print(f"{path}: missing")
        return 1
    with zipfile.ZipFile(path) as archive:
        names = archive.namelist()
        want = [stem + "/"] + [f"{stem}/{name}" for name, _ in sources]
        if names != want:
            failures.append(f"entries {names}, expected {want}")
        bad = archive.testzip()
        if bad is not None:
            failures.append(f"{bad}: CRC does not match")
        for info in archive.infolist():
            if info.date_time != (2000, 1, 1, 0, 0, 0):
                failures.append(f"{info.filename}: time {info.date_time}")
            if info.extra:
                failures.append(f"{info.filename}: extra fields {info.extra.hex()}")
        for name, source in sources:
            entry = f"{stem}/{name}"
            if entry not in names:
                continue
            with open(source, "rb") as f:
                want_data = expected.get(name, lambda data: data)(f.read())
            got_data = archive.read(entry)
            if got_data != want_data:
                failures.append(f"{entry} differs from {source}")
            if name in expected and re.search(rb"@[A-Z_]+@", got_data):
                failures.append(f"{entry} still holds an @NAME@ marker")
        if args.extract and not failures:
            archive.extractall(args.extract)
    with open(os.path.join(args.source, "LICENSE"), encoding="utf-8") as f:
        license_text = f.read()
    if not license_text.startswith("MIT License\n"):
        failures.append("LICENSE is not the MIT License")
    for line in failures:
        print(f"{os.path.basename(path)}: {line}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
