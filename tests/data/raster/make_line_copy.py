#!/usr/bin/python3
"""Copies a blocked USGS DEM (1024-byte blocks) into the line layout: the A record's fields up to
the number of columns (864 bytes), then each profile's header (144 bytes) and its elevations (6
bytes each), with an LF after the A record, after each profile header, and after each run of
elevations that filled one block (146 in a profile's first block, 170 in each later one). No
field is cut by a line break. The copy's size must not be a multiple of 1024, or it would be read
as blocked: one more LF is added then.

    make_line_copy.py blocked.dem lines.dem"""
import sys

src = open(sys.argv[1], "rb").read()
assert len(src) % 1024 == 0
blocks = [src[i:i + 1024] for i in range(0, len(src), 1024)]
out = bytearray(blocks[0][:864] + b"\n")
profiles = int(blocks[0][858:864])
b = 1
for _ in range(profiles):
    block = blocks[b]
    header = block[:144]
    count = int(header[12:18])
    out += header + b"\n"
    values = []
    pos, room = 144, 146
    while len(values) < count:
        take = min(room, count - len(values))
        values.append(block[pos:pos + 6 * take])
        values_done = sum(len(v) for v in values) // 6
        if values_done < count:
            b += 1
            block, pos, room = blocks[b], 0, 170
        else:
            break
    b += 1
    for run in values:
        out += run + b"\n"
if len(out) % 1024 == 0:
    out += b"\n"
open(sys.argv[2], "wb").write(out)
print(f"{sys.argv[2]}: {len(out)} bytes, {profiles} profiles")
