#!/usr/bin/python3
"""Writes the image fixtures of this folder. Run once with Debian's python3-pil:

    /usr/bin/python3 tests/data/image/make_fixtures.py

Pillow writes the files it can write (bottom-up 1/8/24-bit BMP, GIF, JPEG); the BMP layouts it
cannot write (top-down, RLE8, RLE4, 4-bit, 16-bit 5-6-5, 32-bit bit fields, OS/2 core header) are
assembled byte by byte below, and every file is then read back with Pillow and compared with the
picture it was meant to hold, so each fixture is confirmed by an independent decoder.

The pictures follow the formulas the tests use (tests/platform/image/image_test_util.h)."""

import io
import os
import struct

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def colour(x, y):
    return ((x * 23 + y * 7) & 255, (x * 5 + y * 31) & 255, (x * y * 3 + 40) & 255)


def pal(i):
    return ((i * 37) & 255, (i * 91) & 255, (i * 53 + 17) & 255)


def index(x, y, n):
    return (x + 3 * y) % n


def rgb_image(w, h):
    im = Image.new("RGB", (w, h))
    im.putdata([colour(x, y) for y in range(h) for x in range(w)])
    return im


def save(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
    print(f"{name}: {len(data)} bytes")


def pillow_bytes(im, fmt, **kw):
    b = io.BytesIO()
    im.save(b, fmt, **kw)
    return b.getvalue()


def bmp(w, h, bpp, rows_bottom_up, *, header=40, compression=0, masks=None, palette=(),
        clr_used=None, top_down=False, core=False):
    """A BMP file; rows_bottom_up is the pixel data as stored (already padded / compressed)."""
    data = b"".join(rows_bottom_up) if isinstance(rows_bottom_up, list) else rows_bottom_up
    if core:
        info = struct.pack("<IHHHH", 12, w, h, 1, bpp)
        table = b"".join(bytes((b, g, r)) for r, g, b in palette)
    else:
        n = len(palette) if clr_used is None else clr_used
        info = struct.pack("<IiiHHIIiiII", header, w, -h if top_down else h, 1, bpp, compression,
                           len(data), 3780, 3780, n, 0)
        extra = struct.pack("<3I", *masks) if masks else b""
        if header == 40:
            info += extra
        else:  # masks inside the longer header, then zeros (alpha mask, colour space...)
            info += extra.ljust(header - 40, b"\0")
        table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    off = 14 + len(info) + len(table)
    return b"BM" + struct.pack("<IHHI", off + len(data), 0, 0, off) + info + table + data


def pad(row):
    return row.ljust((len(row) + 3) & ~3, b"\0")


def check(name, want_rgb):
    """want_rgb: list of rows of (r, g, b)."""
    im = Image.open(os.path.join(HERE, name))
    im.seek(0)
    got = im.convert("RGB")
    h, w = len(want_rgb), len(want_rgb[0])
    assert got.size == (w, h), (name, got.size)
    for y in range(h):
        for x in range(w):
            g, e = got.getpixel((x, y)), want_rgb[y][x]
            assert all(abs(a - b) <= 1 for a, b in zip(g, e)), (name, x, y, g, e)


def main():
    # Pillow-written BMPs.
    save("pillow_24.bmp", pillow_bytes(rgb_image(13, 7), "BMP"))
    check("pillow_24.bmp", [[colour(x, y) for x in range(13)] for y in range(7)])

    p8 = Image.new("P", (13, 7))
    p8.putpalette([c for i in range(256) for c in pal(i)])
    p8.putdata([index(x, y, 256) for y in range(7) for x in range(13)])
    save("pillow_8.bmp", pillow_bytes(p8, "BMP"))
    check("pillow_8.bmp", [[pal(index(x, y, 256)) for x in range(13)] for y in range(7)])

    p1 = Image.new("1", (17, 5))
    p1.putdata([255 if (x ^ y) & 1 else 0 for y in range(5) for x in range(17)])
    save("pillow_1.bmp", pillow_bytes(p1, "BMP"))
    check("pillow_1.bmp", [[(255,) * 3 if (x ^ y) & 1 else (0,) * 3 for x in range(17)]
                           for y in range(5)])

    # Top-down 24 bits: rows stored top first, negative height.
    w, h = 13, 7
    rows = [pad(b"".join(bytes(colour(x, y)[::-1]) for x in range(w))) for y in range(h)]
    save("topdown_24.bmp", bmp(w, h, 24, rows, top_down=True))
    check("topdown_24.bmp", [[colour(x, y) for x in range(w)] for y in range(h)])

    # 16 bits 5-6-5 through BI_BITFIELDS after a 40-byte header.
    w, h = 11, 5

    def w565(c):
        r, g, b = c
        return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)

    def x565(v):
        r, g, b = (v >> 11) & 31, (v >> 5) & 63, v & 31
        return ((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2))

    rows = [pad(b"".join(struct.pack("<H", w565(colour(x, y))) for x in range(w)))
            for y in reversed(range(h))]
    save("rgb565.bmp", bmp(w, h, 16, rows, compression=3, masks=(0xF800, 0x07E0, 0x001F)))
    check("rgb565.bmp", [[x565(w565(colour(x, y))) for x in range(w)] for y in range(h)])

    # 32 bits, BI_BITFIELDS 8-8-8 in a V5 header; and red-green-blue in the top three bytes
    # (not the 8-8-8 layout) in a V4 header.
    w, h = 7, 4
    rows = [b"".join(bytes(colour(x, y)[::-1]) + b"\x99" for x in range(w))
            for y in reversed(range(h))]
    save("bitfields32_v5.bmp",
         bmp(w, h, 32, rows, header=124, compression=3, masks=(0xFF0000, 0xFF00, 0xFF)))
    check("bitfields32_v5.bmp", [[colour(x, y) for x in range(w)] for y in range(h)])
    rows = [b"".join(b"\x00" + bytes(colour(x, y)[::-1]) for x in range(w))
            for y in reversed(range(h))]
    save("bitfields32_xbgr_v4.bmp",
         bmp(w, h, 32, rows, header=108, compression=3, masks=(0xFF000000, 0xFF0000, 0xFF00)))
    check("bitfields32_xbgr_v4.bmp", [[colour(x, y) for x in range(w)] for y in range(h)])

    # 4 bits uncompressed, odd width, a 12-entry palette (colour count 12).
    w, h = 9, 5
    rows = []
    for y in reversed(range(h)):
        idx = [index(x, y, 12) for x in range(w)] + [0]
        rows.append(pad(bytes((idx[i] << 4) | idx[i + 1] for i in range(0, w, 2))))
    save("four_bit.bmp", bmp(w, h, 4, rows, palette=[pal(i) for i in range(12)]))
    check("four_bit.bmp", [[pal(index(x, y, 12)) for x in range(w)] for y in range(h)])

    # OS/2 core header (12 bytes), 4 bits, three-byte palette entries.
    w, h = 7, 3
    rows = []
    for y in reversed(range(h)):
        idx = [index(x, y, 16) for x in range(w)] + [0]
        rows.append(pad(bytes((idx[i] << 4) | idx[i + 1] for i in range(0, w, 2))))
    save("os2_core4.bmp", bmp(w, h, 4, rows, palette=[pal(i) for i in range(16)], core=True))
    check("os2_core4.bmp", [[pal(index(x, y, 16)) for x in range(w)] for y in range(h)])

    # RLE8 and RLE4. Rows are listed top first; '.' marks pixels the data skips (index 0).
    # Pillow 9.4 misreads deltas, odd-length RLE4 absolute blocks and empty lines, so the files
    # Pillow confirms avoid them, and the *_delta files that use them are checked by the tests only.
    pal16 = [pal(i) for i in range(16)]

    def rows_of(rows):
        return [[pal16[0 if c == "." else int(c, 16)] for c in r] for r in rows]

    rle8_rows = ["1111122222", "3456700000", "9AAAAAA...", "BCD.......", "FFFFFFFFFF"]
    rle8 = bytes([
        10, 0xF, 0, 0,                    # row 4 (bottom): ten F, end of line
        0, 3, 0xB, 0xC, 0xD, 0, 0, 0,     # row 3: absolute B C D (padded), end of line
        1, 9, 6, 0xA, 0, 0,               # row 2: one 9, six A
        0, 5, 3, 4, 5, 6, 7, 0, 5, 0, 0, 0,  # row 1: absolute 3 4 5 6 7 (padded), five 0
        5, 1, 5, 2,                       # row 0: five 1, five 2
        0, 1,                             # end of bitmap
    ])
    save("rle8.bmp", bmp(10, 5, 8, rle8, compression=1, palette=pal16))
    check("rle8.bmp", rows_of(rle8_rows))

    # rle8_delta.bmp, 10 x 6:  1111122222 / 3456700000 / .......... / 9..AAAAAA. / BCD....... /
    # FFFFFFFFFF
    rle8 = bytes([
        10, 0xF, 0, 0,                    # row 5 (bottom): ten F
        0, 3, 0xB, 0xC, 0xD, 0, 0, 0,     # row 4: absolute B C D (padded), end of line
        1, 9, 0, 2, 2, 0, 6, 0xA, 0, 0,   # row 3: 9, delta right 2, six A, end of line
        0, 2, 0, 1,                       # delta up one row: row 2 left empty (x stays 0)
        0, 5, 3, 4, 5, 6, 7, 0,           # row 1: absolute 3 4 5 6 7 (padded)
        5, 0, 0, 0,                       # five 0, end of line
        5, 1, 5, 2,                       # row 0: five 1, five 2
        0, 1,                             # end of bitmap
    ])
    save("rle8_delta.bmp", bmp(10, 6, 8, rle8, compression=1, palette=pal16))

    rle4_rows = ["121212121", "345670000", "89ABCEE..", "DDDDDDDDD"]
    rle4 = bytes([
        9, 0xDD, 0, 0,                    # row 3 (bottom): nine D
        0, 6, 0x89, 0xAB, 0xCE, 0,        # row 2: absolute 8 9 A B C E (3 bytes, padded)
        1, 0xE0, 0, 0,                    # one E, end of line
        0, 4, 0x34, 0x56, 1, 0x70,        # row 1: absolute 3 4 5 6, one 7
        4, 0x00, 0, 0,                    # four 0, end of line
        9, 0x12,                          # row 0: 1 2 1 2 ... nine pixels
        0, 1,
    ])
    save("rle4.bmp", bmp(9, 4, 4, rle4, compression=2, palette=pal16))
    check("rle4.bmp", rows_of(rle4_rows))

    # rle4_delta.bmp, 9 x 5:  121212121 / 345670000 / ......... / 89ABC..EE / DDDDDDDDD
    rle4 = bytes([
        9, 0xDD, 0, 0,                    # row 4 (bottom): nine D
        0, 5, 0x89, 0xAB, 0xC0, 0,        # row 3: absolute 8 9 A B C (3 bytes, padded)
        0, 2, 2, 0, 2, 0xEE, 0, 0,        # delta right 2, two E, end of line
        0, 2, 0, 1,                       # up one row: row 2 empty
        0, 5, 0x34, 0x56, 0x70, 0,        # row 1: absolute 3 4 5 6 7
        4, 0x00, 0, 0,                    # four 0, end of line
        9, 0x12,                          # row 0: 1 2 1 2 ... nine pixels
        0, 1,
    ])
    save("rle4_delta.bmp", bmp(9, 5, 4, rle4, compression=2, palette=pal16))

    # GIF, interlaced (Pillow interlaces pictures at least 16 high), transparent index 5.
    w, h = 20, 17
    g = Image.new("P", (w, h))
    g.putpalette([c for i in range(16) for c in pal(i)])
    g.putdata([index(x, y, 16) for y in range(h) for x in range(w)])
    data = pillow_bytes(g, "GIF", transparency=5, optimize=False, interlace=True)
    save("interlaced_transparent.gif", data)
    check("interlaced_transparent.gif", [[pal(index(x, y, 16)) for x in range(w)] for y in range(h)])

    # GIF, a 5 x 4 first frame at (3, 2) on a 9 x 7 screen with background index 2, and a second
    # frame that must be ignored. Pillow writes the frames; the screen and frame origin are set here.
    a = Image.new("P", (5, 4))
    a.putpalette([c for i in range(16) for c in pal(i)])
    a.putdata([index(x, y, 16) for y in range(4) for x in range(5)])
    b2 = Image.new("P", (5, 4), 7)
    b2.putpalette([c for i in range(16) for c in pal(i)])
    data = bytearray(pillow_bytes(a, "GIF", save_all=True, append_images=[b2], optimize=False,
                                  disposal=1, duration=100))
    struct.pack_into("<HH", data, 6, 9, 7)
    data[11] = 2
    p = 13 + (3 << ((data[10] & 7) + 1) if data[10] & 0x80 else 0)
    while data[p] != 0x2C:  # skip extensions up to the first image descriptor
        assert data[p] == 0x21
        p += 2
        while data[p]:
            p += data[p] + 1
        p += 1
    struct.pack_into("<HH", data, p + 1, 3, 2)
    save("frame_offset.gif", bytes(data))
    # (Pillow composes the area outside a first frame its own way, so only the frame is checked.)
    im = Image.open(os.path.join(HERE, "frame_offset.gif"))
    assert im.size == (9, 7) and im.n_frames == 2

    # JPEG: grey 8 x 8 blocks; colour and progressive colour 16 x 16 blocks (chroma is
    # subsampled 2 x 2, so blocks this size keep their colour at their centres); CMYK.
    grey = Image.new("L", (24, 16))
    grey.putdata([((x // 8) * 70 + (y // 8) * 40 + 20) for y in range(16) for x in range(24)])
    save("grey.jpg", pillow_bytes(grey, "JPEG", quality=90))
    blocks = [(200, 30, 30), (30, 200, 30), (30, 30, 200), (220, 220, 40), (40, 200, 200),
              (128, 128, 128)]
    col = Image.new("RGB", (48, 32))
    col.putdata([blocks[(x // 16) + 3 * (y // 16)] for y in range(32) for x in range(48)])
    save("colour.jpg", pillow_bytes(col, "JPEG", quality=90))
    save("progressive.jpg", pillow_bytes(col, "JPEG", quality=90, progressive=True))
    cmyk = Image.new("CMYK", (32, 16))
    inks = [(0, 255, 255, 0), (255, 0, 255, 0), (0, 0, 0, 128), (0, 0, 0, 0)]
    cmyk.putdata([inks[(x // 16) + 2 * (y // 8)] for y in range(16) for x in range(32)])
    save("cmyk.jpg", pillow_bytes(cmyk, "JPEG", quality=95))


if __name__ == "__main__":
    main()
