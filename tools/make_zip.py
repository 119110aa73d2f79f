#!/usr/bin/env python3
"""Writes a zip archive whose bytes depend only on the files' names and
contents, so that two builds of the same sources give the same archive.

    tools/make_zip.py OUT.zip FOLDER NAME SOURCE [NAME SOURCE]...

Every SOURCE file is stored, deflated, as FOLDER/NAME, in the order given,
under one folder entry FOLDER/. Every entry has the same time (2000-01-01
00:00) and fixed permissions (0755 for .exe files and folders, else 0644); no
owner, access time or other extra field is stored.
"""

import sys
import zipfile

FIXED_TIME = (2000, 1, 1, 0, 0, 0)


def entry(name, mode):
    info = zipfile.ZipInfo(name, date_time=FIXED_TIME)
    info.create_system = 3  # Unix, so that the permissions below are read
    info.external_attr = mode << 16
    return info


def main(argv):
    if len(argv) < 5 or len(argv) % 2 != 1:
        sys.stderr.write(__doc__)
        return 2
    out, folder, pairs = argv[1], argv[2], argv[3:]
    with zipfile.ZipFile(out, "w") as archive:
        top = entry(folder + "/", 0o40755)
        top.external_attr |= 0x10  # MS-DOS directory attribute
        archive.writestr(top, b"")
        for name, source in zip(pairs[0::2], pairs[1::2]):
            mode = 0o100755 if name.lower().endswith(".exe") else 0o100644
            with open(source, "rb") as f:
                data = f.read()
            archive.writestr(entry(folder + "/" + name, mode), data,
                             compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
