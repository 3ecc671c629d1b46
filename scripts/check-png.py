#!/usr/bin/env python3
"""Fails unless the PNG exists and is not (nearly) one flat colour: the check the rendering
scripts run with --check. An optional second argument lowers the number of colours it asks for
(flat-shaded pictures have few); at least one pixel in 200 must differ from the commonest colour. Decodes with the standard library: 8-bit RGBA, no interlace, as the
host writes."""
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
pos, idat, header = 8, b"", None
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        header = struct.unpack(">IIBBBBB", body)
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
width, height, depth, colour, _, _, interlace = header
assert depth == 8 and colour == 6 and interlace == 0, "unexpected PNG form %r" % (header,)
raw, stride, bpp = zlib.decompress(idat), width * 4, 4
rows, prev = [], bytearray(stride)
for y in range(height):
    kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if kind == 1: line[i] = (line[i] + a) & 255
        elif kind == 2: line[i] = (line[i] + b) & 255
        elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(bytes(line))
    prev = line
counts = {}
for row in rows:
    for i in range(0, stride, 4):
        counts[row[i:i + 4]] = counts.get(row[i:i + 4], 0) + 1
colours = counts.keys()
least = int(sys.argv[2]) if len(sys.argv) > 2 else 16
assert len(colours) > least, "the picture is blank (%d colours)" % len(colours)
assert width * height - max(counts.values()) >= width * height // 200, "the picture is blank"
print("%dx%d, %d colours" % (width, height, len(colours)))
