# SPDX-License-Identifier: MIT
"""vumo: the frames of FLI and FLC animations exactly as vumo shows them.

    import vumo
    frames = vumo.read("walk.flc")          # the whole file as numpy arrays
    frames.pixels                           # frames x height x width colour indices, uint8
    with vumo.open("walk.fli") as animation:
        for frame in animation:             # or one frame at a time
            use(frame.pixels, frame.palette, frame.start)

read() decodes a whole file at once, in C++ without the interpreter's lock, into numpy arrays:
pixels (frames x height x width), palettes (frames x 256 x 3, 8-bit RGB), starts (int64, in the
file's own unit) and time_unit (that unit in seconds, a Fraction).

open() reads a file by its path, from a binary file object (whose read() is called as the frames
need bytes, never to its end first) or from bytes, and gives an Animation: its size, kind ("FLI"
or "FLC"), header speed, pause and pixel aspect, and its frames, one by one, as an iterator. Each
Frame owns its picture (a read-only buffer of height x width colour indices), its colours (768
bytes of 8-bit RGB) and its times, in seconds and exact in the file's own unit;
frame.to_image() makes a Pillow image of it. animation.frames(copy=False) lends each frame the
decoder's own picture instead, until the next step. A file that cannot be read raises an Error of
its kind, with the player's message and code; frames before a fault are still delivered, and the
iteration raises at the step that fails (read() puts them on the exception, as error.partial).
Decoding lets go of the interpreter's lock, so threads decode several files at once.

write() makes a FLI or FLC file of numpy arrays or of frames one by one, as vumo-fliwrite does;
export() converts a file to GIF, WebP or PNG frames as vumo-fliexport does; import vumo.pillow
lets Pillow open FLI and FLC files through vumo.
"""

import io
import os
from dataclasses import dataclass
from fractions import Fraction

from . import _vumo

__version__ = _vumo.__version__
__license__ = "MIT"

__all__ = ["open", "read", "write", "export", "Animation", "Frame", "Frames", "Error", "CannotOpenError", "WrongTypeError",
           "DamagedError", "TooShortError", "ExportError"]

Frame = _vumo.Frame


class Error(Exception):
    """A file vumo cannot play, or cannot play to the end.

    message is the player's own text, code its result code (negative), or None where the failure
    has none.
    """

    def __init__(self, message, code=None):
        super().__init__(message)
        self.message = message
        self.code = code


class CannotOpenError(Error):
    """The file cannot be opened or read (code -3)."""


class WrongTypeError(Error):
    """The file is not a FLI or FLC animation, or not one vumo plays (codes -5 and -7)."""


class DamagedError(Error):
    """The file is damaged: a header or frame that cannot be right (code -6)."""


class TooShortError(Error):
    """The file ends before its header or a frame does (code -8)."""


class ExportError(Error):
    """export() could not write its output; message is the converter's line."""


@dataclass(frozen=True)
class Frames:
    """A whole animation, or what could be read of it, as numpy arrays.

    pixels     frames x height x width colour indices, uint8, rows from the top
    palettes   frames x 256 x 3: each frame's colours as vumo shows them, 8-bit RGB, uint8
    starts     each frame's start, int64, exact in the file's own unit (starts * time_unit is in
               seconds)
    time_unit  that unit in seconds, a Fraction: 256/1193182 for FLI, 1/1000 for FLC
    """

    pixels: object
    palettes: object
    starts: object
    time_unit: Fraction

    def __len__(self):
        return len(self.pixels)


def _available_memory():
    """The memory the system says is available, in bytes: MemAvailable, else the free pages."""
    try:
        with io.open("/proc/meminfo") as meminfo:
            for line in meminfo:
                if line.startswith("MemAvailable:"):
                    return int(line.split()[1]) * 1024
    except (OSError, ValueError, IndexError):
        pass
    return os.sysconf("SC_AVPHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")


_ERRORS = {-3: CannotOpenError, -5: WrongTypeError, -7: WrongTypeError, -6: DamagedError, -8: TooShortError}


def _error(code, message):
    return _ERRORS.get(code, Error)(message, code)


