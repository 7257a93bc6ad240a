"""vumo.read and Animation.read: whole files as numpy arrays; frames(copy=False) and the pictures it
lends; file objects read as the frames need them; and every misuse as a Python exception."""

import io
import os
import resource
import struct

import numpy
import pytest

import vumo
from conftest import write_fli, write_flc
from test_module import cut_in_frame, damage_frame


def check_arrays(frames, written, count=None):
    count = len(written.pictures) if count is None else count
    assert frames.pixels.shape == (count, written.height, written.width) and frames.pixels.dtype == numpy.uint8
    assert frames.palettes.shape == (count, 256, 3) and frames.palettes.dtype == numpy.uint8
    assert frames.starts.dtype == numpy.int64
    assert frames.time_unit == written.time_unit
    assert [p.tobytes() for p in frames.pixels] == written.pictures[:count]
    assert [p.tobytes() for p in frames.palettes] == written.palettes[:count]
    assert list(frames.starts) == [k * written.pause_units for k in range(count)]


SOURCES = {
    "path": lambda w: w.path,
    "bytes": lambda w: w.data,
    "file": lambda w: open(w.path, "rb"),
    "bytesio": lambda w: io.BytesIO(w.data),
}


@pytest.mark.parametrize("source", SOURCES.values(), ids=SOURCES.keys())
def test_read_gives_the_files_pictures_colours_and_starts(written, source):
    check_arrays(vumo.read(source(written)), written)


def test_read_takes_the_frames_from_where_the_iteration_stands_and_round_the_passes(fli):
    with vumo.open(fli.path, passes=2) as animation:
        first = next(animation)
        rest = animation.read()
    assert first.index == 0
    assert list(rest.starts) == [k * fli.pause_units for k in range(1, 8)]
    # Frames 2 to 4, the ring frame (back to the first picture), then 2 to 4 again.
    assert [p.tobytes() for p in rest.pixels] == fli.pictures[1:] + fli.pictures[:1] + fli.pictures[1:]


@pytest.mark.parametrize("spoil, error, good", [
    (lambda data: damage_frame(data, 3), vumo.DamagedError, 2),
    (lambda data: cut_in_frame(data, 2), vumo.TooShortError, 1),
    (lambda data: damage_frame(data, 1), vumo.DamagedError, 0),
])
def test_a_damaged_file_raises_with_the_good_frames_on_the_error(fli, spoil, error, good):
    with pytest.raises(error) as raised:
        vumo.read(spoil(fli.data))
    check_arrays(raised.value.partial, fli, good)


def test_past_max_bytes_it_raises_memory_error(flc):
    per_frame = flc.width * flc.height + 768 + 8
    with pytest.raises(MemoryError):
        vumo.read(flc.path, max_bytes=4 * per_frame - 1)
    check_arrays(vumo.read(flc.path, max_bytes=4 * per_frame), flc)


def test_the_arrays_outlive_the_animation_and_are_their_own(fli):
    with vumo.open(fli.path) as animation:
        frames = animation.read()
    frames.pixels[0, 0, 0] ^= 0xFF  # the caller's own memory, to change at will
    again = vumo.read(fli.path)
    assert again.pixels[0, 0, 0] != frames.pixels[0, 0, 0]
    assert not numpy.shares_memory(frames.pixels, again.pixels)


@pytest.mark.parametrize("kind", ["fli", "flc"])
def test_lent_frames_show_each_picture_exactly(tmp_path, kind):
    written = write_fli(tmp_path, 9) if kind == "fli" else write_flc(tmp_path, 40)
    with vumo.open(written.path) as animation:
        for frame in animation.frames(copy=False):
            array = numpy.asarray(frame.pixels)
            assert array.tobytes() == written.pictures[frame.index]
            assert not array.flags.writeable
            assert frame.palette == written.palettes[frame.index]
            del array


# What keeps a lent picture exported into the next step.
HOLDERS = [lambda frame: numpy.asarray(frame.pixels), lambda frame: frame.pixels,
           lambda frame: memoryview(frame)]


@pytest.mark.parametrize("hold", HOLDERS)
def test_the_next_step_refuses_while_the_lent_picture_is_held(fli, hold):
    with vumo.open(fli.path) as animation:
        frames = animation.frames(copy=False)
        first = next(frames)
        held = hold(first)
        with pytest.raises(BufferError):
            next(frames)
        # Refused, the step took nothing: the view still shows its own frame.
        assert bytes(memoryview(held).cast("B")) == fli.pictures[0]
        if isinstance(held, memoryview):
            held.release()
        del held
        second = next(frames)
        assert second.index == 1 and second.pixels.tobytes() == fli.pictures[1]
        # The first frame's step is over: its pixels are no longer to be had.
        with pytest.raises(BufferError):
            first.pixels
        with pytest.raises(BufferError):
            memoryview(first)


@pytest.mark.parametrize("step", [lambda a, lent: next(lent), lambda a, lent: next(a), lambda a, lent: a.read()],
                         ids=["lent", "owned", "read"])
def test_no_step_of_any_kind_writes_under_a_held_lent_picture(fli, step):
    with vumo.open(fli.path) as animation:
        lent = animation.frames(copy=False)
        held = numpy.asarray(next(lent).pixels)
        with pytest.raises(BufferError):
            step(animation, lent)
        assert held.tobytes() == fli.pictures[0]
        del held
        assert len(animation.read()) == 3


