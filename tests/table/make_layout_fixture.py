#!/usr/bin/env python3
"""Writes layouts.vor, saved table layouts made apart from the client's code, from the
byte layout alone, as a settings file (the record form of ../persist/make_settings_fixture.py).

The table the test loads them into has, after the four system columns "#", "",
"_name", "_value", the user columns Name (120 px), Address (100), Interface (80),
bc (50), ca (50), the filter-only column Flt (no renderer) and "Comment".
"bc" and "ca" have the same name hash.

Records:
  1  layout A: every kind of "cols" record, a move, modes and four filter rows (ids 2, 3, 0, 77)
  2  filter row: Address in 10.0.0.0/8
  3  filter row on a column that is gone
  4  layout B: the colliding names, a column without renderer, detail mode without a
     local comment choice
  5  layout C: "mode" (5 bytes) and no "cols": only the mode applies
  6  layout D: sort keys on columns that are gone, a "mode" too short to read
  8  what saving the table gives after layout A loaded ("cols", "order", "mode")

    python3 make_layout_fixture.py OUTPUT
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "persist"))
from make_settings_fixture import write_records  # noqa: E402

WIDTH_DEFAULT = 1023
WIDTH_ESCAPE = 1022
RANK_NONE = 7
VISIBLE_UNCHANGED = 2


def name_hash(name):
    h = 0
    for b in name.encode():
        h = ((h << 1) ^ b) & 0xFFFFFFFF
    lo, hi = h & 0xFFFF, h >> 16
    return (lo ^ hi) + 1 if lo == hi else lo ^ hi


def col(name, visible=VISIBLE_UNCHANGED, rank=RANK_NONE, ascending=False, width=WIDTH_DEFAULT):
    """One 6-byte "cols" record, plus the escape record for widths over 1022."""
    field = WIDTH_ESCAPE if width > WIDTH_ESCAPE and width != WIDTH_DEFAULT else width
    bits = visible | rank << 2 | (0x20 if ascending else 0) | (field & 3) << 6
    out = struct.pack("<HBBH", name_hash(name), bits, field >> 2, 0)
    if field == WIDTH_ESCAPE and width != WIDTH_ESCAPE:
        out += escape(width)
    return out


def escape(width):
    return struct.pack("<HHH", 0, width, 0)


def order(*pairs):
    return b"".join(struct.pack("<HH", name_hash(moved), name_hash(before)) for moved, before in pairs)


def mode(strict=False, detail=False, categories=False, comment_column=False, local=False):
    return struct.pack("<I", strict | detail << 1 | categories << 2 | comment_column << 3 | local << 4)


assert name_hash("bc") == name_hash("ca")
assert name_hash("") == 1

RECORDS = {
    0: {b"pwd": b"hunter2"},
    1: {
        b"mode": mode(detail=True, categories=True, comment_column=True, local=True),
        b"cols": col("Name", width=1022)
        + col("Address", visible=0, rank=1, ascending=False, width=150)
        + col("Interface", rank=0, ascending=True, width=1500)
        + col("Gone", rank=2, width=300)
        + escape(900)  # follows a column that is gone: applies to nothing
        + b"\x01\x02\x03",  # a short tail
        b"order": order(("Interface", "_value"), ("Gone", "Name")) + b"\x05\x00",
        b"filters": struct.pack("<4I", 2, 3, 0, 77),
    },
    2: {b"col": b"Address", b"op": struct.pack("<I", 4), b"val": b"10.0.0.0/8"},
    3: {b"col": b"Gone", b"op": struct.pack("<I", 2), b"val": b"x"},
    4: {
        b"mode": mode(detail=True, comment_column=True),
        b"cols": col("bc", width=70) + col("ca", visible=0) + col("Flt", width=1500) + col("Name", visible=1),
    },
    5: {
        b"mode": mode(strict=True) + b"\xff",
        b"order": order(("Interface", "_value")),
        b"filters": struct.pack("<I", 2),
    },
    6: {
        b"mode": b"\x1f\x00\x00",
        b"cols": col("Gone", rank=0, ascending=True) + col("Old", rank=1),
    },
    8: {
        b"cols": col("Interface", rank=0, ascending=True, width=1500)
        + col("Name", width=1022)
        + col("Address", visible=0, rank=1, ascending=False, width=150)
        + col("bc")  # colliding names are written even when unchanged
        + col("ca"),
        b"order": order(("Interface", "_value")),
        b"mode": mode(detail=True, categories=True, comment_column=True, local=True),
    },
}


def main():
    write_records(sys.argv[1], RECORDS)


if __name__ == "__main__":
    main()
