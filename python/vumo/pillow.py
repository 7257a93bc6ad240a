"""Pillow reads FLI and FLC files through vumo once this module is imported:

    import vumo.pillow
    from PIL import Image
    with Image.open("walk.flc") as image:
        image.save("walk.gif", save_all=True)

Every frame is a "P" image with its own palette, in the colours vumo shows; seek() goes to any
frame, forwards or back; info["duration"] is each frame's time in whole milliseconds, rounded so
that their running sum keeps within a millisecond of the exact start times, however long the file;
info["loop"] is 0, for ever. Saved with save_all to GIF, the frames are timed as vumo-fliexport
times them, in hundredths whose running sum keeps within half a hundredth of the exact starts
(gif_durations()), unless a duration is given. This reader is tried before any other, whichever of them was imported
first; register() does it again, should another reader have been put in front since.
"""

import io
from fractions import Fraction

from PIL import GifImagePlugin, Image, ImageFile, ImagePalette  # noqa: F401 (GIF's saver is wrapped)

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


class VumoImageFile(ImageFile.ImageFile):
    """A FLI or FLC animation, decoded by vumo, one frame at a time."""

    format = FORMAT
    format_description = "FLI/FLC animation (vumo)"

    def _open(self):
        self._data = self.fp.read()
        self._animation = vumo.open(self._data)
        if self._animation.frame_count <= 0:
            # No picture to be an image of: Pillow says it cannot identify the file.
            raise SyntaxError("the file holds no frames")
        self.format = self._animation.kind
        self._size = (self._animation.width, self._animation.height)
        self._set_mode("P")
        self.info["loop"] = 0
        self._frame = None
        self._go_to(0)

    def _set_mode(self, mode):
        # Pillow 10.1 and later keep the mode as _mode, behind a read-only property.
        if isinstance(getattr(type(self), "mode", None), property):
            self._mode = mode
        else:
            self.mode = mode

    @property
    def n_frames(self):
        return max(self._animation.frame_count, 0) if self._animation else 0

    @property
    def is_animated(self):
        return self.n_frames > 1

    def seek(self, frame):
        if not self._seek_check(frame):
            return
        self._go_to(frame)

    def tell(self):
        return self._frame.index

    def _go_to(self, index):
        # The decoder only goes forwards: back means from the start again, from the bytes kept.
        if self._frame is not None and index < self._frame.index:
            self._animation.close()
            self._animation = vumo.open(self._data)
            self._frame = None
        while self._frame is None or self._frame.index < index:
            self._frame = next(self._animation)
        frame = self._frame
        units, unit = self._animation.pause_units, self._animation.time_unit
        self.info["duration"] = _start_ms(frame.index + 1, units, unit) - _start_ms(frame.index, units, unit)
        self.palette = ImagePalette.raw("RGB", frame.palette)
        self.tile = [(_DECODER, (0, 0) + self.size, 0, (frame,))]
        # Loading a tile wants a file to hand the decoder, and lets it go afterwards; the pixels
        # come with the tile, so each frame's load gets an empty one. The file itself was read
        # whole when it was opened.
        if self.fp is None:
            self.fp = io.BytesIO()


class _VumoDecoder(ImageFile.PyDecoder):
    """Puts a decoded frame's pixels into the image: the frame comes as the tile's argument."""

    _pulls_fd = True

    def decode(self, buffer):
        (frame,) = self.args
        self.set_as_raw(frame.pixels.tobytes(), "P")
        return -1, 0


_DECODER = "vumo"


def gif_durations(image):
    """The frames' durations for a GIF, in ms: whole hundredths of a second, each the difference of
    two starts rounded to the hundredth on their own, as vumo-fliexport times its GIFs. Pillow's
    GIF writer cuts each frame's duration down to hundredths by itself, and over a long file the
    error would add up."""
    animation = image._animation
    units, unit = animation.pause_units, animation.time_unit
    return [10 * (_start_in(k + 1, units, unit, 100) - _start_in(k, units, unit, 100)) for k in range(image.n_frames)]


def _gif_saver(save_all):
    def save_all_with_exact_times(image, fp, filename):
        info = image.encoderinfo
        if isinstance(image, VumoImageFile) and "duration" not in info and not info.get("append_images"):
            info["duration"] = gif_durations(image)
        return save_all(image, fp, filename)

    save_all_with_exact_times.vumo = True
    return save_all_with_exact_times


def register():
    """Registers the reader, and puts it before every other that Pillow tries."""
    Image.register_open(FORMAT, VumoImageFile, _accept)
    Image.register_decoder(_DECODER, _VumoDecoder)
    # save(..., save_all=True) to GIF times the frames as the converter does, unless told otherwise.
    save_all = Image.SAVE_ALL.get("GIF")
    if save_all is not None and not getattr(save_all, "vumo", False):
        Image.register_save_all("GIF", _gif_saver(save_all))
    while FORMAT in Image.ID:
        Image.ID.remove(FORMAT)
    Image.ID.insert(0, FORMAT)


register()
