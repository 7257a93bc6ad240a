"""Fixtures for the vumo package's tests: animations written by vumo-fliwrite (VUMO_FLIWRITE),
with the pictures, colours and pause that made them, so that a test knows what it must read."""

import os
import subprocess
from dataclasses import dataclass
from fractions import Fraction

import pytest
from PIL import Image

CLOCK_UNIT = Fraction(256, 1193182)


def eight_bits(v):
    """The 8-bit component vumo shows for a 6-bit one."""
    return (v << 2) | (v >> 4)


@dataclass
class Written:
    path: str
    kind: str
    width: int
    height: int
    pictures: list          # bytes of width x height indices, one for each frame
    palettes: list          # 768 bytes of 8-bit RGB as vumo shows them, one for each frame
    pause_units: int        # in the file's own unit
    time_unit: Fraction

    def start(self, index):
        return index * self.pause_units * self.time_unit

    @property
    def data(self):
        with open(self.path, "rb") as f:
            return f.read()


def picture(width, height, frame):
    """A picture that differs from frame to frame and from pixel to pixel."""
    return bytes(((x * 7 + y * 31 + frame * 13) & 0xFF) for y in range(height) for x in range(width))


def palette6(frame):
    return bytes(((i * (3 + c) + frame * 11 + c * 20) & 63) for i in range(256) for c in range(3))


def palette8(frame):
    return bytes(((i * (5 + c) + frame * 37 + c * 90) & 255) for i in range(256) for c in range(3))


def run_fliwrite(args):
    subprocess.run([os.environ["VUMO_FLIWRITE"], *args], check=True, capture_output=True)


def write_fli(folder, frames, speed=3, name="walk.fli", same_picture=False):
    """A FLI file of `frames` raw pictures, each with a palette of its own, speed `speed`."""
    args = ["-o", str(folder / name), "-s", str(speed), "--raw"]
    pictures, palettes = [], []
    for k in range(frames):
        pic = picture(320, 200, 0 if same_picture else k)
        pal = palette6(k)
        (folder / f"{k}.raw").write_bytes(pic)
        (folder / f"{k}.pal").write_bytes(pal)
        args += ["-p", str(folder / f"{k}.pal"), str(folder / f"{k}.raw")]
        pictures.append(pic)
        palettes.append(bytes(eight_bits(v) for v in pal))
    run_fliwrite(args)
    return Written(str(folder / name), "FLI", 320, 200, pictures, palettes, speed * 65, CLOCK_UNIT)


def write_flc(folder, frames, width=37, height=23, ms=33, name="walk.flc", aspect=None):
    """A FLC file of `frames` indexed PNG pictures of any size, 8-bit colours, a pause of `ms`."""
    args = ["--flc", "--ms", str(ms), "-o", str(folder / name)]
    if aspect:
        args += ["--aspect", f"{aspect[0]}:{aspect[1]}"]
    pictures, palettes = [], []
    for k in range(frames):
        pic, pal = picture(width, height, k), palette8(k)
        image = Image.frombytes("P", (width, height), pic)
        image.putpalette(pal)
        image.save(folder / f"{k}.png")
        args.append(str(folder / f"{k}.png"))
        pictures.append(pic)
        palettes.append(pal)
    run_fliwrite(args)
    return Written(str(folder / name), "FLC", width, height, pictures, palettes, ms, Fraction(1, 1000))


@pytest.fixture
def fli(tmp_path):
    return write_fli(tmp_path, 4)


@pytest.fixture
def flc(tmp_path):
    return write_flc(tmp_path, 4)


@pytest.fixture(params=["fli", "flc"])
def written(request, tmp_path):
    return write_fli(tmp_path, 4) if request.param == "fli" else write_flc(tmp_path, 4)
