#!/usr/bin/env python3
"""vumo-view in the terminal, end to end: the built viewer on a pseudo-terminal that this script
plays (terminal_test.py's terminals and runs), with no display, so that no window can be shown.

    view_terminal_test.py [--list | --case NAME] VUMO_VIEW MAKE_FIXTURE MAKE_FLC_FIXTURE

Each picture is read back from what the terminal was sent and compared with the fixture's.
Exits 77 (skipped) where `timeout` is missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile

import terminal_stream as ts
from suite import chosen, run_cases
from terminal_test import DIRECT, KITTY, PLAIN, SIXEL, SKIPPED, Failure, PtyRun, check
from view_test import fli_fixture, flc_fixture

LIMIT = 20


def status_line(run):
    """The text of the line below the picture, where the viewer writes its status."""
    screen = run.screen
    lines = sorted({line for (line, _) in screen.cells})
    texts = [screen.text_of(line) for line in lines]
    return next((t for t in reversed(texts) if "vumo-view" in t), "")


def wait_for_status(run, part, limit=LIMIT):
    try:
        run.run_until(lambda: part in status_line(run), limit)
    except Failure:
        raise Failure(f"no {part!r} on the status line: {status_line(run)!r}")


def press(run, keys):
    os.write(run.master, keys)


class Cases:
    def __init__(self, view, make_fixture, make_flc_fixture, where):
        self.view, self.make_fixture, self.make_flc_fixture, self.where = view, make_fixture, make_flc_fixture, where

    def flc(self, name, width, height, frames, ms, aspect=None):
        return flc_fixture(self.make_flc_fixture, self.where, name, width, height, frames, ms, aspect)

    def fli(self, name, frames, speed, damaged=None):
        return fli_fixture(self.make_fixture, self.where, name, frames, speed, damaged)

    def end(self, run, keys=b"q"):
        press(run, keys)
        status, err, settings = run.finish()
        check(settings == run.settings, "the terminal's settings were not given back")
        check(run.screen.cursor_visible, "the cursor was not shown again")
        return status, err

    def half_blocks_exact(self):
        """Two pixels a cell, every one exact, for pictures that fit; the status line below."""
        for name, width, height in [("small.flc", 40, 30), ("odd.flc", 33, 17)]:
            path, expected = self.flc(name, width, height, 3, 10)
            run = PtyRun(self.view, [path], DIRECT, 0)
            wait_for_status(run, "frame 3 of 3")
            rows = ts.half_block_rgb(run.screen.cells, run.screen.top, 0, width, height)
            wrong = ts.rgb_differences(rows, expected, width, height)
            check(not wrong, f"{name}: {wrong}")
            status, err = self.end(run)
            check((status, err) == (0, ""), f"{name}: ended with {status}, {err!r}")

    def kitty_picture(self):
        """The picture whole in one kitty image of its own size, in a box of its shape."""
        path, expected = self.flc("kitty.flc", 64, 40, 2, 10)
        run = PtyRun(self.view, [path], KITTY, 0)
        wait_for_status(run, "frame 2 of 2")
        image = run.screen.images[-1]
        check(ts.kitty_rgb(image, 64, 40) == expected, "the last kitty picture is not the file's last frame")
        cols, rows = int(image["keys"]["c"]), int(image["keys"]["r"])
        w, h = cols * run.screen.cell_w, rows * run.screen.cell_h
        check(abs(w * 40 - h * 64) <= run.screen.cell_w * 40 + run.screen.cell_h * 64, f"a box of {w} x {h}")
        status, _ = self.end(run)
        check(status == 0, f"status {status}")

    def sixel_at_its_shape(self):
        """Sixel at the largest whole factor, rows repeated by the pixels' shape, every pixel exact."""
        path, expected = self.flc("sixel.flc", 50, 30, 2, 10, (2, 1))
        run = PtyRun(self.view, [path], SIXEL, 0)
        wait_for_status(run, "frame 2 of 2")
        width, height, registers, pixels = ts.sixel_pixels(run.screen.images[-1]["data"])
        factor = width // 50
        check((width, height) == (50 * factor, 60 * factor) and factor >= 4, f"a sixel image of {width} x {height}")
        for y in range(height):
            for x in range(width):
                i = 3 * ((y // (2 * factor)) * 50 + x // factor)
                want = tuple((c * 100 + 127) // 255 for c in expected[i:i + 3])
                check(registers.get(pixels[y][x]) == want, f"pixel ({x}, {y}) shows {registers.get(pixels[y][x])}")
        status, _ = self.end(run)
        check(status == 0, f"status {status}")

    def keys_and_faults(self):
        """Steps through the keys, a damaged file's message on the status line and, once the
        terminal is given back, on standard error; the next file after a key."""
        damaged, _ = self.fli("damaged.fli", 5, 1, 3)
        path, expected = self.flc("keys.flc", 40, 30, 6, 40)
        third = self.flc("keys3.flc", 40, 30, 3, 40)[1]
        run = PtyRun(self.view, ["--paused", damaged, path], DIRECT, 0)
        wait_for_status(run, "frame 1 of 5")
        press(run, b" ")
        wait_for_status(run, "File internally damaged")
        press(run, b"x")
        wait_for_status(run, "keys.flc - frame 1 of 6")
        for keys, part in [(b"\x1b[C", "frame 2 of 6"), (b"\x1b[C\x1b[C", "frame 4 of 6"), (b"\x1b[D", "frame 3 of 6"),
                           (b"+", " - 2x"), (b"0", "frame 3 of 6 - 0.08 s - paused")]:
            press(run, keys)
            wait_for_status(run, part)
        rows = ts.half_block_rgb(run.screen.cells, run.screen.top, 0, 40, 30)
        check(not ts.rgb_differences(rows, third, 40, 30), "frame 3 after a step back")
        status, err = self.end(run, b"\x1b")
        check(status == 1, f"status {status}")
        check(err == f"vumo-view: {damaged}: File internally damaged\n", f"standard error: {err!r}")

    def fitted_in(self):
        """A picture larger than the terminal is fitted in, the status line still on screen."""
        path, _ = self.flc("large.flc", 320, 200, 2, 10)
        run = PtyRun(self.view, [path], PLAIN, 0)
        wait_for_status(run, "frame 2 of 2")
        widest = max(col for (_, col) in run.screen.cells)
        check(widest < PLAIN.cols, f"drawn as far as column {widest}")
        status, _ = self.end(run)
        check(status == 0, f"status {status}")


CASES = ["half_blocks_exact", "kitty_picture", "sixel_at_its_shape", "keys_and_faults", "fitted_in"]


def main():
    names, args = chosen(CASES)
    if len(args) != 3:
        print(__doc__.strip().splitlines()[3].strip(), file=sys.stderr)
        return 2
    if shutil.which("timeout") is None:
        print("skipped: missing timeout")
        return SKIPPED
    view, make_fixture, make_flc_fixture = (os.path.abspath(p) for p in args)
    with tempfile.TemporaryDirectory(prefix="vumo-view-terminal-") as where:
        cases = Cases(view, make_fixture, make_flc_fixture, where)
        return run_cases(names, lambda name: getattr(cases, name)(),
                         (Failure, ts.Garbage, subprocess.SubprocessError, OSError))


if __name__ == "__main__":
    sys.exit(main())
