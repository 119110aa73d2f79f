#!/usr/bin/env python3
"""Holds the sources of src to the layering of the product's libraries.

Usage: check_layers.py LAYERS_FILE SRC_DIR

LAYERS_FILE has a line "FOLDER: USED..." for each folder of SRC_DIR (the
build writes it from cmake/LauncherLibraries.cmake). A file under
SRC_DIR/FOLDER may include, with #include "...", only headers of FOLDER and
of the folders FOLDER may use, directly or through a folder it uses; every
such include names its folder ("platform/error.h"). Every folder of SRC_DIR
must have its line. Prints each include that breaks the rule and ends with
status 1 if there is one.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]*)"')


def read_layers(path):
    uses = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            folder, _, used = line.partition(":")
            uses[folder.strip()] = used.split()
    return uses


def allowed_folders(uses, folder):
    allowed = set()
    todo = [folder]
    while todo:
        f = todo.pop()
        if f in allowed:
            continue
        allowed.add(f)
        todo.extend(uses.get(f, []))
    return allowed


def main(argv):
    if len(argv) != 3:
        print("usage: check_layers.py LAYERS_FILE SRC_DIR", file=sys.stderr)
        return 2
    uses = read_layers(argv[1])
    src = argv[2]
    problems = []
    for folder in sorted(os.listdir(src)):
        if not os.path.isdir(os.path.join(src, folder)):
            continue
        if folder not in uses:
            problems.append(f"src/{folder}: a folder that is no library (no line in {argv[1]})")
            continue
        for unknown in sorted(set(uses[folder]) - set(uses)):
            problems.append(f"src/{folder}: uses {unknown}, which is no library")
        allowed = allowed_folders(uses, folder)
        for root, dirs, files in os.walk(os.path.join(src, folder)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith((".cc", ".h")):
                    continue
                path = os.path.join(root, name)
                shown = "src/" + os.path.relpath(path, src).replace(os.sep, "/")
                with open(path, encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        header = m.group(1)
                        used = header.split("/", 1)[0] if "/" in header else None
                        if used is None:
                            problems.append(f'{shown}:{number}: includes "{header}" without its folder')
                        elif used not in allowed:
                            problems.append(
                                f'{shown}:{number}: includes "{header}", but {folder} may use only '
                                + " ".join(sorted(allowed)))
    for p in problems:
        print(p)
    if problems:
        print(f"check_layers: {len(problems)} includes or folders against the layering")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