class Animation:
    """An open animation: its facts, and its frames in playback order as an iterator.

    Frames 1 to frame_count, then for each further pass the ring frame and frames 2 to
    frame_count, as vumo plays a loop. Used as a context manager, it closes on leaving.

    kind          "FLI" (320 x 200, 6-bit colours, times in clock units) or "FLC" (any size,
                  8-bit colours, times in milliseconds)
    width, height the size of every picture, in pixels
    frame_count   the header's count of frames (a FLI file's is signed: 0 or less means none)
    speed         the header's speed as stored: FLI, the pause in units of 65 clock units;
                  FLC, in milliseconds
    pause         the pause between frames, in seconds
    pause_units   the same, exact in the file's own unit
    time_unit     that unit in seconds, a Fraction: 256/1193182 for FLI, 1/1000 for FLC
    pixel_aspect  (across, down): across pixels across are as long as down pixels down
    """

    def __init__(self, decoder):
        self._decoder = decoder
        if decoder.code < 0:
            error = _error(decoder.code, decoder.message)
            decoder.close()
            raise error
        self.kind = decoder.kind
        self.width = decoder.width
        self.height = decoder.height
        self.frame_count = decoder.frame_count
        self.speed = decoder.speed
        self.pause = decoder.pause_seconds
        self.pause_units = decoder.pause_units
        self.time_unit = Fraction(*decoder.time_unit)
        self.pixel_aspect = decoder.pixel_aspect

    def __iter__(self):
        # The decoder is the iterator itself: each step is its own, with no Python call between.
        return self._decoder

    def frames(self, copy=True):
        """The frames from here on, as an iterator. With copy=True (as iterating the animation
        itself) each frame owns its picture, and list() of them keeps them all. With copy=False
        each frame's pixels are the decoder's own picture, read-only, lent until the next step:
        the next step raises BufferError while a view of them (numpy.asarray(frame.pixels), a
        memoryview) is still held, so that no view ever shows another frame's pixels; let go of
        it (del, memoryview.release()) first. A frame's pixels asked for after its step raise
        BufferError too."""
        self._check_open()
        return self._decoder if copy else self._decoder.lent_frames()

    def read(self, max_bytes=None):
        """The frames from here on, all at once, as Frames of numpy arrays, decoded in C++
        without the interpreter's lock. The arrays grow to the frames actually decoded (a header's
        frame count is only a claim); past max_bytes in all (by default, the memory the system says
        is available) it raises MemoryError. A file that fails raises its Error with the frames
        before the fault as error.partial."""
        self._check_open()
        limit = _available_memory() if max_bytes is None else max_bytes
        if limit < 0:
            raise ValueError("max_bytes cannot be negative")
        (pixels, palettes, starts), code, message, file_error = self._decoder.read_all(limit)
        frames = Frames(pixels, palettes, starts, self.time_unit)
        error = file_error if file_error is not None else (_error(code, message) if code < 0 else None)
        if error is not None:
            try:
                error.partial = frames
            except AttributeError:
                pass  # an exception of the file object's that takes no attributes
            raise error
        return frames

    def _check_open(self):
        if self._decoder.closed:
            raise ValueError("the animation is closed")

    def __next__(self):
        """The next frame; StopIteration after the last, the file's Error where a frame fails,
        ValueError once closed."""
        return next(self._decoder)

    @property
    def frames_decoded(self):
        """How many frames have been handed out."""
        return self._decoder.frames_decoded

    @property
    def closed(self):
        return self._decoder.closed

    def close(self):
        """Lets go of the file and the decoder; any further step raises ValueError. A picture
        lent by frames(copy=False) keeps what it needs until it goes."""
        self._decoder.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __repr__(self):
        return f"<vumo.Animation {self.kind} {self.width}x{self.height}, {self.frame_count} frames>"


def open(source, passes=1):
    """Opens an animation: source is a path (str or os.PathLike), a binary file object (read from
    where it stands, its read() called as the frames need bytes: a stream is never read to its end
    first) or the file's bytes (bytes, bytearray, memoryview). passes is how many times to play it
    through (1 when fewer are asked).

    Raises the Error of its kind when the file cannot be opened or is not an animation vumo plays;
    what a file object's read() raises comes through as it is, and one that gives str raises
    TypeError.
    """
    if isinstance(source, (str, os.PathLike)):
        return Animation(_vumo.open_path(os.fsdecode(source), passes, _error))
    if isinstance(source, (bytes, bytearray, memoryview)):
        return Animation(_vumo.open_bytes(source, passes, _error))
    if isinstance(source, io.TextIOBase):
        raise TypeError("vumo.open needs a file opened in binary mode")
    if hasattr(source, "read"):
        return Animation(_vumo.open_file(source, passes, _error))
    raise TypeError(f"vumo.open takes a path, a binary file or bytes, not {type(source).__name__}")


def read(source, passes=1, max_bytes=None):
    """The whole animation at source (as open() takes it) as Frames of numpy arrays: pixels,
    palettes, starts and time_unit (see Animation.read)."""
    with open(source, passes) as animation:
        return animation.read(max_bytes)


