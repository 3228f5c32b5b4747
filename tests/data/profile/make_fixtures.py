#!/usr/bin/env python3
# Writes hostile_profile.cfg (see README.md) into this folder.
import os

lines = [b"VYNMAP:Hostile", b"  VIEW:1e999,nan,inf", b"VIEW:1e300,-1e300,1e300", b"  ANGLE:inf",
         b"  TOOLBAR:9", b"  OVEREXTEND:150", b"  SMAX:-5", b"  SMIN:nan", b"  ALIGNBAR:7",
         b"COLOR:99999999999", b"  BCOLOR:$8000000F",
         b"JUNK:" + (b"ab\x00cd" * 2000), b"VYNMAP:Hostile\x00after nul"]
out = b"\r\n".join(lines) + b"\r\n"
for i in range(1002):
    out += b"THEME:t%d\r\n  FILE:no_such_file_%d.shp\r\n  NAME:t%d\r\nEND\r\n" % (i, i, i)
out += b"EXTENTS:1e999,-1e400,nan,5\r\nSCALEMGR\r\nSCALE:bad\r\n  M:nan\r\n  X:inf\r\nEND\r\nEND\r\n"
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "hostile_profile.cfg"), "wb") as f:
    f.write(out)
