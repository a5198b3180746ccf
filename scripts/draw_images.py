#!/usr/bin/env python3
"""Draws the PNG images of the resource bundle (app/Resource). Plain Python, no imaging library needed."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "Resource")

BLUE = (32, 96, 176)
LIGHT = (232, 240, 250)
WHITE = (255, 255, 255)
GREY = (120, 120, 120)
DARK = (40, 40, 40)


def write_png(name, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(png)


def rgba(c, a=255):
    return (c[0], c[1], c[2], a)


def logo(x, y, size=256, letter=True):
    # A blue disc with a white "Z" of three strokes.
    c = size / 2
    r = math.hypot(x + 0.5 - c, y + 0.5 - c)
    if r > size * 0.46:
        return (0, 0, 0, 0)
    if letter:
        u, v = (x - c) / size, (y - c) / size
        top = -0.22 <= v <= -0.14 and abs(u) <= 0.2
        bottom = 0.14 <= v <= 0.22 and abs(u) <= 0.2
        diag = abs(u + v * (0.2 / 0.14)) <= 0.05 and abs(v) <= 0.18
        if top or bottom or diag:
            return rgba(WHITE)
    return rgba(BLUE)


def button(x, y):
    edge = x < 2 or y < 2 or x >= 298 or y >= 43
    return rgba(BLUE if edge else LIGHT)


def cleaning_sheet(x, y):
    # A printed test sheet: margins, a dark band and thin grey lines.
    if x < 10 or x >= 290 or y < 10 or y >= 214:
        return rgba(WHITE)
    if 30 <= y < 70:
        return rgba(DARK)
    if y >= 90 and (y - 90) % 16 < 2:
        return rgba(GREY)
    return rgba(WHITE)


def alignment(n):
    # Vertical bars whose lower half is shifted by (n - 4) pixels: sample 4 is the aligned one.
    shift = n - 4
    def pixel(x, y):
        xx = x - shift if y >= 11 else x
        return rgba(DARK if xx % 8 < 3 else WHITE)
    return pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png("zorvex_logo.png", 256, 256, logo)
    write_png("zorvex.png", 256, 256, lambda x, y: logo(x, y, letter=True))
    write_png("button_net.png", 300, 45, button)
    write_png("clean_1.png", 300, 224, cleaning_sheet)
    for n in range(1, 8):
        write_png("alignment_%d.png" % n, 64, 22, alignment(n))


if __name__ == "__main__":
    main()
