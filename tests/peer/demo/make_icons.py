#!/usr/bin/python3
"""Draws the demo package's icon sheets: icons.png (16 px), icons24.png and
icons32.png, each one row of 32 icons (RGBA, 8 bits a channel, not interlaced,
the one PNG form the client reads). Standard library only.

  make_icons.py [PACKAGE-DIR]

Icon indexes (the descriptors' "icon", "groupIcon" and "icons" numbers):
  0 none, 1 interfaces, 2 IP, 3 system, 4 log, 5 firewall,
  6 ethernet, 7 bridge, 8 VLAN, 9 wireless, 11 terminal
The program's own launcher entries take 10 (Exit), 28 (New) and 30 (Windows)
from the same sheet; the demo leaves those places empty.
"""
import math
import os
import struct
import sys
import zlib

PER_ROW = 32

BLUE = (40, 90, 190, 255)
GREEN = (30, 150, 70, 255)
ORANGE = (230, 130, 20, 255)
GREY = (90, 90, 90, 255)
RED = (200, 40, 40, 255)
WHITE = (255, 255, 255, 255)


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[(0, 0, 0, 0)] * (size * PER_ROW) for _ in range(size)]

    def dot(self, x, y, colour):
        if 0 <= y < self.size and 0 <= x < self.size * PER_ROW:
            self.px[y][x] = colour

    def rect(self, index, x0, y0, x1, y1, colour):
        """A filled rectangle in the icon's unit square (0..1)."""
        s = self.size
        for y in range(int(y0 * s), max(int(y0 * s) + 1, int(round(y1 * s)))):
            for x in range(int(x0 * s), max(int(x0 * s) + 1, int(round(x1 * s)))):
                if x < s:
                    self.dot(index * s + x, y, colour)

    def disc(self, index, cx, cy, r, colour, ring=0.0):
        s = self.size
        for y in range(s):
            for x in range(s):
                d = math.hypot((x + 0.5) / s - cx, (y + 0.5) / s - cy)
                if d <= r and (not ring or d >= r - ring):
                    self.dot(index * s + x, y, colour)

    def line(self, index, x0, y0, x1, y1, colour, width=0.08):
        s = self.size
        for y in range(s):
            for x in range(s):
                px, py = (x + 0.5) / s, (y + 0.5) / s
                dx, dy = x1 - x0, y1 - y0
                t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
                if math.hypot(px - x0 - t * dx, py - y0 - t * dy) <= width / 2:
                    self.dot(index * s + x, y, colour)

    def png(self):
        rows = b"".join(b"\0" + bytes(c for p in row for c in p) for row in self.px)

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        header = struct.pack(">IIBBBBB", self.size * PER_ROW, self.size, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def port(c, i, x, colour):
    c.rect(i, x, 0.3, x + 0.22, 0.7, colour)
    c.rect(i, x + 0.05, 0.42, x + 0.17, 0.6, WHITE)


def draw(c):
    # 1 interfaces: two ports.
    port(c, 1, 0.15, BLUE)
    port(c, 1, 0.6, BLUE)
    # 2 IP: a globe.
    c.disc(2, 0.5, 0.5, 0.42, GREEN, ring=0.1)
    c.line(2, 0.1, 0.5, 0.9, 0.5, GREEN)
    c.line(2, 0.5, 0.1, 0.5, 0.9, GREEN)
    # 3 system: a box with a light.
    c.rect(3, 0.1, 0.25, 0.9, 0.75, GREY)
    c.rect(3, 0.18, 0.42, 0.32, 0.58, (80, 220, 80, 255))
    # 4 log: a page with lines.
    c.rect(4, 0.2, 0.08, 0.8, 0.92, (230, 230, 230, 255))
    for y in (0.25, 0.45, 0.65):
        c.rect(4, 0.3, y, 0.7, y + 0.08, GREY)
    # 5 firewall: bricks.
    c.rect(5, 0.08, 0.2, 0.92, 0.8, RED)
    for y in (0.4, 0.6):
        c.rect(5, 0.08, y, 0.92, y + 0.04, WHITE)
    c.rect(5, 0.48, 0.2, 0.52, 0.4, WHITE)
    # 6 ethernet, 7 bridge, 8 VLAN, 9 wireless.
    port(c, 6, 0.39, BLUE)
    c.rect(7, 0.1, 0.45, 0.9, 0.55, ORANGE)
    c.rect(7, 0.15, 0.25, 0.25, 0.75, ORANGE)
    c.rect(7, 0.75, 0.25, 0.85, 0.75, ORANGE)
    port(c, 8, 0.39, GREEN)
    c.rect(8, 0.1, 0.8, 0.9, 0.9, GREEN)
    c.disc(9, 0.5, 0.85, 0.1, BLUE)
    c.disc(9, 0.5, 0.85, 0.4, BLUE, ring=0.08)
    c.disc(9, 0.5, 0.85, 0.7, BLUE, ring=0.08)
    # 11 terminal: a dark screen in a grey frame with a prompt and a cursor.
    c.rect(11, 0.05, 0.12, 0.95, 0.88, GREY)
    c.rect(11, 0.12, 0.2, 0.88, 0.8, (20, 20, 20, 255))
    c.line(11, 0.22, 0.32, 0.4, 0.47, (80, 220, 80, 255), width=0.1)
    c.line(11, 0.4, 0.47, 0.22, 0.62, (80, 220, 80, 255), width=0.1)
    c.rect(11, 0.48, 0.6, 0.72, 0.68, (80, 220, 80, 255))


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "package")
    for name, size in (("icons.png", 16), ("icons24.png", 24), ("icons32.png", 32)):
        c = Canvas(size)
        draw(c)
        with open(os.path.join(out, name), "wb") as f:
            f.write(c.png())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
