"""Pillow reads FLI and FLC files through vumo once this module is imported:

    import vumo.pillow
    from PIL import Image
    with Image.open("walk.flc") as image:
        vumo.pillow.save_gif(image, "walk.gif")     # vumo's exact times
        image.save("walk.webp", save_all=True)      # Pillow's own writer

Every frame is a "P" image with its own palette, in the colours vumo shows; seek() goes to any
frame, forwards or back, and the frame is decoded when Pillow loads it; info["duration"] is each
frame's time in whole milliseconds, rounded so that their running sum keeps within a millisecond
of the exact start times, however long the file; info["loop"] is 0, for ever.

save_gif() writes the GIF that vumo-fliexport writes: times in hundredths whose running sum keeps
within half a hundredth of the exact starts, and a pause longer than a GIF delay holds (655.35 s)
split over pictures that redraw one pixel. A plain save(..., save_all=True) to GIF takes Pillow's
own rounding instead: each duration cut down to hundredths on its own, so that over a long file the
error adds up, and a pause past 655.35 s cannot be written at all.

This reader is tried before any other, whichever of them was imported first; register() does it
again, should another reader have been put in front since.
"""

import os
import shutil
import tempfile
from fractions import Fraction

from PIL import Image, ImageFile, ImagePalette

import vumo

FORMAT = "VUMO"
_MAGICS = (b"\x11\xaf", b"\x12\xaf")  # the header's type word: FLI, FLC


def _accept(prefix):
    return prefix[4:6] in _MAGICS


def _start_in(index, pause_units, time_unit, per_second):
    """Frame index's start in whole units of 1/per_second s, the nearest to the exact one (halves
    up), as the converter rounds it."""
    exact = Fraction(index * pause_units) * time_unit * per_second
    return int(exact + Fraction(1, 2))


def _start_ms(index, pause_units, time_unit):
    return _start_in(index, pause_units, time_unit, 1000)


class _FileAt:
    """The image's file, read on from a position of its own: Pillow moves the file object as it
    loads, and the animation must read on from where it stopped."""

    def __init__(self, fp, at):
        self._fp, self._at = fp, at

    def read(self, size):
        self._fp.seek(self._at)
        data = self._fp.read(size)
        self._at += len(data)
        return data


class VumoImageFile(ImageFile.ImageFile):
    """A FLI or FLC animation, decoded by vumo, one frame at a time as Pillow loads it."""

    format = FORMAT
    format_description = "FLI/FLC animation (vumo)"
    # The file stays open for the frames after this one; close() lets go of it.
    _close_exclusive_fp_after_loading = False

    def _open(self):
        # Only the header is read here; the frames are decoded by load().
        self._fp = self.fp
        self._start = self.fp.tell()
        self._animation = self._opened()
        if self._animation.frame_count <= 0:
            # No picture to be an image of: Pillow says it cannot identify the file.
            raise SyntaxError("the file holds no frames")
        self.format = self._animation.kind
        self._size = (self._animation.width, self._animation.height)
        self._set_mode("P")
        self.info["loop"] = 0
        self._frame = None  # the last frame decoded
        self._prepare(0)

    def _opened(self):
        return vumo.open(_FileAt(self._fp, self._start))

    def _set_mode(self, mode):
        # Pillow 10.1 and later keep the mode as _mode, behind a read-only property.
        if isinstance(getattr(type(self), "mode", None), property):
            self._mode = mode
        else:
            self.mode = mode

    @property
    def n_frames(self):
        return max(self._animation.frame_count, 0)

    @property
    def is_animated(self):
        return self.n_frames > 1

    def seek(self, frame):
        if not self._seek_check(frame):
            return
        # Loading lets go of the file object; the next frame's load wants it again.
        self.fp = self._fp
        self._prepare(frame)

    def tell(self):
        return self._index

    def _prepare(self, index):
        """Makes frame index the one that load() decodes."""
        self._index = index
        units, unit = self._animation.pause_units, self._animation.time_unit
        self.info["duration"] = _start_ms(index + 1, units, unit) - _start_ms(index, units, unit)
        self.tile = [(_DECODER, (0, 0) + self.size, 0, (self,))]

    def _decoded(self):
        """Frame _index, decoded. The decoder only goes forwards: back means from the start
        again."""
        if self._frame is not None and self._index < self._frame.index:
            self._animation.close()
            self._animation = self._opened()
            self._frame = None
        while self._frame is None or self._frame.index < self._index:
            self._frame = next(self._animation)
        return self._frame


class _VumoDecoder(ImageFile.PyDecoder):
    """Decodes the image's frame into it, with its palette; the image comes as the tile's argument."""

    _pulls_fd = True

    def decode(self, buffer):
        (image,) = self.args
        frame = image._decoded()
        self.set_as_raw(frame.pixels.tobytes(), "P")
        image.palette = ImagePalette.raw("RGB", frame.palette)
        return -1, 0


_DECODER = "vumo"


def gif_durations(image):
    """The frames' durations for a GIF, in ms: whole hundredths of a second, each the difference of
    two starts rounded to the hundredth on their own, as vumo-fliexport times its GIFs (before it
    splits a pause that a GIF delay cannot hold). Pillow's GIF writer cuts each frame's duration
    down to hundredths by itself, and over a long file the error would add up."""
    animation = image._animation
    units, unit = animation.pause_units, animation.time_unit
    return [10 * (_start_in(k + 1, units, unit, 100) - _start_in(k, units, unit, 100)) for k in range(image.n_frames)]


def save_gif(image, path, **options):
    """Writes the animation that image (opened through this plugin) holds to the GIF path as
    vumo-fliexport writes it: its own code, with vumo's exact times (hundredths summed without
    drift) and each pause longer than a GIF delay holds split over pictures that redraw one pixel.
    options are vumo.export's (once=True, min_delay=0, scale=2, ...). Returns the converter's line.
    The GIF has the file's own frames, whatever has been done to image since it was opened.
    """
    if not isinstance(image, VumoImageFile):
        raise TypeError(f"save_gif takes an image that vumo.pillow opened, not {type(image).__name__}")
    if not os.fsdecode(path).lower().endswith(".gif"):
        raise ValueError("save_gif writes a GIF: the name must end in .gif")
    if image.filename and os.path.isfile(image.filename):
        return vumo.export(image.filename, path, **options)
    # Opened from a file object: the converter reads a copy of its bytes.
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, "animation.flc" if image.format == "FLC" else "animation.fli")
        with open(copy, "wb") as out:
            image._fp.seek(image._start)
            shutil.copyfileobj(image._fp, out)
        return vumo.export(copy, path, **options)


def register():
    """Registers the reader, and puts it before every other that Pillow tries."""
    Image.register_open(FORMAT, VumoImageFile, _accept)
    Image.register_decoder(_DECODER, _VumoDecoder)
    while FORMAT in Image.ID:
        Image.ID.remove(FORMAT)
    Image.ID.insert(0, FORMAT)


register()
