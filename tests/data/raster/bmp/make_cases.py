#!/usr/bin/python3
"""Writes the BMP and JPEG cases of this folder. Run once with Debian's python3-pil:

    /usr/bin/python3 tests/data/raster/bmp/make_cases.py

Pillow writes what it can (1, 8, 24-bit and RGBA BMPs, JPEGs); the layouts it cannot write
(4-bit, 16-bit, 24-bit and 32-bit BI_BITFIELDS with a 40-byte header, 32-bit BI_BITFIELDS with
no masks) are assembled byte by byte. Every file
that should hold a picture is read back with Pillow and compared with the picture it was meant to
hold; every cut file is checked to be refused by Pillow ("image file is truncated"), and every
bomb to be refused as a decompression bomb."""

import io
import os
import struct

from PIL import Image, ImageFile

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 9, 7


def colour(x, y):
    return ((x * 29 + y * 11) & 255, (x * 7 + y * 37) & 255, (x * y * 5 + 60) & 255)


def pal(i):
    return ((i * 37 + 5) & 255, (i * 91) & 255, (i * 53 + 17) & 255)


def rgb_image(w=W, h=H):
    im = Image.new("RGB", (w, h))
    im.putdata([colour(x, y) for y in range(h) for x in range(w)])
    return im


def pillow_bytes(im, fmt="BMP", **kw):
    out = io.BytesIO()
    im.save(out, fmt, **kw)
    return out.getvalue()


def headers(w, h, bpp, compression, colours, extra, pixels):
    """File header, 40-byte information header, `extra` (masks or palette), then the pixels."""
    off = 14 + 40 + len(extra)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bpp, compression, len(pixels), 3780, 3780, colours, 0)
    return b"BM" + struct.pack("<IHHI", off + len(pixels), 0, 0, off) + info + extra + pixels


def rows(w, h, row_bytes):
    """Bottom-up rows, each padded to 4 bytes."""
    out = b""
    for y in reversed(range(h)):
        r = row_bytes(y)
        out += r + b"\0" * (-len(r) % 4)
    return out


def four_bit():
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in (pal(i) for i in range(16)))
    def row(y):
        idx = [(x + 3 * y) % 16 for x in range(W)] + [0]
        return bytes((idx[i] << 4) | idx[i + 1] for i in range(0, W, 2))
    return headers(W, H, 4, 0, 16, palette, rows(W, H, row))


def rgb555():
    def row(y):
        return b"".join(struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
                        for r, g, b in (colour(x, y) for x in range(W)))
    return headers(W, H, 16, 0, 0, b"", rows(W, H, row))


def bitfields32():
    masks = struct.pack("<III", 0xFF0000, 0xFF00, 0xFF)
    def row(y):
        return b"".join(bytes((b, g, r, 0x80)) for r, g, b in (colour(x, y) for x in range(W)))
    return headers(W, H, 32, 3, 0, masks, rows(W, H, row))


def bitfields24():
    """24 bits marked BI_BITFIELDS with the usual masks, which Pillow reads as plain BGR."""
    masks = struct.pack("<III", 0xFF0000, 0xFF00, 0xFF)
    def row(y):
        return b"".join(bytes((b, g, r)) for r, g, b in (colour(x, y) for x in range(W)))
    return headers(W, H, 24, 3, 0, masks, rows(W, H, row))


def bitfields32_no_masks():
    """32 bits marked BI_BITFIELDS whose three masks are all 0, which Pillow reads as BGRA."""
    masks = struct.pack("<III", 0, 0, 0)
    def row(y):
        return b"".join(bytes((b, g, r, 0xFF)) for r, g, b in (colour(x, y) for x in range(W)))
    return headers(W, H, 32, 3, 0, masks, rows(W, H, row))


def rgba():
    im = Image.new("RGBA", (W, H))
    im.putdata([colour(x, y) + ((x * 40 + y * 9) & 255,) for y in range(H) for x in range(W)])
    return pillow_bytes(im)


def one_bit():
    im = Image.new("1", (W + 8, H))
    im.putdata([255 if (x * 3 + y) % 5 < 2 else 0 for y in range(H) for x in range(W + 8)])
    return pillow_bytes(im)


def eight_bit():
    im = Image.new("P", (W, H))
    im.putpalette(b"".join(bytes(pal(i)) for i in range(256)))
    im.putdata([(x * 13 + y * 7) % 256 for y in range(H) for x in range(W)])
    return pillow_bytes(im)


def with_gap(b, filler=40):
    """The same file with `filler` bytes between the colour table and the pixels, and the pixel
    data offset moved past them."""
    off = struct.unpack("<I", b[10:14])[0]
    out = b[:off] + bytes((0xA5 ^ i) & 255 for i in range(filler)) + b[off:]
    out = out[:2] + struct.pack("<I", len(out)) + out[6:10] + struct.pack("<I", off + filler) + out[14:]
    return out


