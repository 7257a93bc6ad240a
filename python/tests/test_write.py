"""vumo.write: FLI and FLC files from numpy arrays or from frames one by one, through
vumo-fliwrite's own writer: the same files as the tool, and read back as they were written."""

import os

import numpy
import pytest

import vumo
from conftest import eight_bits, write_fli, write_flc

RNG = numpy.random.default_rng(36)


def arrays(frames, height, width, palettes=None):
    pixels = RNG.integers(0, 256, (frames, height, width), dtype=numpy.uint8)
    colours = RNG.integers(0, 256, (palettes or frames, 256, 3), dtype=numpy.uint8)
    return pixels, colours


def as_six_bits_shown(palettes):
    """The 8-bit colours a FLI file shows for 8-bit ones written: each to the nearest 6 bits."""
    six = numpy.clip((palettes.astype(int) * 63 + 127) // 255, 0, 63)
    return numpy.vectorize(eight_bits)(six).astype(numpy.uint8)


@pytest.mark.parametrize("pass_as", [
    lambda pixels, palettes: (pixels, palettes),
    lambda pixels, palettes: (iter(list(pixels)), iter(list(palettes))),  # one frame at a time
    lambda pixels, palettes: ((p.tolist() for p in pixels), [p.tolist() for p in palettes]),
], ids=["arrays", "iterators", "lists"])
def test_an_flc_round_trip_is_exact(tmp_path, pass_as):
    pixels, palettes = arrays(5, 23, 37)
    path = vumo.write(tmp_path / "a.flc", *pass_as(pixels, palettes), ms=45, aspect=(3, 2))
    assert path == tmp_path / "a.flc"
    frames = vumo.read(path)
    assert numpy.array_equal(frames.pixels, pixels) and numpy.array_equal(frames.palettes, palettes)
    assert list(frames.starts) == [0, 45, 90, 135, 180]
    with vumo.open(path) as animation:
        assert (animation.kind, animation.pixel_aspect) == ("FLC", (3, 2))


def test_a_fli_round_trip_keeps_six_bit_colours(tmp_path):
    pixels, palette = arrays(4, 200, 320, palettes=1)
    frames = vumo.read(vumo.write(tmp_path / "a.fli", pixels, palette[0], speed=7))
    assert numpy.array_equal(frames.pixels, pixels)
    assert all(numpy.array_equal(p, as_six_bits_shown(palette[0])) for p in frames.palettes)
    assert list(frames.starts) == [k * 7 * 65 for k in range(4)]


@pytest.mark.parametrize("copy", [True, False])
def test_frames_of_an_animation_write_the_same_animation(tmp_path, copy):
    written = write_flc(tmp_path, 6)
    with vumo.open(written.path) as animation:
        vumo.write(tmp_path / "copy.flc", animation.frames(copy=copy), ms=33)
    assert (tmp_path / "copy.flc").read_bytes() == written.data


def test_the_same_frames_make_the_tools_file(tmp_path):
    fli = write_fli(tmp_path, 4, speed=3)
    vumo.write(tmp_path / "ours.fli", [numpy.frombuffer(p, numpy.uint8).reshape(200, 320) for p in fli.pictures],
               [numpy.frombuffer(p, numpy.uint8) for p in fli.palettes], speed=3)
    assert (tmp_path / "ours.fli").read_bytes() == fli.data
    flc = write_flc(tmp_path, 4, ms=33, aspect=(6, 5))
    vumo.write(tmp_path / "ours.flc", [numpy.frombuffer(p, numpy.uint8).reshape(23, 37) for p in flc.pictures],
               [numpy.frombuffer(p, numpy.uint8).reshape(256, 3) for p in flc.palettes], ms=33, aspect="6:5")
    assert (tmp_path / "ours.flc").read_bytes() == flc.data


PIXELS, PALETTES = arrays(2, 10, 12)
REFUSED = {
    "a value past 255": (lambda: (PIXELS.astype(int) + 256, PALETTES), {}, "0 to 255"),
    "a negative value": (lambda: (PIXELS.astype(int) - 256, PALETTES), {}, "0 to 255"),
    "fractions": (lambda: (PIXELS / 2, PALETTES), {}, "0 to 255"),
    "one picture, not frames": (lambda: (PIXELS[0], PALETTES), {}, "height x width"),
    "a palette of 255 colours": (lambda: (PIXELS, PALETTES[:, :255]), {}, "256 colours"),
    "fewer palettes than frames": (lambda: (PIXELS, PALETTES[:1]), {}, "fewer palettes"),
    "arrays without palettes": (lambda: (PIXELS, None), {}, "needs palettes"),
    "no frames": (lambda: (PIXELS[:0], PALETTES), {}, "no frames"),
    "frames of two sizes": (lambda: ([PIXELS[0], PIXELS[1, :5]], PALETTES), {}, "one size"),
    "flc=False for 12 x 10": (lambda: (PIXELS, PALETTES), {"flc": False}, "320 x 200"),
    "--ms for a FLI file": (lambda: (numpy.zeros((1, 200, 320)), PALETTES[:1]), {"ms": 40}, "--ms"),
    "a speed past a word": (lambda: (PIXELS, PALETTES), {"speed": 70000}, "speed"),
    "both a speed and ms": (lambda: (PIXELS, PALETTES), {"speed": 3, "ms": 40}, "-s and --ms"),
    "an aspect of three numbers": (lambda: (PIXELS, PALETTES), {"aspect": "1:2:3"}, "--aspect"),
}


@pytest.mark.parametrize("case", REFUSED.keys())
def test_what_the_writer_refuses_raises_value_error_and_writes_nothing(tmp_path, case):
    make, options, words = REFUSED[case]
    with pytest.raises(ValueError, match=words):
        vumo.write(tmp_path / "out.flc", *make(), **options)
    assert os.listdir(tmp_path) == []


def test_an_output_that_cannot_be_written_raises_os_error(tmp_path):
    with pytest.raises(OSError):
        vumo.write(tmp_path / "missing" / "out.flc", PIXELS, PALETTES)


def test_a_failing_iterator_leaves_no_file(tmp_path):
    def frames():
        yield PIXELS[0]
        raise KeyError("the caller's own")

    with pytest.raises(KeyError):
        vumo.write(tmp_path / "out.flc", frames(), PALETTES[0])
    assert os.listdir(tmp_path) == []
