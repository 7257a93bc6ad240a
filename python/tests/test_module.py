"""vumo.open and its frames: the writer's files read back exactly, from every kind of source, and
each failure as its own exception after the frames before it."""

import io
import os
import pathlib
import pydoc
import struct
import threading
from fractions import Fraction

import numpy
import pytest

import vumo
from conftest import write_fli, write_flc


def test_version_and_licence_are_the_projects():
    assert vumo.__version__ == os.environ["VUMO_VERSION"]
    assert vumo.__license__ == "MIT"


def test_frames_and_facts_are_the_files(written):
    with vumo.open(written.path) as animation:
        assert (animation.kind, animation.width, animation.height) == (written.kind, written.width, written.height)
        assert animation.frame_count == len(written.pictures)
        assert animation.time_unit == written.time_unit
        assert animation.pause_units == written.pause_units
        assert animation.pause == pytest.approx(float(written.pause_units * written.time_unit))
        frames = list(animation)
    assert [f.index for f in frames] == list(range(len(written.pictures)))
    assert [f.number for f in frames] == list(range(1, len(written.pictures) + 1))
    for frame, pic, pal in zip(frames, written.pictures, written.palettes):
        assert not frame.ring
        assert (frame.width, frame.height) == (written.width, written.height)
        assert frame.pixels.tobytes() == pic
        assert frame.palette == pal
        assert frame.start_units == frame.index * written.pause_units
        assert frame.duration_units == written.pause_units
        assert frame.start == pytest.approx(float(written.start(frame.index)), abs=1e-9)
        assert frame.duration == pytest.approx(animation.pause)


def test_header_speed_and_pixel_aspect(tmp_path):
    from conftest import write_flc

    fli = write_fli(tmp_path, 2, speed=7)
    flc = write_flc(tmp_path, 2, ms=45, aspect=(3, 2))
    with vumo.open(fli.path) as a, vumo.open(flc.path) as b:
        assert (a.speed, a.pixel_aspect, a.pause_units) == (7, (6, 5), 7 * 65)
        assert (b.speed, b.pixel_aspect, b.pause_units, b.time_unit) == (45, (3, 2), 45, Fraction(1, 1000))


def test_every_source_gives_the_same_frames(fli):
    data = fli.data
    with open(fli.path, "rb") as real_file:
        sources = [fli.path, pathlib.Path(fli.path), data, bytearray(data), memoryview(data), io.BytesIO(data),
                   real_file]
        for source in sources:
            with vumo.open(source) as animation:
                assert [f.pixels.tobytes() for f in animation] == fli.pictures, type(source)


def test_a_file_object_is_read_from_where_it_stands(fli):
    stream = io.BytesIO(b"junk" + fli.data)
    stream.seek(4)
    with vumo.open(stream) as animation:
        assert animation.frame_count == 4


def test_sources_it_cannot_take():
    with pytest.raises(TypeError):
        vumo.open(42)
    with pytest.raises(TypeError):
        vumo.open(io.StringIO("not binary"))


def test_pixels_are_the_frames_own_read_only_and_shared_with_numpy(fli):
    with vumo.open(fli.path) as animation:
        frames = list(animation)
    # Each frame kept its own picture, though the decoder went on.
    assert [f.pixels.tobytes() for f in frames] == fli.pictures
    frame = frames[1]
    array = numpy.asarray(frame.pixels)
    assert array.shape == (200, 320) and array.dtype == numpy.uint8
    assert not array.flags.writeable
    # No copy: two views of the pixels are the same memory.
    assert numpy.shares_memory(array, numpy.asarray(frame.pixels))
    assert frame.pixels[5, 7] == fli.pictures[1][5 * 320 + 7]
    with pytest.raises(TypeError):
        frame.pixels[0, 0] = 1
    del frame, frames
    # The view outlives the frame.
    assert array.tobytes() == fli.pictures[1]
    # A frame comes only from an animation: one made otherwise would have no picture.
    with pytest.raises(TypeError):
        vumo.Frame()


# What a caller keeps of each frame as the iteration goes on, in turn: the frame itself, only an
# array or a memoryview of its pixels (the frame dropped), or nothing.
HELD = [
    lambda frame: frame,
    lambda frame: numpy.asarray(frame.pixels),
    lambda frame: memoryview(frame.pixels),
    lambda frame: None,
]


def held_bytes(held):
    if isinstance(held, vumo.Frame):
        return held.pixels.tobytes()
    return held.tobytes()


@pytest.mark.parametrize("kind", ["fli", "flc"])
def test_what_is_kept_of_a_frame_never_changes_as_later_frames_are_decoded(tmp_path, kind):
    # Enough frames that the decoder goes on well past each one while it is held, through delta
    # frames that write over the picture it decodes in.
    written = write_fli(tmp_path, 9) if kind == "fli" else write_flc(tmp_path, 40)
    kept = []
    with vumo.open(written.path) as animation:
        for frame in animation:
            assert frame.pixels.tobytes() == written.pictures[frame.index]
            for index, held in kept:
                assert held_bytes(held) == written.pictures[index], (index, frame.index)
            held = HELD[frame.index % len(HELD)](frame)
            if held is not None:
                kept.append((frame.index, held))
    del frame
    assert {type(held) for _, held in kept} == {vumo.Frame, numpy.ndarray, memoryview}
    for index, held in kept:
        assert held_bytes(held) == written.pictures[index], index


