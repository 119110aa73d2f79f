"""Reads what the release checks need from a Windows PE executable: the
header fields that make a build reproducible or not, the subsystem, and the
resources (version information, icon groups and icons, manifest).

Only the standard library is used; every malformed structure raises
PeError with the offset or name of what was wrong.
"""

import struct

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24

SUBSYSTEM_GUI = 2
SUBSYSTEM_CONSOLE = 3

DIR_IMPORT = 1
DIR_RESOURCE = 2
DIR_SECURITY = 4
DIR_DEBUG = 6


class PeError(Exception):
    pass


def _unpack(fmt, data, offset):
    size = struct.calcsize(fmt)
    if offset < 0 or offset + size > len(data):
        raise PeError(f"structure {fmt!r} at {offset:#x} runs past the end ({len(data):#x})")
    return struct.unpack_from(fmt, data, offset)


class PeFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise PeError("no MZ header")
        (pe,) = _unpack("<I", data, 0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise PeError(f"no PE signature at {pe:#x}")
        coff = pe + 4
        (self.machine, sections, self.timestamp, _, _, optional_size,
         self.characteristics) = _unpack("<HHIIIHH", data, coff)
        opt = coff + 20
        (magic,) = _unpack("<H", data, opt)
        if magic != 0x20B:
            raise PeError(f"optional header magic {magic:#x} is not PE32+")
        (self.checksum, self.subsystem) = _unpack("<IH", data, opt + 64)
        (count,) = _unpack("<I", data, opt + 108)
        self.directories = [_unpack("<II", data, opt + 112 + 8 * i) for i in range(count)]
        self.sections = []
        table = opt + optional_size
        for i in range(sections):
            name, vsize, va, raw_size, raw_ptr = _unpack("<8sIIII", data, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode("ascii", "replace"),
                                  va, max(vsize, raw_size), raw_ptr, raw_size))

    def offset(self, rva):
        for _, va, size, raw_ptr, raw_size in self.sections:
            if va <= rva < va + size:
                if rva - va >= raw_size:
                    raise PeError(f"RVA {rva:#x} lies in uninitialised data")
                return raw_ptr + (rva - va)
        raise PeError(f"RVA {rva:#x} lies in no section")

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def imports(self):
        """Returns the names of the DLLs in the import directory, in order."""
        rva, _ = self.directory(DIR_IMPORT)
        names = []
        if rva == 0:
            return names
        at = self.offset(rva)
        while True:
            lookup, _, _, name_rva, thunks = _unpack("<IIIII", self.data, at)
            if lookup == 0 and name_rva == 0 and thunks == 0:
                return names
            start = self.offset(name_rva)
            end = self.data.find(b"\0", start)
            if end < 0:
                raise PeError(f"import name at {start:#x} has no end")
            names.append(self.data[start:end].decode("ascii", "replace"))
            at += 20

    def resources(self):
        """Returns {(type, name, language): bytes}; types and names are
        integers for numeric ids and texts for named entries."""
        rva, size = self.directory(DIR_RESOURCE)
        if rva == 0:
            return {}
        base = self.offset(rva)
        found = {}

        def entry_id(value):
            if value & 0x80000000:
                at = base + (value & 0x7FFFFFFF)
                (length,) = _unpack("<H", self.data, at)
                return self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            return value

        def walk(at, path, depth):
            if depth > 3:
                raise PeError(f"resource directory at {at:#x} nests too deep")
            _, stamp, _, _, named, ids = _unpack("<IIHHHH", self.data, at)
            if stamp != 0:
                raise PeError(f"resource directory at {at:#x} carries the time stamp {stamp:#x}")
            for i in range(named + ids):
                name, target = _unpack("<II", self.data, at + 16 + 8 * i)
                key = path + (entry_id(name),)
                if target & 0x80000000:
                    walk(base + (target & 0x7FFFFFFF), key, depth + 1)
                elif len(key) != 3:
                    raise PeError(f"resource leaf {key} is not at the language level")
                else:
                    data_rva, data_size, _, _ = _unpack("<IIII", self.data, base + target)
                    start = self.offset(data_rva)
                    found[key] = self.data[start:start + data_size]

        walk(base, (), 1)
        return found


