"""vumo.pillow: Pillow opens FLI and FLC files through vumo, whichever reader was registered first,
with every frame's picture, colours and time, decoded as Pillow loads it; save_gif() writes the
converter's GIF, and Pillow's own writers save the frames too."""

import io
import os
import subprocess
import sys
import textwrap

import numpy
import pytest
from PIL import GifImagePlugin, Image, ImageSequence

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
        # Decoding is load()'s: the seek only says which frame.
        image.seek(2)
        with pytest.raises(vumo.DamagedError):
            image.load()


class Counting(io.BytesIO):
    """A file object that counts the bytes read from it."""

    read_bytes = 0

    def read(self, size=-1):
        data = super().read(size)
        self.read_bytes += len(data)
        return data


def test_opening_reads_the_header_and_loading_decodes(tmp_path):
    written = write_flc(tmp_path, 40, width=64, height=48)
    stream = Counting(written.data)
    with Image.open(stream) as image:
        assert (image.n_frames, image.size, image.info["duration"]) == (40, (64, 48), 33)
        assert stream.read_bytes < 1024 < len(written.data) // 10
        image.seek(39)
        assert stream.read_bytes < len(written.data) // 10
        image.load()
        check_frame(image, written, 39)


def test_importing_the_plugin_replaces_none_of_pillows_own_functions():
    assert Image.SAVE_ALL["GIF"] is GifImagePlugin._save_all
    assert Image.SAVE["GIF"] is GifImagePlugin._save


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
        vumo.pillow.save_gif(image, ours, once=True, min_delay=0)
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
        vumo.pillow.save_gif(image, ours, once=True, min_delay=0)
    subprocess.run([os.environ["VUMO_FLIEXPORT"], "--once", "--min-delay", "0", "-o", str(converter), written.path],
                   check=True, capture_output=True)
    got = gif_frames(ours)
    assert got == gif_frames(converter)
    for index, (_, start) in enumerate(got):
        assert abs(start - written.start(index) * 1000) <= 5


@pytest.mark.parametrize("speed", [65535, 47000])  # pauses of 914 s and 656 s, past a GIF delay's 655.35 s
@pytest.mark.parametrize("source", ["path", "file object"])
def test_save_gif_splits_a_pause_longer_than_a_gif_delay_as_the_converter_does(tmp_path, speed, source):
    written = write_fli(tmp_path, 3, speed=speed)
    ours, converter = tmp_path / "ours.gif", tmp_path / "converter.gif"
    with open(written.path, "rb") as f, Image.open(written.path if source == "path" else f) as image:
        vumo.pillow.save_gif(image, ours)
    subprocess.run([os.environ["VUMO_FLIEXPORT"], "-o", str(converter), written.path], check=True, capture_output=True)
    assert ours.read_bytes() == converter.read_bytes()
    # Each picture starts when vumo shows it, however many GIF frames its pause took.
    starts = {}
    for picture, start in gif_frames(ours):
        starts.setdefault(picture, start)
    exact = [float(written.start(k) * 1000) for k in range(3)]
    pictures = [rgb_of(p, c, (320, 200)) for p, c in zip(written.pictures, written.palettes)]
    assert [starts[p] for p in pictures] == pytest.approx(exact, abs=10)
    assert len(gif_frames(ours)) > 3


def test_save_gif_takes_only_its_own_images(tmp_path):
    with pytest.raises(TypeError):
        vumo.pillow.save_gif(Image.new("P", (4, 4)), tmp_path / "out.gif")


def test_plain_save_all_writes_the_pictures_with_pillows_own_rounding(written, tmp_path):
    out = tmp_path / "pillow.gif"
    with Image.open(written.path) as image:
        image.save(out, save_all=True)
    got = gif_frames(out)
    size = (written.width, written.height)
    assert [p for p, _ in got] == [rgb_of(p, c, size) for p, c in zip(written.pictures, written.palettes)]
    for index, (_, start) in enumerate(got):
        assert abs(start - written.start(index) * 1000) <= 10 * (index + 1)


def test_saved_webp_has_the_pictures(written, tmp_path):
    out = tmp_path / "pillow.webp"
    with Image.open(written.path) as image:
        image.save(out, save_all=True, lossless=True)
    with Image.open(out) as saved:
        assert saved.n_frames == 4
        for index, frame in enumerate(ImageSequence.Iterator(saved)):
            size = (written.width, written.height)
            assert frame.convert("RGB").tobytes() == rgb_of(written.pictures[index], written.palettes[index], size)
