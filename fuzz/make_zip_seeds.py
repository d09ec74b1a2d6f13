#!/usr/bin/env python3
"""Writes the seed corpora of the zip fuzz targets into tests/data/fuzz/.

Run from anywhere; the files are committed, so this is only needed when the
seeds should change."""
import os
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "data", "fuzz")


class RawNameInfo(zipfile.ZipInfo):
    """Stores its name as the given bytes, without the UTF-8 flag."""

    def __init__(self, raw, date):
        super().__init__(raw.decode("cp437"), date)
        self.raw_name = raw

    def _encodeFilenameFlags(self):
        return self.raw_name, self.flag_bits


def entry(name, data=b"", system=3, attr=0o100644 << 16, extra=b"", flags=0,
          method=zipfile.ZIP_DEFLATED, date=(2020, 1, 2, 3, 4, 6)):
    if isinstance(name, bytes):
        info = RawNameInfo(name, date)
    else:
        info = zipfile.ZipInfo(name, date)
    info.create_system = system
    info.external_attr = attr
    info.extra = extra
    info.flag_bits |= flags
    info.compress_type = method
    return info, data


def ut(flags, *times):
    body = bytes([flags]) + b"".join(struct.pack("<i", t) for t in times)
    return b"UT" + struct.pack("<H", len(body)) + body


ARCHIVES = {
    "basic": [entry("a/", attr=(0o40755 << 16) | 0x10), entry("a/b.txt", b"bee"),
              entry("c.txt", b"sea" * 50)],
    "traversal": [entry(n, n.encode()) for n in
                  ["/etc/x", "\\x", "C:\\x", "a/../../x", "../x", "./../y", "link/z",
                   "lnk", "x/..", "..\\..\\w"]],
    "symlink": [entry("s", b"../outside/secret", attr=0o120777 << 16), entry("link/", attr=0x10)],
    "times": [entry("ut", b"t", extra=ut(1, 1000000000)),
              entry("ut3", b"t", extra=b"\x0a\x00\x02\x00\x00\x00" + ut(7, 1, 2, 3)),
              entry("short", b"t", extra=b"UT\x09\x00\x07\x01")],
    "dos_attrs": [entry("ro.txt", b"r", system=0, attr=0x21),
                  entry("hidden/", system=0, attr=0x12), entry("ro.txt", b"again", system=0)],
    "names": [entry(b"\xd6\xd0\xce\xc4/\x95\x5c.txt", b"gbk", system=0),
              entry(b"caf\x82", b"cp437", system=0), entry("数据.txt", b"utf8")],
    "encrypted_flag": [entry("plain", b"p"), entry("locked", b"x" * 40, flags=1)],
    "stored": [entry("s.bin", bytes(range(256)) * 4, method=zipfile.ZIP_STORED)],
    "empty": [],
}


def main():
    for folder in ("unzip", "zip_names"):
        os.makedirs(os.path.join(DATA, folder), exist_ok=True)
    for name, entries in ARCHIVES.items():
        path = os.path.join(DATA, "unzip", name + ".zip")
        with zipfile.ZipFile(path, "w") as z:
            for info, data in entries:
                z.writestr(info, data)
    names = [b"a/b.txt", b"/etc/x", b"C:\\x", b"a/../../x", b"../x", b"./..", b"\xd6\xd0\\..\\x",
             b"\x95\x5c..\x95\x5c", "中:x/../y".encode(), b"..", b"caf\x82/\x00tail"]
    for i, n in enumerate(names):
        with open(os.path.join(DATA, "zip_names", "seed%02d" % i), "wb") as f:
            f.write(n)


if __name__ == "__main__":
    main()
