#!/usr/bin/env python3
"""Writes descriptor documents for the parser tests, from trees made here, with
the dump each one must give: valid documents in many spellings (bare and quoted
keys, both quotes, escapes, raw line breaks and high bytes, decimal, octal and hex
numbers, blanks everywhere they may stand) and broken ones with the offset at
which the parser must stop. Written from the format's description alone.

usage: make_documents.py OUT.inc [SEED]
"""
import random
import sys

BLANKS = [" ", "\t", "\n", "\r", "\v", "\f"]
MAX64 = (1 << 64) - 1


def esc(data):
    out = []
    for b in data:
        if 0x20 <= b <= 0x7E and b not in (0x22, 0x5C):
            out.append(chr(b))
        else:
            out.append("\\x%02x" % b)
    return '"' + "".join(out) + '"'


def dump(node):
    kind, value = node[0], node[1]
    if kind == "num":
        return "N%d" % min(value, MAX64)
    if kind == "str":
        return "S" + esc(value.split(b"\0")[0])  # readers see a text up to its first NUL
    if kind == "obj":
        return "{" + ",".join(esc(k) + ":" + dump(v) for k, v in value) + "}"
    return "[" + ",".join(dump(v) for v in value) + "]"


class Maker:
    def __init__(self, rnd):
        self.r = rnd

    def key(self):
        r = self.r
        pick = r.random()
        if pick < 0.5:
            n = r.choice([1, 2, 3, 4, 5, 8])
            return bytes(r.choice(b"abcdefxyzABZ0123456789") for _ in range(n))
        if pick < 0.6:
            return b"type"
        alphabet = b"ab c-_.:{}[],\\\"'\x80\xff\n"
        return bytes(r.choice(alphabet) for _ in range(r.randint(1, 9)))

    def string(self):
        r = self.r
        alphabet = b"abc 'x\"\\\n\t\r{}[]:,\x00\x01\x7f\x80\xc3\xa9\xff"
        return bytes(r.choice(alphabet) for _ in range(r.randint(0, 12)))

    def number(self):
        r = self.r
        return r.choice([0, 1, 7, 8, 255, 4096, 1 << 31, (1 << 32) + 5, MAX64, MAX64 + 1, 10 ** 25,
                         r.randint(0, 1 << 40)])

    def tree(self, depth):
        r = self.r
        pick = r.random()
        if depth > 4 or pick < 0.45:
            leaf = r.random()
            if leaf < 0.4:
                return ("num", self.number())
            if leaf < 0.5:
                word = r.choice(["true", "false"])
                return ("num", 1 if word == "true" else 0, word)
            return ("str", self.string())
        n = r.randint(0, 5)
        if pick < 0.75:
            items = []
            for _ in range(n):
                k = self.key()
                if items and r.random() < 0.1:
                    k = items[0][0]  # a repeated key stays in the tree
                items.append((k, self.tree(depth + 1)))
            return ("obj", items)
        return ("arr", [self.tree(depth + 1) for _ in range(n)])