def write(path, pixels, palettes=None, *, ms=None, speed=None, flc=None, aspect=None):
    """Writes a FLI or FLC file of the frames as vumo-fliwrite does (its own writer, rules and
    files) and returns path.

    pixels    frames x height x width colour indices (a numpy array, or anything numpy takes),
              or an iterable of frames, each a height x width array or a vumo.Frame, so that a
              long animation need not fit in memory (vumo.open(...) and frames(copy=False) too)
    palettes  256 x 3 (or 768) 8-bit components for every frame, frames x 256 x 3 or an
              iterable of them for one a frame; None takes each vumo.Frame's own colours
    ms        an FLC file's pause in milliseconds; speed, the pause in units of 65 clock units
              (about 13.95 ms, a FLI header's speed; an FLC file gets it in milliseconds)
    flc       True for an FLC file even of 320 x 200 frames; frames of any other size make one
              anyway, and flc=False refuses them
    aspect    an FLC file's pixel shape, (across, down) or "across:down"

    A FLI file keeps 6-bit colours (each component to the nearest); an FLC file keeps 8-bit ones
    exactly. Raises ValueError for frames or options the writer refuses (the file is then not
    written) and OSError where the output cannot be written.
    """
    import numpy

    words = ["-o", os.fsdecode(path)]
    if speed is not None:
        words += ["-s", str(speed)]
    if ms is not None:
        words += ["--ms", str(ms)]
    if flc:
        words.append("--flc")
    if aspect is not None:
        words += ["--aspect", aspect if isinstance(aspect, str) else f"{aspect[0]}:{aspect[1]}"]
    writer = _vumo.Writer(words)
    one_palette, palette_of = _palettes(numpy, palettes)
    for index, item in enumerate(pixels):
        if isinstance(item, Frame):
            picture, own = item.pixels, item.palette
        else:
            picture, own = item, None
        picture = _indices(numpy, picture)
        if flc is False and index == 0 and picture.shape != (200, 320):
            raise ValueError(f"flc=False makes a FLI file, whose frames are 320 x 200, not "
                             f"{picture.shape[1]} x {picture.shape[0]}")
        palette = one_palette if one_palette is not None else palette_of(own)
        writer.add(picture, _indices(numpy, palette, "a palette's components", ndim=None))
        # A lent picture must be let go of before the next frame is asked for.
        del picture, item
    writer.finish()
    return path


def _palettes(numpy, palettes):
    """(the one palette for all frames, or None; a function that gives each next frame's). One
    palette is 768 values or 256 x 3; anything else of arrays is one a frame."""
    per_frame = None
    if isinstance(palettes, (bytes, bytearray, memoryview)):
        return palettes, None
    if palettes is not None:
        array = numpy.asarray(palettes) if isinstance(palettes, (list, tuple, numpy.ndarray)) else None
        if array is not None and (array.ndim == 1 or array.shape == (256, 3)):
            return array, None
        per_frame = iter(palettes if array is None else array)

    def next_palette(own):
        if per_frame is None:
            if own is None:
                raise ValueError("vumo.write needs palettes for frames that are arrays")
            return own
        try:
            return next(per_frame)
        except StopIteration:
            raise ValueError("fewer palettes than frames") from None

    return None, next_palette


def _indices(numpy, values, what="a frame's pixels", ndim=2):
    """values as a C-ordered uint8 array; ValueError where they are not whole numbers 0 to 255."""
    array = numpy.frombuffer(values, numpy.uint8) if isinstance(values, (bytes, bytearray)) else numpy.asarray(values)
    if ndim is not None and array.ndim != ndim:
        raise ValueError(f"{what} must be height x width colour indices, not an array of shape {array.shape}")
    if array.dtype != numpy.uint8:
        whole = array.dtype.kind in "iub" or (array.dtype.kind == "f" and numpy.array_equal(array, numpy.floor(array)))
        if not whole or (array.size and (array.min() < 0 or array.max() > 255)):
            raise ValueError(f"{what} must be whole numbers from 0 to 255")
        array = array.astype(numpy.uint8)
    return numpy.ascontiguousarray(array)


def export(source, output, **options):
    """Converts the animation at path source to output as vumo-fliexport does: the converter's own
    code, with its options and rules. output is OUT.gif, OUT.webp, a PNG name with one %d for the
    frame's number ('frames/%04d.png'), a pattern with %n for the input's name, or a folder (DIR/).
    Each option is the tool's long option with _ for -: format="webp", once=True, min_delay=0,
    scale=2, aspect="4:3", transparent=0, sheet=True; True gives the bare option, False or None
    leaves it out. vumo-fliexport --help and its manual page say what each does.

    Returns the converter's line (frames read, pictures written, bytes). Raises ValueError for
    options the converter refuses, the file's Error when it cannot be read, and ExportError when
    the output cannot be written.
    """
    args = ["-o", os.fsdecode(output)]
    for name, value in options.items():
        if name in ("help", "version", "output"):
            raise TypeError(f"vumo.export takes no option {name}")
        if value is None or value is False:
            continue
        args.append("--" + name.replace("_", "-"))
        if value is not True:
            args.append(str(value))
    # After "--" the converter takes every word as a file, whatever its first character.
    args += ["--", os.fsdecode(source)]
    result = _vumo.export(args)
    if result.ok:
        return result.line
    # The line says what failed; the file's own failure, where it was one, has its code too.
    try:
        with open(source) as animation:
            for _ in animation:
                pass
    except Error as error:
        raise error from None
    raise ExportError(result.line)


def _to_image(frame):
    """A Pillow image of the frame: mode "P", its picture with its palette."""
    from PIL import Image

    image = Image.frombytes("P", (frame.width, frame.height), frame.pixels.tobytes())
    image.putpalette(frame.palette, "RGB")
    return image


Frame.to_image = _to_image
