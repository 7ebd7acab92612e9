#!/usr/bin/python3
"""Writes the PNG decoder's fixtures into tests/gdi/png/ and the expected results.

The images come from three writers: libpng itself (through ctypes, so each row filter
and the image-data chunk size can be forced), ImageMagick's convert and Pillow; plus
hand-built files for the malformed cases. Pillow decodes every image the decoder must
accept, and its pixels are stored beside it as NAME.rgba, so the tests need no Python.

manifest.txt has one line per file:
    NAME ok WIDTH HEIGHT              decodes to NAME.rgba (or to the file named by SAME)
    NAME ok WIDTH HEIGHT SAME=OTHER   decodes to OTHER.rgba
    NAME fail LOG-TEXT                refused; LOG-TEXT is a line the log must contain
Run: /usr/bin/python3 tests/gdi/make_png_fixtures.py   (needs convert and python3-pil)
"""
import ctypes
import ctypes.util
import os
import struct
import subprocess
import sys
import tempfile
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "png")
SIG = b"\x89PNG\r\n\x1a\n"
manifest = []


def pixels(w, h, seed=1):
    """RGBA test pattern: gradients, noise and every kind of alpha (0, 255, partial)."""
    out = bytearray()
    s = seed
    for y in range(h):
        for x in range(w):
            s = (s * 1103515245 + 12345) & 0x7FFFFFFF
            r = (x * 7 + y * 13) & 255
            g = (x * y * 3) & 255
            b = (s >> 16) & 255
            a = (0, 255, (x * 255) // max(1, w - 1), (s >> 8) & 255)[(x + y) % 4]
            out += bytes((r, g, b, a))
    return bytes(out)


def chunk(kind, data, crc=None):
    if crc is None:
        crc = zlib.crc32(kind + data)
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc & 0xFFFFFFFF)


def ihdr(w, h, depth=8, ctype=6, comp=0, filt=0, inter=0):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, ctype, comp, filt, inter))


