"""vumo.write: FLI and FLC files from numpy arrays or from frames one by one, through
vumo-fliwrite's own writer: the same files as the tool, and read back as they were written."""

import os

import numpy
import pytest

import vumo
from PIL import Image

from conftest import eight_bits, run_fliwrite, write_fli, write_flc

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


# True colour: frames x height x width x 3 (RGB) or x 4 (RGBA), made to fit a FLIC file by the
# tool's own colour rules.

def true_colour(frames, height, width, alpha=False, colours=None):
    """Frames of random colours (of `colours` colours at most where given) that change in a patch
    from frame to frame, so that still pixels, dithering and palettes that follow the frame before
    all matter; with alpha, a corner less than half opaque."""
    channels = 4 if alpha else 3
    if colours:
        table = RNG.integers(0, 256, (colours, channels), dtype=numpy.uint8)
        first = table[RNG.integers(0, colours, (height, width))]
    else:
        first = RNG.integers(0, 256, (height, width, channels), dtype=numpy.uint8)
    if alpha:
        first[..., 3] = 255
        first[: height // 3, : width // 3, 3] = RNG.integers(0, 128, (height // 3, width // 3))
    result = [first]
    for k in range(1, frames):
        frame = result[-1].copy()
        frame[k : k + 5, k : k + 7] = first[-5:, -7:]
        result.append(frame)
    return numpy.stack(result)


def tools_file(folder, rgb_frames, args):
    """vumo-fliwrite's file of the same frames, each a true-colour PNG."""
    names = []
    for k, frame in enumerate(rgb_frames):
        names.append(str(folder / f"tc{k}.png"))
        Image.fromarray(frame, "RGBA" if frame.shape[2] == 4 else "RGB").save(names[-1])
    run_fliwrite(["-o", str(folder / "tool.flc"), *args, *names])
    return (folder / "tool.flc").read_bytes()


def gimp_palette(folder):
    path = folder / "game.gpl"
    lines = ["GIMP Palette", "Name: game", "#"] + [f"{(i * 37) % 256} {(i * 91) % 256} {(i * 13) % 256}\tc"
                                                   for i in range(40)]
    path.write_text("\n".join(lines) + "\n")
    return path


def png_palette(folder):
    path = folder / "game.png"
    image = Image.new("P", (4, 4))
    image.putpalette(bytes((i * 53 + c * 101) % 256 for i in range(24) for c in range(3)))
    image.save(path)
    return path


def raw_palette(folder):
    path = folder / "game.pal"
    path.write_bytes(bytes((i * 7 + c * 19) % 64 for i in range(256) for c in range(3)))
    return path


TRUE_COLOUR_CASES = {
    # name: (alpha, the tool's options, vumo.write's)
    "auto, reduced": (False, ["--ms", "40"], {"ms": 40}),
    "global": (False, ["--colours", "global"], {"colours": "global"}),
    "per-frame, dithered": (False, ["--colours", "per-frame", "--dither", "floyd-steinberg"],
                            {"colours": "per-frame", "dither": "floyd-steinberg"}),
    "reserved indices": (False, ["--reserve", "0,7,255"], {"reserve": [0, 7, 255]}),
    "a fixed palette, dithered": (False, ["--fixed-palette", "{gpl}", "--dither", "floyd-steinberg"],
                                  {"fixed_palette": "{gpl}", "dither": "floyd-steinberg"}),
    "an indexed PNG's palette": (False, ["--fixed-palette", "{png}"], {"fixed_palette": "{png}"}),
    "a raw fixed palette": (False, ["--fixed-palette", "{pal}", "--palette-bits", "6"],
                            {"fixed_palette": "{pal}", "palette_bits": 6}),
    "RGBA on a background": (True, ["--background", "#1a2b3c"], {"background": (0x1A, 0x2B, 0x3C)}),
    "RGBA, transparent index": (True, ["--transparent", "9", "--colours", "global"],
                                {"transparent": 9, "colours": "global"}),
    "a FLI file": (False, ["-s", "3"], {"speed": 3}),
}


@pytest.mark.parametrize("case", TRUE_COLOUR_CASES.keys())
def test_true_colour_frames_make_the_tools_file(tmp_path, case):
    alpha, args, options = TRUE_COLOUR_CASES[case]
    files = {"gpl": str(gimp_palette(tmp_path)), "pal": str(raw_palette(tmp_path)), "png": str(png_palette(tmp_path))}
    args = [a.format(**files) for a in args]
    options = {k: v.format(**files) if isinstance(v, str) else v for k, v in options.items()}
    height, width = (200, 320) if "-s" in args else (23, 37)
    frames = true_colour(3, height, width, alpha)
    expected = tools_file(tmp_path, frames, args)
    ways = [frames, list(frames)] if options.get("colours") == "global" else [frames, iter(list(frames))]
    for way in ways:
        vumo.write(tmp_path / "ours.flc", way, **options)
        assert (tmp_path / "ours.flc").read_bytes() == expected


@pytest.mark.parametrize("alpha", [False, True], ids=["RGB", "RGBA"])
@pytest.mark.parametrize("colours", ["auto", "global", "per-frame"])
def test_true_colour_of_at_most_256_colours_comes_back_exactly(tmp_path, alpha, colours):
    frames = true_colour(4, 31, 17, colours=256)
    if alpha:
        frames = numpy.concatenate([frames, numpy.full(frames.shape[:3] + (1,), 255, numpy.uint8)], axis=3)
    back = vumo.read(vumo.write(tmp_path / "a.flc", frames, colours=colours))
    shown = numpy.stack([palette[pixels] for pixels, palette in zip(back.pixels, back.palettes)])
    assert numpy.array_equal(shown, frames[..., :3])


def test_colour_options_apply_to_frames_of_indices_as_the_tool_applies_them_to_indexed_pngs(tmp_path):
    written = write_flc(tmp_path, 3)
    gpl = gimp_palette(tmp_path)
    run_fliwrite(["--flc", "--ms", "33", "--fixed-palette", str(gpl), "--dither", "floyd-steinberg",
                  "-o", str(tmp_path / "tool.flc"), *(str(tmp_path / f"{k}.png") for k in range(3))])
    pixels = [numpy.frombuffer(p, numpy.uint8).reshape(23, 37) for p in written.pictures]
    palettes = [numpy.frombuffer(p, numpy.uint8) for p in written.palettes]
    vumo.write(tmp_path / "ours.flc", pixels, palettes, ms=33, fixed_palette=gpl, dither="floyd-steinberg")
    assert (tmp_path / "ours.flc").read_bytes() == (tmp_path / "tool.flc").read_bytes()


TRUE_COLOUR = true_colour(2, 10, 12)
TRUE_COLOUR_REFUSED = {
    "global from an iterator": (lambda: iter(TRUE_COLOUR), {"colours": "global"}, "not an iterator"),
    "palettes with true colour": (lambda: TRUE_COLOUR, {"palettes": PALETTES[0]}, "give no palettes"),
    "five components a pixel": (lambda: numpy.zeros((2, 10, 12, 5)), {}, "x 4 \\(RGBA\\)"),
    "true colour past 255": (lambda: TRUE_COLOUR.astype(int) + 256, {}, "0 to 255"),
    "frames of two sizes": (lambda: [TRUE_COLOUR[0], TRUE_COLOUR[1, :5]], {}, "one size"),
    "an empty frame": (lambda: numpy.zeros((1, 0, 12, 3)), {}, "at least one pixel"),
    "an unknown colour mode": (lambda: TRUE_COLOUR, {"colours": "most"}, "auto, global, per-frame"),
    "an unknown dither": (lambda: TRUE_COLOUR, {"dither": "ordered"}, "none, floyd-steinberg"),
    "a reserved index past 255": (lambda: TRUE_COLOUR, {"reserve": [3, 256]}, "0 to 255"),
    "every index reserved": (lambda: TRUE_COLOUR, {"reserve": range(255), "transparent": 255}, "leave no index"),
    "a background of two components": (lambda: TRUE_COLOUR, {"background": (1, 2)}, "background"),
    "a background past 255": (lambda: TRUE_COLOUR, {"background": (1, 2, 300)}, "background"),
    "palette bits without a palette": (lambda: TRUE_COLOUR, {"palette_bits": 6}, "--fixed-palette"),
    "a fixed palette and global": (lambda: TRUE_COLOUR, {"fixed_palette": "{gpl}", "colours": "global"},
                                   "give one of them"),
    "raw palette bits unsaid": (lambda: TRUE_COLOUR, {"fixed_palette": "{pal}"}, "--palette-bits"),
    "a fixed palette that is none": (lambda: TRUE_COLOUR, {"fixed_palette": "{png}"}, "without a palette"),
}


@pytest.mark.parametrize("case", TRUE_COLOUR_REFUSED.keys())
def test_what_the_colour_rules_refuse_raises_value_error_and_writes_nothing(tmp_path, case):
    make, options, words = TRUE_COLOUR_REFUSED[case]
    inputs = tmp_path / "in"
    inputs.mkdir()
    files = {"gpl": str(gimp_palette(inputs)), "pal": str(raw_palette(inputs)), "png": str(inputs / "rgb.png")}
    Image.fromarray(TRUE_COLOUR[0]).save(files["png"])
    options = {k: v.format(**files) if isinstance(v, str) else v for k, v in options.items()}
    out = tmp_path / "out"
    out.mkdir()
    with pytest.raises(ValueError, match=words):
        vumo.write(out / "a.flc", make(), **options)
    assert os.listdir(out) == []


def test_a_fixed_palette_that_cannot_be_opened_raises_file_not_found(tmp_path):
    with pytest.raises(FileNotFoundError):
        vumo.write(tmp_path / "a.flc", TRUE_COLOUR, fixed_palette=tmp_path / "missing.gpl")
    assert os.listdir(tmp_path) == []
