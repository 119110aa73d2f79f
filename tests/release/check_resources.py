#!/usr/bin/env python3
"""Reads the resources back from the built executables and compares every
field with the branding they were configured with.

    check_resources.py --bin DIR --icon ICO --name NAME --company TEXT
        --product TEXT --description TEXT --copyright TEXT --version A.B.C.D
        [--manifest-name NAME] [--with-check]

Checks NAME.exe (graphical subsystem), NAME-console.exe and, with
--with-check, NAME-check.exe (console subsystem): the version texts and the
binary version, the translation, the icon group against the images of ICO,
the manifest's identity and settings, and that the header and the resource
directory carry no time stamp. The manifest's identity name is NAME of
--manifest-name, else COMPANY.PRODUCT reduced to ASCII letters, digits, dots
and hyphens (repeated dots made one, none at either end; "Launcher" when
nothing is left). Prints nothing when everything matches; else
one line per difference, and ends with status 1.
"""

import argparse
import os
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe_file  # noqa: E402

# File-name suffix, subsystem and the addition to FileDescription.
VARIANTS = {
    "gui": ("", pe_file.SUBSYSTEM_GUI, ""),
    "console": ("-console", pe_file.SUBSYSTEM_CONSOLE, " (console)"),
    "check": ("-check", pe_file.SUBSYSTEM_CONSOLE, " (configuration check)"),
}

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"


def manifest_identity(args):
    if args.manifest_name:
        return args.manifest_name
    kept = "".join(c for c in f"{args.company}.{args.product}"
                   if c.isascii() and (c.isalnum() or c in ".-"))
    while ".." in kept:
        kept = kept.replace("..", ".")
    return kept.strip(".") or "Launcher"


def check_manifest(report, text, name, version):
    if not text.startswith(b'<?xml version="1.0" encoding="UTF-8"'):
        report("manifest does not start with an UTF-8 XML declaration")
    try:
        root = ElementTree.fromstring(text)
    except ElementTree.ParseError as e:
        report(f"manifest is not well-formed XML: {e}")
        return
    identity = root.find(ASM_V1 + "assemblyIdentity")
    if identity is None:
        report("manifest has no assemblyIdentity")
        return
    want = {"type": "win32", "name": name, "version": version, "processorArchitecture": "amd64"}
    if identity.attrib != want:
        report(f"manifest identity {identity.attrib!r}, expected {want!r}")
    level = root.find(f"{ASM_V3}trustInfo/{ASM_V3}security/{ASM_V3}requestedPrivileges/"
                      f"{ASM_V3}requestedExecutionLevel")
    if level is None or level.get("level") != "asInvoker":
        report("manifest does not request asInvoker")
    long_paths = root.find(f"{ASM_V3}application/{ASM_V3}windowsSettings/"
                           f"{SETTINGS_2016}longPathAware")
    if long_paths is None or long_paths.text != "true":
        report("manifest is not long-path aware")


def check_icons(report, resources, icon_path):
    with open(icon_path, "rb") as f:
        images = pe_file.ico_file(f.read())
    group = pe_file.icon_group(pe_file.resource(resources, pe_file.RT_GROUP_ICON, 1))
    if len(group) != len(images):
        report(f"icon group holds {len(group)} images, the icon file {len(images)}")
        return
    for (head, image), entry in zip(images, group):
        if entry[:6] != head:
            report(f"icon group entry {entry[:6]}, the icon file says {head}")
        elif pe_file.resource(resources, pe_file.RT_ICON, entry[6]) != image:
            report(f"icon {entry[6]} ({head[0] or 256} px) differs from the icon file's image")


def check_version(report, resources, args, base, description):
    info = pe_file.version_info(pe_file.resource(resources, pe_file.RT_VERSION, 1))
    numbers = [int(n) for n in args.version.split(".")]
    ms, ls = numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3]
    fixed = info["fixed"]
    if fixed[0] != 0xFEEF04BD:
        report(f"VS_FIXEDFILEINFO signature {fixed[0]:#x}")
    if fixed[2:6] != (ms, ls, ms, ls):
        report(f"binary file and product version {[hex(n) for n in fixed[2:6]]}, "
               f"expected {args.version} twice")
    if fixed[8:10] != (0x40004, 1):
        report(f"file OS {fixed[8]:#x} and type {fixed[9]} are not NT Windows32 and application")
    want = {
        "CompanyName": args.company,
        "FileDescription": args.description + description,
        "FileVersion": args.version,
        "InternalName": base,
        "LegalCopyright": args.copyright,
        "OriginalFilename": base + ".exe",
        "ProductName": args.product,
        "ProductVersion": args.version,
    }
    if list(info["strings"]) != ["040904b0"]:
        report(f"string blocks {list(info['strings'])}, expected only 040904b0")
    got = info["strings"].get("040904b0", {})
    for key in sorted(set(want) | set(got)):
        if got.get(key) != want.get(key):
            report(f"{key} is {got.get(key)!r}, expected {want.get(key)!r}")
    if info["translations"] != [(0x409, 1200)]:
        report(f"translations {info['translations']}, expected [(0x409, 1200)]")


def check_executable(report, path, args, variant):
    suffix, subsystem, description = VARIANTS[variant]
    base = args.name + suffix
    with open(path, "rb") as f:
        pe = pe_file.PeFile(f.read())
    if pe.timestamp != 0:
        report(f"header time stamp {pe.timestamp:#x}")
    if pe.subsystem != subsystem:
        report(f"subsystem {pe.subsystem}, expected {subsystem}")
    resources = pe.resources()
    kinds = {k[0] for k in resources}
    if kinds != {pe_file.RT_ICON, pe_file.RT_GROUP_ICON, pe_file.RT_VERSION, pe_file.RT_MANIFEST}:
        report(f"resource types {sorted(kinds, key=str)}, expected icon (3), icon group (14), "
               "version (16) and manifest (24)")
    check_version(report, resources, args, base, description)
    check_icons(report, resources, args.icon)
    check_manifest(report, pe_file.resource(resources, pe_file.RT_MANIFEST, 1),
                   manifest_identity(args), args.version)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for option in ("bin", "icon", "name", "company", "product", "description", "copyright",
                   "version"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--manifest-name", default="")
    parser.add_argument("--with-check", action="store_true")
    args = parser.parse_args()
    variants = ["gui", "console"] + (["check"] if args.with_check else [])
    failures = []
    for variant in variants:
        path = os.path.join(args.bin, args.name + VARIANTS[variant][0] + ".exe")

        def report(what):
            failures.append(f"{os.path.basename(path)}: {what}")

        if not os.path.isfile(path):
            report("missing")
            continue
        try:
            check_executable(report, path, args, variant)
        except pe_file.PeError as e:
            report(f"unreadable: {e}")
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
