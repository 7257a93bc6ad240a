"""vumo.pillow: Pillow opens FLI and FLC files through vumo, whichever reader was registered first,
with every frame's picture, colours and time, and saves them as animated GIF and WebP."""

import io
import os
import subprocess
import sys
import textwrap

import numpy
import pytest
from PIL import Image, ImageSequence

import vumo
import vumo.pillow
from conftest import write_fli, write_flc
from test_module import damage_frame


def rgb_of(picture, palette, size):
    image = Image.frombytes("P", size, picture)
    image.putpalette(palette)
    return image.convert("RGB").tobytes()


@pytest.mark.parametrize("order", [
    "import vumo.pillow\nImage.init()",  # the reader Pillow brings registered after ours
    "Image.init()\nimport vumo.pillow",  # and before it
])
def test_ours_opens_the_file_whichever_was_registered_first(written, order):
    script = textwrap.dedent("""
        import sys
        from PIL import Image
        {order}
        with Image.open(sys.argv[1]) as image:
            print(type(image).__module__, type(image).__name__, image.format)
    """).format(order=order)
    shown = subprocess.run([sys.executable, "-c", script, written.path], check=True, capture_output=True, text=True,
                           env=dict(os.environ)).stdout.split()
    assert shown == ["vumo.pillow", "VumoImageFile", written.kind]


def check_frame(image, written, index):
    assert image.tell() == index
    assert image.mode == "P" and image.size == (written.width, written.height)
    assert numpy.asarray(image).tobytes() == written.pictures[index]
    assert bytes(image.getpalette()) == written.palettes[index]


def test_frames_seek_forwards_and_back(written):
    with Image.open(written.path) as image:
        assert image.n_frames == 4 and image.is_animated
        assert image.info["loop"] == 0
        for index in [0, 1, 3, 2, 0, 3]:
            image.seek(index)
            check_frame(image, written, index)
        with pytest.raises(EOFError):
            image.seek(4)


@pytest.mark.parametrize("as_source", [lambda w: io.BytesIO(w.data), lambda w: open(w.path, "rb")])
def test_file_objects_open_too(written, as_source):
    with as_source(written) as source, Image.open(source) as image:
        image.seek(2)
        check_frame(image, written, 2)


@pytest.mark.parametrize("make", [
    lambda folder: write_fli(folder, 300, speed=1, same_picture=True),  # 65 clock units, about 13.95 ms
    lambda folder: write_fli(folder, 300, speed=7, same_picture=True),
])
def test_durations_keep_their_running_sum_within_a_millisecond(tmp_path, make):
    written = make(tmp_path)
    total = 0
    with Image.open(written.path) as image:
        for index, _ in enumerate(ImageSequence.Iterator(image)):
            assert abs(total - written.start(index) * 1000) <= 1
            assert isinstance(image.info["duration"], int)
            total += image.info["duration"]
    assert abs(total - written.start(300) * 1000) <= 1


def test_an_flc_pause_in_whole_milliseconds_is_kept(flc):
    with Image.open(flc.path) as image:
        durations = [image.info["duration"] for _ in ImageSequence.Iterator(image)]
    assert durations == [33] * 4


def test_a_fault_raises_at_the_frame_it_is_in(fli):
    with Image.open(io.BytesIO(damage_frame(fli.data, 3))) as image:
        image.seek(1)
        check_frame(image, fli, 1)
        with pytest.raises(vumo.DamagedError):
            image.seek(2)


def gif_frames(path):
    """Each picture of a GIF, as RGB, with its start in ms."""
    frames, start = [], 0
    with Image.open(path) as image:
        for frame in ImageSequence.Iterator(image):
            frames.append((frame.convert("RGB").tobytes(), start))
            start += frame.info["duration"]
    return frames


def test_saved_gif_has_the_converters_pictures_and_times(written, tmp_path):
    ours = tmp_path / "pillow.gif"
    with Image.open(written.path) as image:
        image.save(ours, save_all=True)
    expected = [(rgb_of(p, c, (written.width, written.height)), float(written.start(i) * 1000))
                for i, (p, c) in enumerate(zip(written.pictures, written.palettes))]
    got = gif_frames(ours)
    assert [picture for picture, _ in got] == [picture for picture, _ in expected]
    for (_, start), (_, exact) in zip(got, expected):
        assert abs(start - exact) <= 10
    converter = tmp_path / "converter.gif"
    subprocess.run([os.environ["VUMO_FLIEXPORT"], "--once", "--min-delay", "0", "-o", str(converter), written.path],
                   check=True, capture_output=True)
    for (picture, start), (theirs, their_start) in zip(got, gif_frames(converter), strict=True):
        assert picture == theirs and abs(start - their_start) <= 10


@pytest.mark.parametrize("write", [lambda folder: write_fli(folder, 120, speed=1),
                                   lambda folder: write_fli(folder, 120, speed=3),
                                   lambda folder: write_flc(folder, 120, ms=47)], ids=["fli1", "fli3", "flc47"])
def test_a_long_gif_keeps_its_times(tmp_path, write):
    written = write(tmp_path)
    ours, converter = tmp_path / "pillow.gif", tmp_path / "converter.gif"
    with Image.open(written.path) as image:
        image.save(ours, save_all=True)
    subprocess.run([os.environ["VUMO_FLIEXPORT"], "--once", "--min-delay", "0", "-o", str(converter), written.path],
                   check=True, capture_output=True)
    got = gif_frames(ours)
    assert got == gif_frames(converter)
    for index, (_, start) in enumerate(got):
        assert abs(start - written.start(index) * 1000) <= 5


def test_saved_webp_has_the_pictures(written, tmp_path):
    out = tmp_path / "pillow.webp"
    with Image.open(written.path) as image:
        image.save(out, save_all=True, lossless=True)
    with Image.open(out) as saved:
        assert saved.n_frames == 4
        for index, frame in enumerate(ImageSequence.Iterator(saved)):
            size = (written.width, written.height)
            assert frame.convert("RGB").tobytes() == rgb_of(written.pictures[index], written.palettes[index], size)
