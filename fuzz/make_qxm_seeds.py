#!/usr/bin/env python3
"""Writes a few small binary QXM files (version 2.0 and a quantised 1.5 file) into the folder given."""
import struct
import sys

folder = sys.argv[1]
MAGIC = struct.pack('<I', 0x00C6B317)


def header(version, frames, palette, uvs):
    return MAGIC + struct.pack('<dIII', version, frames, len(palette), uvs) + b''.join(
        struct.pack('<i', c) for c in palette)


uvs = struct.pack('<6f', 0, 0, 1, 0, 0, 1)
v2 = header(2.0, 2, [0x0000FF, 0x00FF00], 3) + uvs
for frame in range(2):
    v2 += struct.pack('<I', 3)
    for i, (x, y) in enumerate([(0, 0), (1, 0), (0, 1)]):
        v2 += struct.pack('<3fBb', x + frame, y, 0.5 * frame, 5 + i, i - 1)
open(folder + '/v2.qxm', 'wb').write(v2)

v15 = header(1.5, 1, [0x123456], 3) + uvs + struct.pack('<I6f', 3, 1, 2, 3, 0.5, 0.25, 2)
for q in [(0, 0, 0), (255, 0, 9), (3, 200, 7)]:
    v15 += bytes(q) + bytes([32, 0])
open(folder + '/v15.qxm', 'wb').write(v15)