def test_passes_go_round_through_the_ring_frame(fli):
    with vumo.open(fli.path, passes=2) as animation:
        frames = list(animation)
    assert [f.number for f in frames] == [1, 2, 3, 4, 5, 2, 3, 4]
    assert [f.ring for f in frames] == [False] * 4 + [True] + [False] * 3
    assert [f.pass_ for f in frames] == [0] * 4 + [1] * 4
    assert [f.index for f in frames] == list(range(8))
    # The ring frame turns the last picture back into the first.
    assert frames[4].pixels.tobytes() == fli.pictures[0]
    assert frames[7].start_units == 7 * fli.pause_units


def frame_offsets(data, header_size=128):
    offsets, offset = [], header_size
    while offset + 6 <= len(data):
        offsets.append(offset)
        offset += struct.unpack_from("<I", data, offset)[0]
    return offsets


def cut_in_frame(data, frame):
    return data[: frame_offsets(data)[frame - 1] + 10]


def damage_frame(data, frame):
    damaged = bytearray(data)
    damaged[frame_offsets(data)[frame - 1] + 4] ^= 0xFF  # the frame header's type word
    return bytes(damaged)


@pytest.mark.parametrize("spoil, error, code, delivered", [
    (lambda data: b"not an animation at all" * 10, vumo.WrongTypeError, -5, 0),
    (lambda data: data[:60], vumo.WrongTypeError, -5, 0),
    (lambda data: damage_frame(data, 1), vumo.DamagedError, -6, 0),
    (lambda data: damage_frame(data, 3), vumo.DamagedError, -6, 2),
    (lambda data: cut_in_frame(data, 2), vumo.TooShortError, -8, 1),
    (lambda data: cut_in_frame(data, 4), vumo.TooShortError, -8, 3),
])
def test_failures_raise_their_kind_after_the_frames_before(fli, spoil, error, code, delivered):
    got = []
    with pytest.raises(error) as raised:
        with vumo.open(spoil(fli.data)) as animation:
            for frame in animation:
                got.append(frame.pixels.tobytes())
    assert raised.value.code == code
    assert raised.value.message == str(raised.value) and raised.value.message
    assert isinstance(raised.value, vumo.Error)
    assert got == fli.pictures[:delivered]


def test_the_failing_step_raises_and_the_iteration_ends(fli):
    animation = vumo.open(cut_in_frame(fli.data, 2))
    assert next(animation).number == 1
    with pytest.raises(vumo.TooShortError):
        next(animation)
    assert animation.frames_decoded == 1


def test_a_missing_file_cannot_be_opened(tmp_path):
    with pytest.raises(vumo.CannotOpenError) as raised:
        vumo.open(tmp_path / "missing.fli")
    assert raised.value.code == -3


def test_closing_ends_the_iteration(fli):
    with vumo.open(fli.path) as animation:
        next(animation)
    assert animation.closed
    # As a closed file's: every further step is a clear error, not a quiet end.
    with pytest.raises(ValueError, match="closed"):
        list(animation)


def test_threads_decode_at_once_and_alike(tmp_path):
    files = [write_fli(tmp_path, 3, name=f"{n}.fli") for n in range(2)]
    results = {}

    def decode(n):
        with vumo.open(files[n % 2].path, passes=3) as animation:
            results[n] = [f.pixels.tobytes() for f in animation]

    threads = [threading.Thread(target=decode, args=(n,)) for n in range(6)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for n in range(6):
        with vumo.open(files[n % 2].path, passes=3) as animation:
            assert results[n] == [f.pixels.tobytes() for f in animation]


def test_one_animation_shared_by_threads_hands_out_each_frame_once(fli):
    animation = vumo.open(fli.path, passes=50)
    seen, lock = [], threading.Lock()

    def take():
        for frame in animation:
            with lock:
                seen.append(frame.index)

    threads = [threading.Thread(target=take) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert sorted(seen) == list(range(4 + 49 * 4))


def test_to_image_is_the_frame_in_mode_p(written):
    with vumo.open(written.path) as animation:
        frame = list(animation)[2]
    image = frame.to_image()
    assert (image.mode, image.size) == ("P", (written.width, written.height))
    assert image.tobytes() == written.pictures[2]
    assert bytes(image.getpalette()) == written.palettes[2]


def test_help_shows_the_api():
    text = pydoc.render_doc(vumo, renderer=pydoc.plaintext)
    for words in ["open(source, passes=1)", "export(source, output, **options)", "DamagedError", "pixel_aspect",
                  "read-only buffer of height x width", "time_unit", "read(source, passes=1, max_bytes=None)",
                  "write(path, pixels, palettes=None, *, ms=None", "frames(self, copy=True)", "BufferError"]:
        assert words in text


def test_the_readmes_python_lines_run_as_written(tmp_path):
    import os
    import re
    import subprocess
    import sys

    root = pathlib.Path(__file__).resolve().parents[2]
    section = (root / "README.md").read_text().split("## From Python", 1)[1]
    lines = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    (tmp_path / "samples").symlink_to(root / "samples")
    subprocess.run([sys.executable, "-c", lines], cwd=tmp_path, check=True, env=dict(os.environ))
    subprocess.run([os.environ["VUMO_FLIEXPORT"], "-o", str(tmp_path / "tool.gif"), str(root / "samples/demo.fli")],
                   check=True, capture_output=True)
    assert (tmp_path / "demo.gif").read_bytes() == (tmp_path / "tool.gif").read_bytes()
