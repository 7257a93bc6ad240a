#!/usr/bin/env python3
"""Reads what vumo-fliexport wrote with readers that are not vumo's, for its test to compare.

    read_animation.py OUT.gif|OUT.webp DUMP    every frame as the reader shows it
    read_animation.py FRAME.png DUMP           one PNG frame: its palette and its indices
    read_animation.py OUT DUMP OUT DUMP...     many of them, each to its own dump
    read_animation.py --rgba OUT DUMP          every frame (one for a PNG) as the reader shows it,
                                               at any size, with its transparency

DUMP, little-endian: for an animation the frame count (u32) and the loop count (i32, -1 when
the file gives none), then per frame its duration in ms (u32), the rectangle it stores (four
u16: left, top, right, bottom; all 0xFFFF when the reader cannot tell) and 64000 RGB pixels.
For a PNG: the palette's entry count (u32), 768 palette bytes and 64000 indices. With --rgba:
the frame count (u32), then per frame its width and height (two u16) and its RGBA pixels, a
clear pixel as four zeros.
Exits 77 when Pillow is missing, so that the test is skipped rather than failed.
"""
import shutil
import struct
import subprocess
import sys

try:
    from PIL import Image
except ImportError:
    sys.exit(77)

UNKNOWN = (0xFFFF,) * 4


def webp_rectangles(path):
    """The rectangle of every frame, from webpmux's table: No.: width height alpha x y ..."""
    if shutil.which("webpmux") is None:
        return None
    info = subprocess.run(["webpmux", "-info", path], capture_output=True, text=True, check=True).stdout
    rectangles = []
    for line in info.splitlines():
        words = line.split()
        if words and words[0].rstrip(":").isdigit() and words[0].endswith(":"):
            width, height, x, y = int(words[1]), int(words[2]), int(words[4]), int(words[5])
            rectangles.append((x, y, x + width, y + height))
    return rectangles


def dump_animation(path, out):
    image = Image.open(path)
    frames = getattr(image, "n_frames", 1)
    rectangles = webp_rectangles(path) if image.format == "WEBP" else None
    out.write(struct.pack("<Ii", frames, image.info.get("loop", -1)))
    for index in range(frames):
        image.seek(index)
        box = UNKNOWN
        if image.format == "GIF" and image.tile:
            box = image.tile[0][1]
        elif rectangles is not None and index < len(rectangles):
            box = rectangles[index]
        pixels = image.convert("RGB").tobytes()
        duration = int(image.info.get("duration", 0))  # WebP frames tell it once loaded
        out.write(struct.pack("<I4H", duration, *box))
        out.write(pixels)


def dump_png(path, out):
    image = Image.open(path)
    if image.mode != "P":
        sys.exit(f"{path} is a {image.mode} PNG, not an indexed one")
    palette = image.getpalette() or []
    out.write(struct.pack("<I", len(palette) // 3))
    out.write(bytes(palette[:768]).ljust(768, b"\0"))
    out.write(image.tobytes())


def dump_rgba(path, out):
    image = Image.open(path)
    frames = getattr(image, "n_frames", 1)
    out.write(struct.pack("<I", frames))
    for index in range(frames):
        image.seek(index)
        rgba = image.convert("RGBA")
        clear = Image.new("RGBA", rgba.size, (0, 0, 0, 0))
        clear.paste(rgba, mask=rgba.getchannel("A").point(lambda a: 255 if a else 0))
        out.write(struct.pack("<2H", rgba.width, rgba.height))
        out.write(clear.tobytes())


def main():
    if sys.argv[1] == "--rgba":
        with open(sys.argv[3], "wb") as out:
            dump_rgba(sys.argv[2], out)
        return
    for path, dump in zip(sys.argv[1::2], sys.argv[2::2]):
        with open(dump, "wb") as out:
            if path.lower().endswith(".png"):
                dump_png(path, out)
            else:
                dump_animation(path, out)


if __name__ == "__main__":
    main()
