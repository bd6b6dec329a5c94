#!/usr/bin/env python3
"""Draws the development server's sample pictures into devserver/sample/img/.

Each picture is a solid background with a lighter disc and a darker band, so that rows, slides
and galleries can be told apart on screen. Only the standard library is used; run it again after
changing the table below and commit the PNG files it writes.
"""
import pathlib
import struct
import zlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "sample" / "img"

# name: (width, height, background colour)
PICTURES = {
    "ad": (320, 480, (255, 150, 0)),
    "shareicon": (96, 96, (255, 150, 0)),
    "slide1": (320, 180, (46, 117, 182)),
    "slide2": (320, 180, (84, 160, 76)),
    "slide3": (320, 180, (191, 64, 64)),
    "slide4": (320, 180, (120, 86, 170)),
    "thumb1": (160, 120, (52, 101, 164)),
    "thumb2": (160, 120, (78, 154, 6)),
    "thumb3": (160, 120, (196, 160, 0)),
    "thumb4": (160, 120, (164, 0, 0)),
    "thumb5": (160, 120, (117, 80, 123)),
    "thumb6": (160, 120, (206, 92, 0)),
    "thumb7": (160, 120, (32, 74, 135)),
    "thumb8": (160, 120, (85, 87, 83)),
    "gallery1": (320, 240, (0, 128, 128)),
    "gallery2": (320, 240, (128, 64, 0)),
    "gallery3": (320, 240, (64, 0, 128)),
    "gallery4": (320, 240, (0, 96, 48)),
    "gallery5": (320, 240, (128, 0, 64)),
    "poster1": (320, 180, (40, 40, 40)),
    "avatar1": (96, 96, (90, 140, 200)),
    "avatar2": (96, 96, (200, 110, 140)),
    "avatar3": (96, 96, (120, 120, 120)),
}


def lighter(colour, amount):
    return tuple(min(255, c + amount) for c in colour)


def darker(colour, amount):
    return tuple(max(0, c - amount) for c in colour)


def draw(width, height, colour):
    """Returns the raw scan lines (filter byte 0, RGB) of one picture."""
    disc = lighter(colour, 90)
    band = darker(colour, 50)
    cx, cy = width / 2, height / 2
    radius = min(width, height) * 0.3
    band_top, band_bottom = int(height * 0.8), int(height * 0.9)
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            if band_top <= y < band_bottom:
                pixel = band
            elif (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2:
                pixel = disc
            else:
                pixel = colour
            rows.extend(pixel)
    return bytes(rows)


def chunk(kind, payload):
    body = kind + payload
    return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body))


def png(width, height, colour):
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(draw(width, height, colour), 9))
            + chunk(b"IEND", b""))


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for name, (width, height, colour) in PICTURES.items():
        (OUT / f"{name}.png").write_bytes(png(width, height, colour))


if __name__ == "__main__":
    main()
