#!/usr/bin/env python3
"""Writes sort_oracle.h: random rows and the order Python's own sort gives them, so the
table's Shell sort, its key chain and the id tie-break are checked against an outside
order, not restated.

Run from this folder: python3 gen_sort_oracle.py > sort_oracle.h
The rows come from a fixed seed, so the file is reproducible."""
import random

rng = random.Random(14)


def case(name, count, a_range, b_range, b_descending):
    ids = rng.sample(range(1, 2**32 - 1), count)
    rows = [(i, rng.randint(*a_range), rng.randint(*b_range)) for i in ids]
    sign = -1 if b_descending else 1
    order = sorted(rows, key=lambda r: (r[1], sign * r[2], r[0]))
    print("static const OracleRow %s_rows[] = {" % name)
    for i, a, b in rows:
        print("    {%du, %d, %d}," % (i, a, b))
    print("};")
    print("static const uint32_t %s_order[] = {" % name)
    for k in range(0, len(order), 8):
        print("    " + " ".join("%du," % r[0] for r in order[k:k + 8]))
    print("};")
    print("static const bool %s_b_descending = %s;" % (name, "true" if b_descending else "false"))


print("// Written by gen_sort_oracle.py; do not edit.")
print("#pragma once")
print("#include <stdint.h>")
print("struct OracleRow { uint32_t id; int32_t a; int32_t b; };")
case("dense", 300, (-3, 3), (0, 2), True)
case("wide", 500, (-2**31, 2**31 - 1), (-5, 5), False)
case("ties", 120, (0, 0), (0, 0), False)
