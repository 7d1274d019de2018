#!/usr/bin/env python3
"""Draws the program's own pictures: the main icon (PNG) and the busy animation (GIF).

    make_images.py OUTPUT_FOLDER

Needs nothing but Python; the files it writes are committed beside it.
"""

import math
import struct
import sys
import zlib


def coverage(inside, x, y, n=4):
    """The share of an n x n grid of samples in the pixel (x, y) for which inside() holds."""
    hits = 0
    for i in range(n):
        for j in range(n):
            if inside(x + (i + 0.5) / n, y + (j + 0.5) / n):
                hits += 1
    return hits / (n * n)


def main_icon(size):
    """A key-hole on a rounded teal square, as RGBA rows."""
    s = size / 256.0
    radius = 48 * s

    def in_square(px, py):
        lo, hi = 8 * s, 248 * s
        cx = min(max(px, lo + radius), hi - radius)
        cy = min(max(py, lo + radius), hi - radius)
        return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2 and lo <= px <= hi and lo <= py <= hi

    def in_hole(px, py):
        if (px - 128 * s) ** 2 + (py - 100 * s) ** 2 <= (40 * s) ** 2:
            return True
        if 118 * s <= py <= 200 * s:
            half = (22 + (py - 118 * s) / s * 0.22) * s
            return abs(px - 128 * s) <= half
        return False

    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            back = coverage(in_square, x, y)
            hole = coverage(in_hole, x, y)
            shade = 1.0 - 0.25 * y / size
            r, g, b = 20 * shade, 120 * shade, 130 * shade
            r, g, b = (r + (255 - r) * hole, g + (255 - g) * hole, b + (255 - b) * hole)
            row += bytes((int(r), int(g), int(b), int(255 * back)))
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    size = len(rows)
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def lzw(indices, min_size):
    """GIF's variable-length LZW, as one run of bytes (before the sub-block split)."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    next_code, width = end + 1, min_size + 1
    out, acc, bits = bytearray(), 0, 0

    def emit(code):
        nonlocal acc, bits
        acc |= code << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8

    emit(clear)
    current = b""
    for value in indices:
        grown = current + bytes([value])
        if grown in table:
            current = grown
            continue
        emit(table[current])
        if next_code < 4096:
            table[grown] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear)
            table = {bytes([i]): i for i in range(clear)}
            next_code, width = end + 1, min_size + 1
        current = bytes([value])
    if current:
        emit(table[current])
    emit(end)
    if bits:
        out.append(acc & 0xFF)
    return bytes(out)


def busy_frames(size=32, dots=12):
    """Twelve dots on a ring; the lit one moves on by one per frame, the ones behind it fade."""
    frames = []
    for frame in range(dots):
        pixels = []
        for y in range(size):
            for x in range(size):
                index = 0  # transparent
                for d in range(dots):
                    angle = 2 * math.pi * d / dots
                    cx, cy = 16 + 11 * math.sin(angle), 16 - 11 * math.cos(angle)
                    if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= 2.6 ** 2:
                        age = (frame - d) % dots
                        index = 1 + min(age, 7)
                pixels.append(index)
        frames.append(pixels)
    return frames


def write_gif(path, frames, size=32):
    palette = [(0, 0, 0)] + [(40 + 26 * i, 90 + 20 * i, 110 + 17 * i) for i in range(8)]
    palette += [(0, 0, 0)] * (16 - len(palette))
    with open(path, "wb") as f:
        f.write(b"GIF89a" + struct.pack("<HHBBB", size, size, 0xF3, 0, 0))
        f.write(b"".join(bytes(c) for c in palette))
        f.write(b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00")  # repeat for ever
        for pixels in frames:
            f.write(b"\x21\xF9\x04\x09" + struct.pack("<H", 8) + b"\x00\x00")  # 80 ms, clear, colour 0 clear
            f.write(b"\x2C" + struct.pack("<HHHHB", 0, 0, size, size, 0))
            data = lzw(pixels, 4)
            f.write(b"\x04")
            for i in range(0, len(data), 255):
                block = data[i : i + 255]
                f.write(bytes([len(block)]) + block)
            f.write(b"\x00")
        f.write(b"\x3B")


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    write_png(f"{folder}/MainIcon.png", main_icon(256))
    write_gif(f"{folder}/Process32.gif", busy_frames())
