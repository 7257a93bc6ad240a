#!/usr/bin/env python3
"""FLC files made by vumo-fliwrite from indexed PNGs, converted by vumo-fliexport to GIF, WebP
and PNG frames, and read back with Pillow: every picture the PNG it was made from, at its own
size, in its own 8-bit colours, each at its exact start (WebP: the millisecond itself; GIF:
within half a hundredth), never the ring frame.

    flcexport_test.py [--list | --case NAME] FLIWRITE FLIEXPORT

Exits 77 when Pillow is missing.
"""
import os
import subprocess
import sys
import tempfile

from suite import chosen, run_cases

SKIPPED = 77
try:
    from PIL import Image
except ImportError:
    Image = None


class Failure(Exception):
    pass


def make_pictures(where, width, height, count):
    """Indexed PNGs of a block that moves, with a palette that changes at the third picture;
    returns their paths and each picture's RGB bytes."""
    paths, rgbs = [], []
    for i in range(count):
        image = Image.new("P", (width, height), 3)
        image.putpalette([(c * 37 + (0 if i < 2 else 101)) % 256 for c in range(768)])
        for y in range(min(height, i), min(height, i + 5)):
            for x in range(min(width, 2 * i), min(width, 2 * i + 7)):
                image.putpixel((x, y), 100 + i)
        image.putpixel((width - 1, height - 1), 200 + i)  # the last pixel of an odd width
        path = os.path.join(where, f"in-{i:02d}.png")
        image.save(path)
        paths.append(path)
        rgbs.append(image.convert("RGB").tobytes())
    return paths, rgbs


def run(argv):
    result = subprocess.run(argv, capture_output=True, timeout=120)
    if result.returncode != 0:
        raise Failure(f"{argv[0]} ended {result.returncode}: {result.stderr.decode(errors='replace')}")
    return result


def frames_of(path):
    image = Image.open(path)
    frames = []
    for index in range(getattr(image, "n_frames", 1)):
        image.seek(index)
        frames.append((image.convert("RGB").tobytes(), int(image.info.get("duration", 0)), image.size))
    return frames


def check_animation(out, rgbs, size, ms, unit_ms):
    frames = frames_of(out)
    if len(frames) != len(rgbs):
        raise Failure(f"{out}: {len(frames)} frames for {len(rgbs)} pictures")
    start = 0
    for k, (rgb, duration, got_size) in enumerate(frames):
        if got_size != size:
            raise Failure(f"{out}: frame {k} is {got_size}, not {size}")
        if rgb != rgbs[k]:
            raise Failure(f"{out}: frame {k} differs from its picture")
        if abs(start - k * ms) > unit_ms / 2:
            raise Failure(f"{out}: frame {k} starts at {start} ms, not {k * ms}")
        start += duration


def exact_pictures(fliwrite, fliexport, where, width, height, ms):
    paths, rgbs = make_pictures(where, width, height, 7)
    flc = os.path.join(where, "a.flc")
    run([fliwrite, "--flc", "--ms", str(ms), "-o", flc] + paths)
    for name, unit_ms in (("a.gif", 10), ("a.webp", 1)):
        out = os.path.join(where, name)
        run([fliexport, "--once", "--min-delay", "0", flc, "-o", out])
        check_animation(out, rgbs, (width, height), ms, unit_ms)
    run([fliexport, flc, "-o", os.path.join(where, "p-%02d.png")])
    for k, rgb in enumerate(rgbs):
        frame = Image.open(os.path.join(where, f"p-{k + 1:02d}.png"))
        if frame.mode != "P" or frame.convert("RGB").tobytes() != rgb:
            raise Failure(f"PNG frame {k + 1} is not its picture")
    if os.path.exists(os.path.join(where, f"p-{len(rgbs) + 1:02d}.png")):
        raise Failure("the ring frame was written as a PNG frame")


CASES = {
    "odd_size": lambda w, fw, fe: exact_pictures(fw, fe, w, 37, 23, 45),
    "wide_and_fast": lambda w, fw, fe: exact_pictures(fw, fe, w, 641, 3, 7),
    "square_320x200": lambda w, fw, fe: exact_pictures(fw, fe, w, 320, 200, 1000),
}


def main():
    names, args = chosen(list(CASES))
    if len(args) != 2:
        print(__doc__.strip().splitlines()[6].strip(), file=sys.stderr)
        return 2
    if Image is None:
        print("skipped: needs Pillow")
        return SKIPPED
    fliwrite, fliexport = (os.path.abspath(p) for p in args)

    def run_one(name):
        with tempfile.TemporaryDirectory(prefix="vumo-flcexport-") as where:
            CASES[name](where, fliwrite, fliexport)

    return run_cases(names, run_one, (Failure, subprocess.SubprocessError, OSError))


if __name__ == "__main__":
    sys.exit(main())
