#!/usr/bin/env python3
"""Draws the program's own pictures and writes them beside this script.

Run it again after changing a picture (python3 app/res/draw_pictures.py); the build
takes the written files as they are, so it needs no Python. Every picture is drawn
here from simple shapes: the toolbar pictures as 16 x 16 bitmaps of 256 colours whose
colour (255, 192, 192) is transparent (the program maps black, white and the greys of
their palettes to the user's colours), the launcher's arrow likewise, the launcher's
banner as a true-colour bitmap, and the program icon at 16, 32 and 48 pixels.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
KEY = (255, 192, 192)  # transparent in the toolbar pictures
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
LIGHT = (192, 192, 192)
DARK = (64, 64, 64)


# ---- canvases ---------------------------------------------------------------------------

class Canvas:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill for _ in range(w)] for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def rect(self, x0, y0, x1, y1, c):
        """Fills the cells x0..x1, y0..y1 (inclusive)."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.put(x, y0, c)
            self.put(x, y1, c)
        for y in range(y0, y1 + 1):
            self.put(x0, y, c)
            self.put(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.put(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def pattern(self, x0, y0, rows, colours):
        """Draws a picture given as text rows; each letter names a colour, '.' leaves the cell."""
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch != '.':
                    self.put(x0 + dx, y0 + dy, colours[ch])


def inside(poly, x, y):
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


# ---- file writers -----------------------------------------------------------------------

def write_bmp8(name, canvas):
    """A bottom-up 8-bit bitmap with the palette of the colours it uses."""
    colours = []
    for row in canvas.px:
        for c in row:
            if c not in colours:
                colours.append(c)
    assert len(colours) <= 256, name
    index = {c: i for i, c in enumerate(colours)}
    stride = (canvas.w + 3) & ~3
    bits = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        row = bytes(index[c] for c in canvas.px[y])
        bits += row + bytes(stride - len(row))
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in colours)
    header = struct.pack('<IiiHHIIiiII', 40, canvas.w, canvas.h, 1, 8, 0, len(bits), 2835, 2835,
                         len(colours), 0)
    offset = 14 + len(header) + len(palette)
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', offset + len(bits), 0, 0, offset))
        f.write(header + palette + bits)


def write_bmp24(name, canvas):
    stride = (canvas.w * 3 + 3) & ~3
    bits = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        row = b''.join(struct.pack('<BBB', b, g, r) for (r, g, b) in canvas.px[y])
        bits += row + bytes(stride - len(row))
    header = struct.pack('<IiiHHIIiiII', 40, canvas.w, canvas.h, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', 54 + len(bits), 0, 0, 54))
        f.write(header + bits)


def write_ico(name, images):
    """An icon file of 32-bit images (colour with alpha plus the AND mask)."""
    blobs = []
    for size, rgba in images:
        xor = bytearray()
        for y in range(size - 1, -1, -1):
            for x in range(size):
                r, g, b, a = rgba[y][x]
                xor += struct.pack('<BBBB', b, g, r, a)
        mask_stride = ((size + 31) // 32) * 4
        mask = bytearray()
        for y in range(size - 1, -1, -1):
            row = bytearray(mask_stride)
            for x in range(size):
                if rgba[y][x][3] == 0:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask += row
        header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        blobs.append((size, header + xor + mask))
    out = struct.pack('<HHH', 0, 1, len(blobs))
    offset = 6 + 16 * len(blobs)
    for size, blob in blobs:
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    for _, blob in blobs:
        out += blob
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(out)


# ---- the toolbar pictures ---------------------------------------------------------------

def greyed(canvas):
    """The disabled form: the darker cells of the shape in shadow grey with a light edge
    below and right; its lighter cells (paper, highlights) are left out."""
    def dark(c):
        return c != KEY and (c[0] * 3 + c[1] * 6 + c[2]) / 10 < 170

    out = Canvas(canvas.w, canvas.h, KEY)
    for y in range(canvas.h):
        for x in range(canvas.w):
            if dark(canvas.get(x, y)):
                out.put(x + 1, y + 1, WHITE)
    for y in range(canvas.h):
        for x in range(canvas.w):
            if dark(canvas.get(x, y)):
                out.put(x, y, GREY)
    return out


def pic_add():
    c = Canvas(16, 16, KEY)
    green, dark = (0, 150, 40), (0, 80, 20)
    c.rect(6, 2, 9, 13, dark)
    c.rect(2, 6, 13, 9, dark)
    c.rect(7, 3, 8, 12, green)
    c.rect(3, 7, 12, 8, green)
    return c


def pic_remove():
    c = Canvas(16, 16, KEY)
    red, dark = (220, 30, 30), (120, 0, 0)
    c.rect(2, 6, 13, 9, dark)
    c.rect(3, 7, 12, 8, red)
    return c


def pic_enable():
    c = Canvas(16, 16, KEY)
    green, dark = (0, 160, 40), (0, 80, 20)
    tick = [(2, 8), (3, 9), (4, 10), (5, 11), (6, 12), (7, 11), (8, 10), (9, 9), (10, 8), (11, 7),
            (12, 6), (13, 5), (14, 4)]
    for x, y in tick:
        c.rect(x, y - 2, x, y + 1, dark)
    for x, y in tick[1:-1]:
        c.rect(x, y - 1, x, y, green)
    return c


def pic_disable():
    c = Canvas(16, 16, KEY)
    red, dark = (220, 30, 30), (120, 0, 0)
    for i in range(3, 13):
        for d in (-1, 0, 1):
            c.put(i + d, i, dark)
            c.put(15 - i + d, i, dark)
    for i in range(3, 13):
        c.put(i, i, red)
        c.put(15 - i, i, red)
    return c


def pic_comment():
    c = Canvas(16, 16, KEY)
    paper, edge = (255, 240, 150), (150, 120, 0)
    c.rect(2, 2, 13, 10, paper)
    c.frame(2, 2, 13, 10, edge)
    for y in (4, 6, 8):
        c.line(4, y, 11, y, GREY)
    c.pattern(4, 11, ["ee", "e", ], {'e': edge})
    c.put(5, 11, paper)
    return c


def pic_filter():
    c = Canvas(16, 16, KEY)
    blue, dark = (60, 110, 210), (20, 40, 110)
    funnel = [(1, 2), (14, 2), (9, 8), (9, 14), (6, 12), (6, 8)]
    for y in range(16):
        for x in range(16):
            if inside(funnel, x + 0.5, y + 0.5):
                c.put(x, y, blue)
    for y in range(16):
        for x in range(16):
            if c.get(x, y) == blue and any(
                    not (0 <= x + dx < 16 and 0 <= y + dy < 16) or c.get(x + dx, y + dy) == KEY
                    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                c.put(x, y, dark)
    return c


def pic_arrow_back(mirror):
    """Undo: a curved arrow turning back to the left; Redo is its mirror."""
    c = Canvas(16, 16, KEY)
    blue, dark = (40, 90, 200), (10, 30, 100)
    rows = [
        "................",
        "................",
        "....D...........",
        "...DBD..........",
        "..DBBDDDDDD.....",
        ".DBBBBBBBBBDD...",
        "..DBBDDDDDDBBD..",
        "...DBD.....DBBD.",
        "....D.......DBD.",
        "............DBD.",
        "...........DBBD.",
        "........DDDBBD..",
        "........DBBBD...",
        "........DDDD....",
        "................",
        "................",
    ]
    if mirror:
        rows = [r[::-1] for r in rows]
    c.pattern(0, 0, rows, {'D': dark, 'B': blue})
    return c


def pic_copy():
    c = Canvas(16, 16, KEY)
    c.rect(1, 1, 9, 11, WHITE)
    c.frame(1, 1, 9, 11, BLACK)
    for y in (4, 6, 8):
        c.line(3, y, 7, y, GREY)
    c.rect(6, 4, 14, 14, WHITE)
    c.frame(6, 4, 14, 14, BLACK)
    for y in (7, 9, 11):
        c.line(8, y, 12, y, GREY)
    return c


def pic_paste():
    c = Canvas(16, 16, KEY)
    board, edge = (190, 140, 70), (100, 60, 20)
    c.rect(1, 2, 11, 14, board)
    c.frame(1, 2, 11, 14, edge)
    c.rect(4, 1, 8, 3, GREY)
    c.frame(4, 1, 8, 3, BLACK)
    c.rect(6, 6, 14, 15, WHITE)
    c.frame(6, 6, 14, 15, BLACK)
    for y in (9, 11, 13):
        c.line(8, y, 12, y, GREY)
    return c


# ---- the launcher -----------------------------------------------------------------------

def pic_group_arrow():
    """The arrow of a group row: a small black triangle pointing right."""
    c = Canvas(16, 16, KEY)
    for i in range(4):
        c.rect(6 + i, 4 + i, 6 + i, 11 - i, BLACK)
    return c


# Letters of 5 x 7 cells for the banner's name, drawn here for it.
LETTERS = {
    'R': ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    'u': [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    'V': ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    'e': [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    'l': [".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    'o': [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
}


def pic_banner():
    """The strip at the bottom left of the main launcher: a blue band, lighter toward the
    top (its top colour fills the strip above it), with the program's name reading
    upward."""
    w, h = 24, 168
    c = Canvas(w, h, (0, 0, 0))
    top, bottom = (84, 126, 196), (18, 42, 102)
    for y in range(h):
        t = y / (h - 1)
        col = tuple(round(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        c.rect(0, y, w - 1, y, col)
    # The name, letters 2 cells a dot, turned a quarter to read from the bottom up.
    name = "RuVelo"
    scale = 2
    y = h - 10
    for ch in name:
        glyph = LETTERS[ch]
        for gy, row in enumerate(glyph):
            for gx, cell in enumerate(row):
                if cell != '#':
                    continue
                # Turned: the glyph's x runs up the strip, its y runs right.
                px = 5 + gy * scale
                py = y - gx * scale
                c.rect(px, py - scale + 1, px + scale - 1, py, WHITE)
        y -= 6 * scale
    # A small router mark under the name: a box with three lights.
    c.rect(5, h - 7, 18, h - 3, (230, 230, 235))
    for i, col in enumerate([(60, 200, 80), (60, 200, 80), (240, 180, 40)]):
        c.put(8 + 3 * i, h - 5, col)
    return c


# ---- the program icon -------------------------------------------------------------------

def icon_image(size):
    """A blue rounded square holding a white R over a small router with its lights."""
    n = 4  # samples per pixel along each axis
    s = size / 48.0
    body = (32, 86, 176)
    edge = (14, 40, 100)
    r_poly = [(15, 8), (30, 8), (36, 12), (36, 21), (31, 25), (37, 36), (30, 36), (25, 26),
              (22, 26), (22, 36), (15, 36)]
    r_hole = [(22, 14), (28, 14), (30, 16), (30, 18), (28, 20), (22, 20)]

    def colour_at(x, y):
        # Coordinates in the 48-unit design.
        rad = 9
        cx = min(max(x, 3 + rad), 45 - rad)
        cy = min(max(y, 3 + rad), 45 - rad)
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if d2 > rad * rad:
            return None
        if d2 > (rad - 1.6) ** 2 or x < 4.6 or x > 43.4 or y < 4.6 or y > 43.4:
            return edge
        if inside(r_poly, x, y) and not inside(r_hole, x, y):
            return WHITE
        if 38.5 <= y <= 41.5:
            for lx in (14, 20, 26):
                if (x - lx) ** 2 + (y - 40) ** 2 <= 2.2:
                    return (90, 230, 110)
        return body

    img = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    col = colour_at((px + (sx + 0.5) / n) / s, (py + (sy + 0.5) / n) / s)
                    if col:
                        hits += 1
                        for i in range(3):
                            acc[i] += col[i]
            if hits == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(a / hits) for a in acc) + (round(255 * hits / (n * n)),))
        img.append(row)
    return img


CREDITS = """RuVelo (64bit)

The management client of Halvenix routers.

Made by the RuVelo developers; compression by the zlib library.

The program's pictures were drawn for it.
"""


def main():
    toolbar = {
        410: pic_add(), 411: pic_remove(), 412: pic_enable(), 413: pic_disable(), 414: pic_comment(),
        415: pic_filter(), 416: pic_arrow_back(False), 417: pic_arrow_back(True), 418: pic_copy(),
        419: pic_paste(),
    }
    # The greyed forms of the buttons that can be disabled.
    greys = {430: 410, 431: 411, 432: 412, 433: 413, 434: 414, 436: 418}
    for rid, canvas in toolbar.items():
        write_bmp8('bitmap%d.bmp' % rid, canvas)
    for rid, source in greys.items():
        write_bmp8('bitmap%d.bmp' % rid, greyed(toolbar[source]))
    write_bmp8('bitmap400.bmp', pic_group_arrow())
    write_bmp24('bitmap404.bmp', pic_banner())
    write_ico('ruvelo.ico', [(size, icon_image(size)) for size in (16, 32, 48)])
    with open(os.path.join(HERE, 'credits.txt'), 'wb') as f:
        f.write(CREDITS.replace('\n', '\r\n').encode('ascii'))


if __name__ == '__main__':
    main()