def cut(b, whole_rows, more):
    """The file cut after `whole_rows` stored rows and `more` bytes of the next."""
    off = struct.unpack("<I", b[10:14])[0]
    w = struct.unpack("<i", b[18:22])[0]
    bpp = struct.unpack("<H", b[28:30])[0]
    stride = (w * bpp + 31) // 32 * 4
    return b[:off + whole_rows * stride + more]


def rle8_bomb():
    """16384 x 16384 pixels of run-length data that ends the picture at once: 1,080 bytes."""
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in (pal(i) for i in range(256)))
    return headers(16384, 16384, 8, 1, 256, palette, b"\x00\x01")


def rle8_holes():
    """8192 x 8192 pixels of run-length data that passes over every row with deltas (33 jumps of
    255 rows): 1,212 bytes whose codes do reach every pixel, all left at index 0. A seed of the
    raster row reader's fuzz target, which must draw it within its time limit."""
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in (pal(i) for i in range(256)))
    return headers(8192, 8192, 8, 1, 256, palette, b"\x00\x02\x00\xff" * 33 + b"\x00\x01")


def jpeg_bomb(progressive):
    """A 16 x 16 JPEG whose frame header claims 16384 x 16384 pixels."""
    b = bytearray(pillow_bytes(rgb_image(16, 16), "JPEG", quality=50, progressive=progressive))
    sof = b.index(b"\xff\xc2" if progressive else b"\xff\xc0")
    b[sof + 5:sof + 9] = struct.pack(">HH", 16384, 16384)
    return bytes(b)


def pillow_rgb(data):
    im = Image.open(io.BytesIO(data))
    return list(im.convert("RGB").getdata()), im.size


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    made = {
        "depth1.bmp": one_bit(),
        "depth4.bmp": four_bit(),
        "depth8.bmp": eight_bit(),
        "rgb555_16.bmp": rgb555(),
        "pillow_24.bmp": pillow_bytes(rgb_image()),
        "rgba_32.bmp": rgba(),
        "bitfields_32.bmp": bitfields32(),
        "bitfields_24.bmp": bitfields24(),
        "bitfields_32_no_masks.bmp": bitfields32_no_masks(),
    }
    for name, data in list(made.items()):
        gapped = with_gap(data)
        assert pillow_rgb(gapped) == pillow_rgb(data), name
        made["gap_" + name] = gapped
    # What each assembled file holds, confirmed by Pillow.
    want = [colour(x, y) for y in range(H) for x in range(W)]
    assert pillow_rgb(made["bitfields_32.bmp"])[0] == want
    assert pillow_rgb(made["bitfields_24.bmp"])[0] == want
    assert pillow_rgb(made["bitfields_32_no_masks.bmp"])[0] == want
    assert pillow_rgb(made["rgba_32.bmp"])[0] == want
    assert pillow_rgb(made["pillow_24.bmp"])[0] == want
    q = [tuple(c >> 3 for c in p) for p in pillow_rgb(made["rgb555_16.bmp"])[0]]
    assert q == [tuple(c >> 3 for c in p) for p in want]
    assert pillow_rgb(made["depth4.bmp"])[0] == [pal((x + 3 * y) % 16) for y in range(H) for x in range(W)]
    for name, data in made.items():
        write(name, data)

    # Cut short: three whole rows (the bottom ones) and a part of the fourth; and one that holds
    # 6 bytes of its pixels, no whole row.
    cuts = {
        "cut_24.bmp": cut(made["pillow_24.bmp"], 3, 10),
        "cut_16.bmp": cut(made["rgb555_16.bmp"], 3, 5),
        "cut_24_six_bytes.bmp": cut(made["pillow_24.bmp"], 0, 6),
    }
    for name, data in cuts.items():
        try:
            Image.open(io.BytesIO(data)).load()
            raise AssertionError(name + " was read whole")
        except OSError as e:
            assert "truncated" in str(e), (name, e)
        write(name, data)

    # A baseline JPEG, whole and cut after 60 % of its bytes.
    whole = pillow_bytes(rgb_image(64, 48), "JPEG", quality=90)
    write("whole_baseline.jpg", whole)
    cut_jpeg = whole[:len(whole) * 6 // 10]
    try:
        Image.open(io.BytesIO(cut_jpeg)).load()
        raise AssertionError("cut_baseline.jpg was read whole")
    except OSError as e:
        assert "truncated" in str(e), e
    write("cut_baseline.jpg", cut_jpeg)

    bombs = {
        "bomb_rle8.bmp": rle8_bomb(),
        "bomb_progressive.jpg": jpeg_bomb(True),
        "bomb_baseline.jpg": jpeg_bomb(False),
    }
    for name, data in bombs.items():
        try:
            Image.open(io.BytesIO(data)).load()
            raise AssertionError(name + " was read")
        except Image.DecompressionBombError:
            pass
        write(name, data)
        print(name, len(data), "bytes")
    write("holes_rle8.bmp", rle8_holes())


if __name__ == "__main__":
    main()
