#!/usr/bin/env python3
"""Whether two animations show the same: as many frames, each lasting as long, every pixel of
every frame the same colour once drawn on the screen (or transparent in both).

    gif_frames_equal.py A.gif B.gif      exit 0 when they do, 1 saying where they do not
"""
import sys

import numpy
from PIL import Image


def frames(path):
    image = Image.open(path)
    for index in range(getattr(image, "n_frames", 1)):
        image.seek(index)
        rgba = numpy.asarray(image.convert("RGBA")).copy()
        rgba[rgba[..., 3] == 0] = 0  # a transparent pixel's colour shows nowhere
        yield int(image.info.get("duration", 0)), rgba


def main():
    a, b = list(frames(sys.argv[1])), list(frames(sys.argv[2]))
    if len(a) != len(b):
        sys.exit(f"{len(a)} frames against {len(b)}")
    for index, ((da, pa), (db, pb)) in enumerate(zip(a, b)):
        if da != db:
            sys.exit(f"frame {index + 1} lasts {da} ms against {db} ms")
        if not numpy.array_equal(pa, pb):
            sys.exit(f"frame {index + 1} differs")


if __name__ == "__main__":
    main()