def test_owned_and_lent_frames_go_on_from_each_other(fli):
    with vumo.open(fli.path) as animation:
        first = next(animation)
        lent = next(animation.frames(copy=False))
        assert (first.index, lent.index) == (0, 1)
        assert lent.pixels.tobytes() == fli.pictures[1]
        rest = list(animation)
    assert [f.index for f in rest] == [2, 3]
    assert [f.pixels.tobytes() for f in rest] == fli.pictures[2:]
    assert first.pixels.tobytes() == fli.pictures[0]


def test_a_lent_picture_outlives_the_close(fli):
    animation = vumo.open(fli.path)
    frame = next(animation.frames(copy=False))
    array = numpy.asarray(frame.pixels)
    animation.close()
    del frame
    assert array.tobytes() == fli.pictures[0]


MISUSE = {
    "next": lambda a: next(a),
    "list": lambda a: list(a),
    "read": lambda a: a.read(),
    "frames": lambda a: a.frames(),
    "lent frames": lambda a: a.frames(copy=False),
    "step of lent frames got before": None,
}


@pytest.mark.parametrize("use", MISUSE.keys())
def test_every_call_on_a_closed_animation_raises_value_error(fli, use):
    animation = vumo.open(fli.path)
    lent = animation.frames(copy=False)
    animation.close()
    call = MISUSE[use] or (lambda a: next(lent))
    with pytest.raises(ValueError, match="closed"):
        call(animation)


class Stream(io.RawIOBase):
    """A file object over `data` that gives at most `most` bytes a read, and at the read after
    `fail_after` bytes gives `failure` (an exception to raise, or a value to return) instead."""

    def __init__(self, data, most=1 << 30, fail_after=None, failure=None):
        self.data, self.most, self.fail_after, self.failure = data, most, fail_after, failure
        self.at = 0

    def readable(self):
        return True

    def read(self, size=-1):
        assert size >= 0, "read to the end"
        if self.fail_after is not None and self.at >= self.fail_after:
            if isinstance(self.failure, BaseException):
                raise self.failure
            return self.failure
        piece = self.data[self.at:self.at + min(size, self.most)]
        self.at += len(piece)
        return piece


@pytest.mark.parametrize("most", [1, 3, 1000])
def test_a_file_object_that_gives_short_reads_gives_every_frame(written, most):
    check_arrays(vumo.read(Stream(written.data, most)), written)
    with vumo.open(Stream(written.data, most)) as animation:
        assert [f.pixels.tobytes() for f in animation] == written.pictures


class Refused(Exception):
    pass


@pytest.mark.parametrize("failure, error", [
    (Refused("the disk went away"), Refused),
    ("text", TypeError),
    (None, BlockingIOError),
    (42, TypeError),
])
@pytest.mark.parametrize("where", ["header", "frame 3"])
def test_a_file_object_that_fails_raises_a_python_error_after_the_frames_before(fli, failure, error, where):
    fail_after = 0 if where == "header" else struct.unpack_from("<I", fli.data, 128)[0] + 128 + 20
    stream = Stream(fli.data, 1000, fail_after, failure)
    if where == "header":
        with pytest.raises(error):
            vumo.open(stream)
        return
    got = []
    with pytest.raises(error):
        for frame in vumo.open(stream):
            got.append(frame.pixels.tobytes())
    assert got and got == fli.pictures[:len(got)] and len(got) < 4
    with pytest.raises(error) as raised:
        vumo.read(Stream(fli.data, 1000, fail_after, failure))
    assert [p.tobytes() for p in raised.value.partial.pixels] == got


def test_a_file_object_that_gives_more_than_asked_raises(fli):
    class Generous(Stream):
        def read(self, size=-1):
            return self.data
    with pytest.raises(ValueError, match="gave"):
        vumo.open(Generous(fli.data))


def endless_stream_claiming_a_huge_frame(folder, claimed=200 << 20):
    """A FLC header, then a frame that claims `claimed` bytes and zeros for ever after it."""
    written = write_flc(folder, 2)
    head = bytearray(written.data[:128 + 16])
    struct.pack_into("<I", head, 128, claimed)

    class Endless(Stream):
        def read(self, size=-1):
            assert size >= 0, "read to the end"
            if self.at >= 64 << 20:
                raise Refused("64 MiB sent")  # the test's own guard
            piece = bytes(head[self.at:self.at + size]) if self.at < len(head) else bytes(min(size, 1 << 20))
            self.at += len(piece)
            return piece

    return Endless(b"")


def test_a_stream_is_read_only_as_far_as_the_frames_need(tmp_path):
    stream = endless_stream_claiming_a_huge_frame(tmp_path)
    with vumo.open(stream) as animation:
        assert (animation.kind, animation.width) == ("FLC", 37)
        assert stream.at <= 4096
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
        with pytest.raises(Refused):
            next(animation)
    # What the frame held grew with what arrived, not with what it claimed (the sanitizers' own
    # memory, kept back for their checks, is no measure of it).
    if "libasan" not in os.environ.get("LD_PRELOAD", ""):
        grown = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024 - before
        assert grown < 4 * stream.at


def test_a_stream_frame_larger_than_any_picture_needs_is_damaged_before_it_is_read(tmp_path):
    stream = endless_stream_claiming_a_huge_frame(tmp_path, claimed=0xFFFFFFFF)
    with vumo.open(stream) as animation:
        with pytest.raises(vumo.DamagedError):
            next(animation)
    assert stream.at <= 4096