def filtered(raw, w, h, ftype):
    """Applies one filter type to every row (bytes per pixel 4)."""
    stride = w * 4
    out = bytearray()
    prev = bytes(stride)
    for y in range(h):
        row = raw[y * stride:(y + 1) * stride]
        f = ftype if isinstance(ftype, int) else ftype[y % len(ftype)]
        out.append(f)
        for i in range(stride):
            a = row[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if f == 0:
                p = 0
            elif f == 1:
                p = a
            elif f == 2:
                p = b
            elif f == 3:
                p = (a + b) // 2
            else:
                pp = a + b - c
                pa, pb, pc = abs(pp - a), abs(pp - b), abs(pp - c)
                p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            out.append((row[i] - p) & 255)
        prev = row
    return bytes(out)


def put(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def expect_ok(name, same=None):
    path = os.path.join(OUT, name)
    im = Image.open(path)
    im.load()
    assert im.mode == "RGBA", (name, im.mode)
    if same is None:
        put(name[:-4] + ".rgba", im.tobytes())
        manifest.append(f"{name} ok {im.width} {im.height}")
    else:
        with open(os.path.join(OUT, same), "rb") as f:
            assert f.read() == im.tobytes(), name
        manifest.append(f"{name} ok {im.width} {im.height} SAME={same}")


def expect_fail(name, text):
    manifest.append(f"{name} fail {text}")


def filter_bytes(path):
    """The row filter types actually used in a non-interlaced 8-bit RGBA file."""
    data = open(path, "rb").read()
    pos, idat, w, h = 8, b"", 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    return sorted({raw[y * (1 + 4 * w)] for y in range(h)})


# --- libpng through ctypes -------------------------------------------------------------

png = ctypes.CDLL(ctypes.util.find_library("png16") or "libpng16.so.16")
libc = ctypes.CDLL(ctypes.util.find_library("c"))
libc.fopen.restype = ctypes.c_void_p
libc.fopen.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.fclose.argtypes = [ctypes.c_void_p]
png.png_get_libpng_ver.restype = ctypes.c_char_p
png.png_create_write_struct.restype = ctypes.c_void_p
png.png_create_write_struct.argtypes = [ctypes.c_char_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
png.png_create_info_struct.restype = ctypes.c_void_p
png.png_create_info_struct.argtypes = [ctypes.c_void_p]
for fn in ("png_init_io", "png_write_info", "png_write_end", "png_set_compression_buffer_size",
           "png_set_filter", "png_set_IHDR", "png_write_image", "png_destroy_write_struct",
           "png_set_compression_level"):
    getattr(png, fn).restype = None
png.png_init_io.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
png.png_set_IHDR.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint32] + [ctypes.c_int] * 5
png.png_set_filter.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
png.png_set_compression_buffer_size.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
png.png_set_compression_level.argtypes = [ctypes.c_void_p, ctypes.c_int]
png.png_write_info.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
png.png_write_image.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
png.png_write_end.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
png.png_destroy_write_struct.argtypes = [ctypes.c_void_p, ctypes.c_void_p]


def libpng_write(name, raw, w, h, filters, interlace=0, buffer_size=8192, level=6):
    path = os.path.join(OUT, name).encode()
    p = ctypes.c_void_p(png.png_create_write_struct(png.png_get_libpng_ver(None), None, None, None))
    info = ctypes.c_void_p(png.png_create_info_struct(p))
    fp = libc.fopen(path, b"wb")
    png.png_init_io(p, fp)
    png.png_set_IHDR(p, info, w, h, 8, 6, interlace, 0, 0)
    png.png_set_filter(p, 0, filters)
    png.png_set_compression_buffer_size(p, buffer_size)
    png.png_set_compression_level(p, level)
    png.png_write_info(p, info)
    rows = (ctypes.c_char_p * h)(*[raw[y * w * 4:(y + 1) * w * 4] for y in range(h)])
    png.png_write_image(p, rows)
    png.png_write_end(p, None)
    png.png_destroy_write_struct(ctypes.byref(p), ctypes.byref(info))
    libc.fclose(fp)


def convert(name, raw, w, h, *args):
    """convert's arguments end with the output, a format prefix and the path of NAME."""
    with tempfile.NamedTemporaryFile(suffix=".rgba") as t:
        t.write(raw)
        t.flush()
        subprocess.run(["convert", "-size", f"{w}x{h}", "-depth", "8", f"rgba:{t.name}", *args],
                       check=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    for f in os.listdir(OUT):
        os.remove(os.path.join(OUT, f))

    w, h = 37, 23
    raw = pixels(w, h)
    put("pattern.rgba", raw)

    # libpng, one forced filter each, and everything at once with small IDAT chunks.
    names = ["none", "sub", "up", "average", "paeth"]
    for i, n in enumerate(names):
        libpng_write(f"libpng_{n}.png", raw, w, h, 0x08 << i)
        used = filter_bytes(os.path.join(OUT, f"libpng_{n}.png"))
        # libpng may use None for the first row of Up/Average/Paeth.
        assert set(used) - {0} <= {i}, (n, used)
        expect_ok(f"libpng_{n}.png", same="pattern.rgba")
    libpng_write("libpng_all_small_idat.png", raw, w, h, 0xF8, buffer_size=64)
    expect_ok("libpng_all_small_idat.png", same="pattern.rgba")
    libpng_write("libpng_stored.png", raw, w, h, 0x08, level=0)
    expect_ok("libpng_stored.png", same="pattern.rgba")
    libpng_write("libpng_interlaced.png", raw, w, h, 0xF8, interlace=1)
    expect_fail("libpng_interlaced.png",
                "depth=8, color-type=6, compression=0, filter=0, interlace=1")

    # ImageMagick (which writes through libpng): each filter, adaptive, and the formats
    # the decoder refuses.
    # (convert picks the filters itself: -quality 9N asks for a strategy; record what it used.)
    for q in range(90, 100, 3):
        out = os.path.join(OUT, f"magick_q{q}.png")
        convert(out, raw, w, h, "-quality", str(q), f"PNG32:{out}")
        print(f"magick_q{q}.png filters {filter_bytes(out)}")
        expect_ok(f"magick_q{q}.png", same="pattern.rgba")
    # Ancillary chunks (text, gamma, physical size, time) are skipped.
    convert("magick_ancillary.png", raw, w, h, "-set", "comment", "sprite sheet",
            "-density", "72", "-gamma", "1.0", f"PNG32:{os.path.join(OUT, 'magick_ancillary.png')}")
    expect_ok("magick_ancillary.png", same="pattern.rgba")
    opaque = bytes(b if i % 4 != 3 else 255 for i, b in enumerate(raw))
    refused = [
        ("magick_rgb.png", ["PNG24:"], "depth=8, color-type=2, compression=0, filter=0, interlace=0"),
        ("magick_palette.png", ["-colors", "16", "PNG8:"], "depth=8, color-type=3"),
        ("magick_grey.png", ["-colorspace", "gray", "-define", "png:color-type=0", "PNG:"], "color-type=0"),
        ("magick_rgba16.png", ["-depth", "16", "PNG64:"], "depth=16, color-type=6"),
        ("magick_rgba_interlaced.png", ["-interlace", "PNG", "PNG32:"],
         "depth=8, color-type=6, compression=0, filter=0, interlace=1"),
    ]
    for name, args, text in refused:
        src = opaque if name in ("magick_rgb.png", "magick_grey.png") else raw
        convert(name, src, w, h, *args[:-1], args[-1] + os.path.join(OUT, name))
        expect_fail(name, text)
    # A grey image with alpha.
    convert("magick_grey_alpha.png", raw, w, h, "-colorspace", "gray", "-define",
            "png:color-type=4", f"PNG:{os.path.join(OUT, 'magick_grey_alpha.png')}")
    expect_fail("magick_grey_alpha.png", "color-type=4")

    # Pillow's own writer.
    Image.frombytes("RGBA", (w, h), raw).save(os.path.join(OUT, "pillow.png"))
    expect_ok("pillow.png", same="pattern.rgba")

    # Hand-built files: filters per row, chunking, and every malformed case.
    z = zlib.compress(filtered(raw, w, h, [0, 1, 2, 3, 4]))
    good = SIG + ihdr(w, h) + chunk(b"IDAT", z) + chunk(b"IEND", b"")
    put("raw_mixed_filters.png", good)
    expect_ok("raw_mixed_filters.png", same="pattern.rgba")
    put("raw_one_byte_idat.png", SIG + ihdr(w, h) + b"".join(chunk(b"IDAT", z[i:i + 1]) for i in range(len(z)))
        + chunk(b"IEND", b""))
    expect_ok("raw_one_byte_idat.png", same="pattern.rgba")
    put("raw_bad_crc.png", SIG + ihdr(w, h)[:-4] + b"\0\0\0\0" + chunk(b"IDAT", z, crc=1) + chunk(b"IEND", b"", crc=2))
    manifest.append(f"raw_bad_crc.png ok {w} {h} SAME=pattern.rgba")  # Pillow itself refuses bad CRCs
    put("raw_private_chunks.png", SIG + chunk(b"prVt", b"x" * 100) + ihdr(w, h) + chunk(b"zzZZ", b"")
        + chunk(b"IDAT", z) + chunk(b"tEXt", b"k\0v") + chunk(b"IEND", b""))
    expect_ok("raw_private_chunks.png", same="pattern.rgba")
    # Surplus image data after a complete image is dropped.
    zx = zlib.compress(filtered(raw, w, h, 0) + b"\0" * 500)
    put("raw_surplus_data.png", SIG + ihdr(w, h) + chunk(b"IDAT", zx) + chunk(b"IEND", b""))
    manifest.append(f"raw_surplus_data.png ok {w} {h} SAME=pattern.rgba")

    # 1 x 1 images with each filter: reconstructed against zero neighbours.
    px = bytes((200, 100, 50, 25))
    for f in range(5):
        put(f"raw_1x1_filter{f}.png", SIG + ihdr(1, 1) + chunk(b"IDAT", zlib.compress(bytes([f]) + px))
            + chunk(b"IEND", b""))
        expect_ok(f"raw_1x1_filter{f}.png")

    put("raw_filter5.png", SIG + ihdr(2, 2) + chunk(b"IDAT", zlib.compress(b"\0" + bytes(8) + b"\5" + bytes(8)))
        + chunk(b"IEND", b""))
    expect_fail("raw_filter5.png", "png defilter failed")
    # Cut inside the signature, the header's data, a chunk header, the image data, and
    # after the image data (before IEND).
    n = len(good)
    for cut, text in ((4, ""), (20, "ERROR: could not read inline png header"),
                      (40, "ERROR: could not read chunk header"), (n - 20, ""),
                      (n - 12, "ERROR: could not read chunk header"),
                      (n - 8, "ERROR: could not read chunk header")):
        put(f"raw_truncated_{cut}.png", good[:cut])
        expect_fail(f"raw_truncated_{cut}.png", text)
    put("raw_bad_signature.png", b"\x89PNG\r\n\x1a\x0b" + good[8:])
    expect_fail("raw_bad_signature.png", "")
    put("raw_ihdr_length12.png", SIG + chunk(b"IHDR", struct.pack(">IIBBBB", w, h, 8, 6, 0, 0)) + good[33:])
    expect_fail("raw_ihdr_length12.png", "ERROR: bad png header size")
    put("raw_idat_first.png", SIG + chunk(b"IDAT", z) + ihdr(w, h) + chunk(b"IEND", b""))
    expect_fail("raw_idat_first.png", "")
    put("raw_no_idat.png", SIG + ihdr(w, h) + chunk(b"IEND", b""))
    expect_fail("raw_no_idat.png", "ERROR: png image data too short")
    put("raw_short_data.png", SIG + ihdr(w, h) + chunk(b"IDAT", zlib.compress(filtered(raw, w, h - 1, 0)))
        + chunk(b"IEND", b""))
    expect_fail("raw_short_data.png", "ERROR: png image data too short")
    put("raw_corrupt_deflate.png", SIG + ihdr(w, h) + chunk(b"IDAT", z[:10] + b"\xff" * 20 + z[30:])
        + chunk(b"IEND", b""))
    expect_fail("raw_corrupt_deflate.png", "png gunzip failed")
    put("raw_zero_width.png", SIG + ihdr(0, 5) + chunk(b"IDAT", zlib.compress(b"\0" * 5)) + chunk(b"IEND", b""))
    expect_fail("raw_zero_width.png", "ERROR: png size not supported")
    # Sizes whose 32-bit products wrap: 4 x 0x40000000 is 0 and 1 + 4 x 0x40000001 is 5.
    for name, (ww, hh) in {"raw_wrap_width": (0x40000000, 1), "raw_wrap_row": (0x40000001, 2),
                           "raw_huge": (0xFFFFFFFF, 0xFFFFFFFF), "raw_too_many_pixels": (16384, 16384),
                           "raw_too_wide": (16385, 1)}.items():
        put(name + ".png", SIG + ihdr(ww, hh) + chunk(b"IDAT", zlib.compress(b"\0" * 64)) + chunk(b"IEND", b""))
        expect_fail(name + ".png", "ERROR: png size not supported")
    # Chunk lengths that would have decided an allocation of up to 4 GiB.
    for name, n in {"raw_idat_4gib": 0xFFFFFFF0, "raw_idat_2gib": 0x80000000}.items():
        put(name + ".png", SIG + ihdr(w, h) + struct.pack(">I", n) + b"IDAT" + z)
        expect_fail(name + ".png", "ERROR: bad png chunk length")
    # A legal but huge length on a short file: read in pieces, fails at the end of file.
    put("raw_idat_long_short_file.png", SIG + ihdr(w, h) + struct.pack(">I", 0x7FFFFFFF) + b"IDAT" + z)
    expect_fail("raw_idat_long_short_file.png", "")
    put("raw_ancillary_long_short_file.png", SIG + ihdr(w, h) + struct.pack(">I", 0x7FFFFFFF) + b"teXt" + z)
    expect_fail("raw_ancillary_long_short_file.png", "ERROR: could not read chunk header")
    # An image-data chunk whose length field is 10 bytes short: the rest of its data and
    # its CRC are then read as the next chunk header.
    put("raw_idat_length_short.png", SIG + ihdr(w, h) + struct.pack(">I", len(z) - 10) + b"IDAT" + z
        + struct.pack(">I", zlib.crc32(b"IDAT" + z)) + chunk(b"IEND", b""))
    expect_fail("raw_idat_length_short.png", "")
    # A second header after image data replaces the image: its data falls short.
    put("raw_two_headers.png", SIG + ihdr(w, h) + chunk(b"IDAT", z) + ihdr(w, h) + chunk(b"IEND", b""))
    expect_fail("raw_two_headers.png", "ERROR: png image data too short")

    with open(os.path.join(OUT, "manifest.txt"), "w") as f:
        f.write("\n".join(manifest) + "\n")
    print(f"{len(manifest)} fixtures in {OUT}")


# --- bitmap resources for the icons of 4- and 8-bit bitmaps ------------------------------

RES = os.path.join(HERE, "res")
# Palette entries the icon loader maps: key, black, dark grey, grey, light grey, white,
# and one colour of its own.
PALETTE = [(255, 192, 192), (0, 0, 0), (64, 64, 64), (128, 128, 128), (192, 192, 192),
           (255, 255, 255), (96, 48, 200)]


def bmp(path, w, h, bits, rows, palette=PALETTE):
    """Writes a bottom-up BMP: rows[y][x] are palette indexes (or RGB tuples for 24 bits),
    top row first."""
    if bits == 24:
        stride = (w * 3 + 3) & ~3
        data = b"".join(bytes(c for px in rows[y] for c in px[::-1]).ljust(stride, b"\0")
                        for y in reversed(range(h)))
        colors = b""
    else:
        stride = ((w * bits + 7) // 8 + 3) & ~3
        out = []
        for y in reversed(range(h)):
            if bits == 8:
                row = bytes(rows[y])
            else:
                row = bytes((rows[y][x] << 4) | (rows[y][x + 1] if x + 1 < w else 0) for x in range(0, w, 2))
            out.append(row.ljust(stride, b"\0"))
        data = b"".join(out)
        colors = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(data), 2834, 2834,
                       len(palette) if bits != 24 else 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(colors) + len(data), 0, 0,
                       14 + len(info) + len(colors))
    with open(path, "wb") as f:
        f.write(head + info + colors + data)


def pattern(w, h):
    """Index 0 (key) in the top-left 2 x 2 corner, stripes of each palette entry in
    columns, and index 6 along the bottom row."""
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            if x < 2 and y < 2:
                row.append(0)
            elif y == h - 1:
                row.append(6)
            else:
                row.append(1 + (x // 2) % 6)
        rows.append(row)
    return rows


def bitmaps():
    os.makedirs(RES, exist_ok=True)
    bmp(os.path.join(RES, "icon16.bmp"), 16, 16, 8, pattern(16, 16))
    bmp(os.path.join(RES, "icon20.bmp"), 20, 20, 4, pattern(20, 20))
    bmp(os.path.join(RES, "icon32.bmp"), 32, 32, 8, pattern(32, 32))
    # A greyed companion: all palette entry 3 (grey) but the key corner.
    bmp(os.path.join(RES, "grey16.bmp"), 16, 16, 8,
        [[0 if x < 2 and y < 2 else 3 for x in range(16)] for y in range(16)])
    bmp(os.path.join(RES, "truecolor24.bmp"), 24, 24, 24, [[(10, 20, 30)] * 24 for _ in range(24)])
    print(f"bitmaps in {RES}")


if __name__ == "__main__":
    bitmaps()
    sys.exit(main())