class Writer:
    """Spells a tree as text, remembering where values begin."""

    def __init__(self, rnd):
        self.r = rnd
        self.out = bytearray()
        self.value_starts = []  # offsets where a value begins
        self.after_number = []  # offsets right after a number
        self.after_key = []  # offsets right after a key (before its colon)
        self.closers = []  # offsets of closing brackets and braces

    def blanks(self):
        if self.r.random() < 0.3:
            self.out += "".join(self.r.choice(BLANKS) for _ in range(self.r.randint(1, 3))).encode()

    def number(self, v):
        r = self.r
        style = r.random()
        if style < 0.5:
            text = "%d" % v
        elif style < 0.8:
            digits = "%x" % v
            digits = "".join(c.upper() if r.random() < 0.5 else c for c in digits)
            text = r.choice(["0x", "0X"]) + "0" * r.randint(0, 2) + digits
        else:
            text = ("0" + "%o" % v) if v else "0"
        self.out += text.encode()

    def string(self, data):
        r = self.r
        q = r.choice([b"'", b'"'])
        self.out += q
        for b in data:
            c = bytes([b])
            if c == q or c == b"\\":
                self.out += b"\\" + c
            elif c == b"\n" and r.random() < 0.5:
                self.out += b"\\n"
            elif c == b"\t" and r.random() < 0.5:
                self.out += b"\\t"
            elif c == b"\r" and r.random() < 0.5:
                self.out += b"\\r"
            elif c in b"abcx{}'\"" and r.random() < 0.2:
                self.out += b"\\" + c  # a needless escape gives the byte itself
            else:
                self.out += c
        self.out += q

    def key(self, k):
        bare = all(chr(b).isascii() and chr(b).isalnum() for b in k)
        if bare and self.r.random() < 0.6:
            self.out += k
        else:
            quotes = [q for q in (b"'", b'"') if q not in k]
            q = self.r.choice(quotes)
            self.out += q + k + q
        self.after_key.append(len(self.out))

    def value(self, node):
        kind, value = node[0], node[1]
        self.value_starts.append(len(self.out))
        if kind == "num":
            if len(node) == 3:
                self.out += node[2].encode()
            else:
                self.number(value)
                self.after_number.append(len(self.out))
        elif kind == "str":
            self.string(value)
        elif kind == "obj":
            self.out += b"{"
            self.blanks()
            for i, (k, v) in enumerate(value):
                if i:
                    self.blanks()
                    self.out += b","
                    self.blanks()
                self.key(k)
                self.out += b":"
                self.blanks()
                self.value(v)
            self.blanks()
            if value:
                self.closers.append(len(self.out))
            self.out += b"}"
        else:
            self.out += b"["
            self.blanks()
            for i, v in enumerate(value):
                if i:
                    self.blanks()
                    self.out += b","
                    self.blanks()
                self.value(v)
            self.blanks()
            if value:
                self.closers.append(len(self.out))
            self.out += b"]"


def fix_keys(node):
    """Keys holding both quote characters cannot be written; drop one of them."""
    kind, value = node[0], node[1]
    if kind == "obj":
        items = []
        for k, v in value:
            if b"'" in k and b'"' in k:
                k = k.replace(b"'", b"x")
            items.append((k, fix_keys(v)))
        return ("obj", items)
    if kind == "arr":
        return ("arr", [fix_keys(v) for v in value])
    return node


def c_literal(data):
    out = []
    for b in data:
        if 0x20 <= b <= 0x7E and b not in (0x22, 0x5C, 0x3F):
            out.append(chr(b))
        else:
            out.append("\\%03o" % b)
    return '"' + "".join(out) + '"'


def main():
    path = sys.argv[1]
    rnd = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 16)
    maker = Maker(rnd)
    valid = []
    broken = []
    while len(valid) < 60:
        root = fix_keys(maker.tree(0))
        if root[0] not in ("obj", "arr"):
            continue
        w = Writer(rnd)
        w.blanks()
        w.value(root)
        text = bytes(w.out)
        if len(text) > 600:
            continue
        valid.append((text, dump(root)))

        # One break per document, where the parser must stop.
        choice = rnd.random()
        if choice < 0.3 and len(w.value_starts) > 1:
            at = rnd.choice(w.value_starts[1:])
            bad = rnd.choice([b"-", b"+", b"n", b".", b"@"])
            broken.append((text[:at] + bad + text[at:], at))
        elif choice < 0.5 and w.after_number:
            at = rnd.choice(w.after_number)
            broken.append((text[:at] + b".5" + text[at:], at))
        elif choice < 0.7 and w.after_key:
            at = rnd.choice(w.after_key)
            broken.append((text[:at] + b" " + text[at:], at))
        elif w.closers:
            at = rnd.choice(w.closers)
            # A comma straight before a closer: the closer is where it fails.
            broken.append((text[:at] + b"," + text[at:], at + 1))

    with open(path, "w") as f:
        f.write("// Made by tests/gen/make_documents.py: do not edit.\n")
        f.write("static const GeneratedDocument kValidDocuments[] = {\n")
        for text, d in valid:
            f.write("    {%s, %d, %s, 0},\n" % (c_literal(text), len(text), c_literal(d.encode())))
        f.write("};\n")
        f.write("static const GeneratedDocument kBrokenDocuments[] = {\n")
        for text, at in broken:
            f.write("    {%s, %d, nullptr, %d},\n" % (c_literal(text), len(text), at))
        f.write("};\n")


if __name__ == "__main__":
    main()
