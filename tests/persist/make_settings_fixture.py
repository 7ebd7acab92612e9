#!/usr/bin/env python3
"""Writes settings.vor, a settings file made apart from the client's code, from
the byte layout alone: records in id order, each entry
<u16 LE key length + value length + 1><u8 key length><key><value> in key order
(bytes compared as signed chars, shorter first on a tie), then a u16 0, and the
key "id" holding the record's id as a u32 LE.

    python3 make_settings_fixture.py OUTPUT
"""
import struct
import sys

RECORDS = {
    0: {
        b"pwd": b"hunter2",
        b"winsize": struct.pack("<11I", 44, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 100, 80, 500, 380),
        b"pos": struct.pack("<4h", 100, 80, 500, 380),
        b"empty": b"",
        b"\xe9t\xe9": b"\x00\x01\xff",  # a high byte sorts before ASCII
    },
    1: {b"cols": struct.pack("<3H", 120, 80, 65535), b"tab": b"\x02"},
    5: {b"k" * 255: b"v" * 1000, b"z": b""},
}


def signed_key(key):
    return [b - 256 if b >= 128 else b for b in key]


def record_bytes(rid, entries):
    entries = dict(entries)
    entries[b"id"] = struct.pack("<I", rid)
    out = b""
    for key in sorted(entries, key=signed_key):
        value = entries[key]
        out += struct.pack("<HB", len(key) + len(value) + 1, len(key)) + key + value
    return out + b"\x00\x00"


def write_records(path, records):
    """Writes {id: {key: value}} to a settings file at path, records in id order."""
    with open(path, "wb") as f:
        for rid in sorted(records):
            f.write(record_bytes(rid, records[rid]))


def main():
    write_records(sys.argv[1], RECORDS)


if __name__ == "__main__":
    main()