def resource(resources, kind, name):
    """The one resource of this type and name, whatever its language."""
    matches = [v for (t, n, _), v in resources.items() if t == kind and n == name]
    if len(matches) != 1:
        raise PeError(f"{len(matches)} resources of type {kind} and name {name!r}, expected 1")
    return matches[0]


def _align4(n):
    return (n + 3) & ~3


def _version_node(data, at):
    """One VS_VERSIONINFO-style node: (key, value, children, end)."""
    length, value_length, kind = _unpack("<HHH", data, at)
    end = at + length
    if length < 6 or end > len(data):
        raise PeError(f"version node at {at:#x} has the length {length}")
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
        if key_end >= end:
            raise PeError(f"version node key at {at:#x} has no terminator")
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = _align4(key_end + 2)
    if kind == 1:  # text, value_length counts UTF-16 units
        raw = data[value_at:value_at + 2 * value_length]
        value = raw.decode("utf-16-le", "surrogatepass")
        if value.endswith("\0"):
            value = value[:-1]
        if "\0" in value:
            raise PeError(f"text of {key!r} holds a NUL")
        value_end = value_at + 2 * value_length
    elif kind == 0:
        value = data[value_at:value_at + value_length]
        value_end = value_at + value_length
    else:
        raise PeError(f"version node {key!r} has the type {kind}")
    children = []
    child = _align4(value_end)
    while child < end:
        node = _version_node(data, child)
        children.append(node)
        child = _align4(node[3])
    return key, value, children, end


def version_info(data):
    """Parses RT_VERSION data: {"fixed": (13 integers of VS_FIXEDFILEINFO),
    "strings": {block: {key: text}}, "translations": [(language, codepage)]}."""
    key, fixed, children, _ = _version_node(data, 0)
    if key != "VS_VERSION_INFO":
        raise PeError(f"version resource starts with {key!r}")
    if len(fixed) != 52:
        raise PeError(f"VS_FIXEDFILEINFO has {len(fixed)} bytes")
    info = {"fixed": struct.unpack("<13I", fixed), "strings": {}, "translations": []}
    for name, _, blocks, _ in children:
        if name == "StringFileInfo":
            for block, _, entries, _ in blocks:
                texts = info["strings"].setdefault(block, {})
                for entry, text, _, _ in entries:
                    if entry in texts:
                        raise PeError(f"{entry!r} stands twice in block {block}")
                    texts[entry] = text
        elif name == "VarFileInfo":
            for var, value, _, _ in blocks:
                if var == "Translation":
                    for i in range(0, len(value), 4):
                        info["translations"].append(struct.unpack_from("<HH", value, i))
        else:
            raise PeError(f"unknown version block {name!r}")
    return info


def icon_group(data):
    """Parses RT_GROUP_ICON data: list of (width, height, colours, planes,
    bit count, bytes, icon id)."""
    _, kind, count = _unpack("<HHH", data, 0)
    if kind != 1:
        raise PeError(f"icon group of type {kind}")
    if len(data) != 6 + 14 * count:
        raise PeError(f"icon group of {count} entries has {len(data)} bytes")
    entries = []
    for i in range(count):
        w, h, colours, _, planes, bits, size, icon_id = _unpack("<BBBBHHIH", data, 6 + 14 * i)
        entries.append((w, h, colours, planes, bits, size, icon_id))
    return entries


def ico_file(data):
    """Parses a .ico file: list of ((width, height, colours, planes, bit
    count, bytes), image data)."""
    _, kind, count = _unpack("<HHH", data, 0)
    if kind != 1 or count == 0:
        raise PeError("not an icon file")
    images = []
    for i in range(count):
        w, h, colours, _, planes, bits, size, offset = _unpack("<BBBBHHII", data, 6 + 16 * i)
        if offset + size > len(data):
            raise PeError(f"icon image {i} runs past the end of the file")
        images.append(((w, h, colours, planes, bits, size), data[offset:offset + size]))
    return images
