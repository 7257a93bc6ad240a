#!/usr/bin/env python3
"""vumo-view end to end: the built viewer on a virtual X display, as a person would see it.

    view_test.py [--list | --case NAME] VUMO_VIEW MAKE_FIXTURE MAKE_FLC_FIXTURE

Runs every case, or the one named (--list prints their names; tests/suite.py), on a virtual
display of its own (virtual_display.py); exits 77 (skipped) when the X tools it needs are
missing. Screenshots, keys and titles go through window_test.py's helpers (xwd, convert, xdotool).
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from suite import chosen
from virtual_display import run_on_virtual_display
from window_test import (PROMPT, SKIPPED, TOOLS, WINDOW_WAIT, Failure, Run, X, check, differences_in, run_drawn_cases,
                         screenshot, xdotool)

SCREEN = (1280, 1024)  # the virtual display's
# The window's two ways of drawing: on the CPU (under Xvfb, as the viewer chooses) and through
# SDL's renderer.
DRAWINGS = [None, "renderer"]


def flc_fixture(maker, where, name, width, height, frames, ms, aspect=None):
    """A FLC file from the fixture maker in `where`, and the picture of its last frame."""
    path, rgb = os.path.join(where, name), os.path.join(where, name + ".rgb")
    args = [maker, path, rgb, str(width), str(height), str(frames), str(ms)]
    subprocess.run(args + ([str(a) for a in aspect] if aspect else []), check=True, timeout=60)
    with open(rgb, "rb") as f:
        return path, f.read()


def fli_fixture(maker, where, name, frames, speed, damaged=None):
    """A FLI file from the fixture maker in `where` (damaged at frame `damaged`), and the picture
    of the frame that stays up at its end."""
    path, rgb = os.path.join(where, name), os.path.join(where, name + ".rgb")
    args = [maker, path, rgb, str(frames), str(speed)] + ([str(damaged)] if damaged else [])
    subprocess.run(args, check=True, timeout=60)
    with open(rgb, "rb") as f:
        return path, f.read()


def window_size(width, height, across, down, screen=SCREEN):
    """The size the window opens at: the largest multiple in 80 % of the screen, at least once."""
    def shown(m):
        w, h = width * m, height * m
        if down <= across:
            h = (2 * h * across + down) // (2 * down)
        else:
            w = (2 * w * down + across) // (2 * across)
        return w, h
    room = (screen[0] * 4 // 5, screen[1] * 4 // 5)
    m = max(1, min(room[0] // shown(1)[0], room[1] // shown(1)[1]))
    while m > 1 and (shown(m)[0] > room[0] or shown(m)[1] > room[1]):
        m -= 1
    return shown(m)


def fitted_box(area, width, height, across, down):
    """The largest box of the picture's shape in the area, centred."""
    W, H = width * down, height * across
    w = min(area[0], area[1] * W // H)
    h = min(area[1], w * H // W)
    return (area[0] - w) // 2, (area[1] - h) // 2, w, h


def differences(shot, expected, size, box):
    """Picture pixels sampled at their centres in `box`, and black everywhere around it."""
    return differences_in(shot, expected, size, box, 5)


def viewer_window():
    found = subprocess.run(["timeout", str(WINDOW_WAIT), "xdotool", "search", "--sync", "--onlyvisible", "--name",
                            "^vumo-view - "], capture_output=True, text=True).stdout.split()
    check(found, "no window of vumo-view")
    return int(found[0])


def title_of(window):
    return subprocess.run(["timeout", "10", "xdotool", "getwindowname", str(window)], capture_output=True,
                          text=True).stdout.strip()


def wait_for_title(window, part, limit=WINDOW_WAIT):
    deadline = time.monotonic() + limit
    while part not in title_of(window):
        check(time.monotonic() < deadline, f"no {part!r} in the title, which is {title_of(window)!r}")
        time.sleep(0.05)


def press(window, key):
    xdotool("windowfocus", "--sync", str(window))
    xdotool("key", key)


class Cases:
    def __init__(self, view, make_fixture, make_flc_fixture, where):
        self.view = view
        self.make_fixture = make_fixture
        self.make_flc_fixture = make_flc_fixture
        self.where = where
        self.x = X()
        self.runs = []
        self.drawing = None

    def flc(self, name, width, height, frames, ms, aspect=None):
        return flc_fixture(self.make_flc_fixture, self.where, name, width, height, frames, ms, aspect)

    def fli(self, name, frames, speed, damaged=None):
        return fli_fixture(self.make_fixture, self.where, name, frames, speed, damaged)

    def run(self, args):
        env = dict(os.environ)
        if self.drawing is not None:
            env["VUMO_WINDOW_DRAWING"] = self.drawing
        run = Run(self.view, args, env)
        self.runs.append(run)
        return run

    def end_leftovers(self):
        for run in self.runs:
            if run.alive():
                run.process.terminate()
                try:
                    run.process.wait(PROMPT)
                except subprocess.TimeoutExpired:
                    run.process.kill()
                    run.process.wait()
        self.runs = []

    def wait_for_picture(self, window, expected, size, shape, zoom=None, limit=WINDOW_WAIT):
        deadline = time.monotonic() + limit
        while True:
            shot = screenshot(window, self.where)
            box = zoom(shot[:2]) if zoom else fitted_box(shot[:2], size[0], size[1], *shape)
            wrong = differences(shot, expected, size, box)
            if not wrong:
                return shot
            if time.monotonic() > deadline:
                raise Failure(f"{len(wrong)} differences, first {wrong[:3]}")
            time.sleep(0.2)

    def shows_each_size_and_shape_exactly(self):
        """The last picture of FLC files of several sizes and pixel shapes, and a FLI file, each
        sharp at its shape in a window that opened at the largest multiple that fits."""
        rows = [
            ("square.flc", 64, 40, None, (1, 1)),
            ("odd.flc", 33, 17, None, (1, 1)),
            ("vga.flc", 320, 200, None, (6, 5)),
            ("tall pixels.flc", 50, 30, (2, 1), (2, 1)),
            ("wide pixels.flc", 40, 24, (1, 3), (1, 3)),
            ("large.flc", 640, 480, None, (1, 1)),
        ]
        for name, width, height, aspect, shape in rows:
            path, expected = self.flc(name, width, height, 3, 10, aspect)
            run = self.run([path])
            window = viewer_window()
            wait_for_title(window, "frame 3 of 3")
            shot = self.wait_for_picture(window, expected, (width, height), shape)
            check(shot[:2] == window_size(width, height, *shape),
                  f"{name}: the window is {shot[:2]}, not {window_size(width, height, *shape)}")
            press(window, "q")
            status, _, err = run.finish()
            check((status, err) == (0, ""), f"{name}: ended with {status}, {err!r}")
        path, expected = self.fli("vga.fli", 3, 1)
        run = self.run([path])
        window = viewer_window()
        wait_for_title(window, "frame 3 of 3")
        self.wait_for_picture(window, expected, (320, 200), (6, 5))
        press(window, "Escape")
        check(run.finish()[0] == 0, "Escape ends")

    def steps_back_and_on_exactly(self):
        """Right and Left one frame each way, Home, and Left at frame 1 with and without looping,
        each showing that frame's own picture (a file of k frames ends with frame k's)."""
        frames = 12
        path, _ = self.flc("steps.flc", 48, 30, frames, 40)
        pictures = {k: self.flc(f"steps{k}.flc", 48, 30, k, 40)[1] for k in (1, 3, 4, 12)}
        run = self.run(["--paused", path])
        window = viewer_window()
        for key, frame in [(None, 1), ("Right", 2), ("Right", 3), ("Right", 4), ("Left", 3), ("Home", 1),
                           ("Left", 1), ("l", 1), ("Left", 12), ("Right", 1)]:
            if key:
                press(window, key)
            wait_for_title(window, f"frame {frame} of {frames}")
            if frame in pictures:
                self.wait_for_picture(window, pictures[frame], (48, 30), (1, 1))
        press(window, "q")
        check(run.finish()[0] == 0, "q ends with 0")

    def pace_and_pause_in_the_title(self):
        path, _ = self.flc("pace.flc", 16, 16, 500, 1000)
        run = self.run([path, "--pace", "1/2"])
        window = viewer_window()
        wait_for_title(window, "- 1/2x")
        for key, part in [("plus", "frame 1 of 500 - 0.00 s"), ("plus", " - 2x"), ("0", "0.00 s"),
                          ("minus", " - 1/2x"), ("space", " - paused"), ("space", "s - 1/2x")]:
            press(window, key)
            wait_for_title(window, part)
        check(" - 1/2x" in title_of(window) and "paused" not in title_of(window), title_of(window))
        press(window, "0")
        deadline = time.monotonic() + WINDOW_WAIT
        while title_of(window).endswith("x"):
            check(time.monotonic() < deadline, "0 takes the pace back to the file's own")
            time.sleep(0.05)
        press(window, "question")
        run.wait_for_output("Space        pause, or go on")
        os.kill(run.process.pid, signal.SIGTERM)  # timeout hands it on to vumo-view
        check(run.finish()[0] == 128 + signal.SIGTERM, "SIGTERM ends with 143")

    def goes_through_a_list_with_faults(self):
        """A damaged file shows its good frames, then its message until a key; a file that is no
        FLIC is skipped; Page Up and Down (and p and n) go between files, stopping at the ends."""
        # Long enough that it is still playing when the keys come back to it.
        first, _ = self.flc("first.flc", 20, 10, 100, 50)
        damaged, before_damage = self.fli("damaged.fli", 5, 1, 3)
        not_flic = os.path.join(self.where, "notes.txt")
        with open(not_flic, "w") as f:
            f.write("not an animation at all, but long enough to have a header's worth of bytes in it" * 3)
        last, last_picture = self.flc("last.flc", 30, 20, 4, 10)
        run = self.run([first, damaged, not_flic, last])
        window = viewer_window()
        wait_for_title(window, "damaged.fli - ")
        wait_for_title(window, "damaged.fli - File internally damaged")
        self.wait_for_picture(window, before_damage, (320, 200), (6, 5))
        press(window, "x")
        wait_for_title(window, "last.flc - frame 4 of 4")
        self.wait_for_picture(window, last_picture, (30, 20), (1, 1))
        for key, part in [("Next", "last.flc - frame"), ("Prior", "damaged.fli"), ("p", "first.flc"),
                          ("Prior", "first.flc"), ("n", "damaged.fli")]:
            press(window, key)
            wait_for_title(window, part)
        self.x.ask_to_close(window)
        status, _, err = run.finish()
        lines = err.splitlines()
        check(status == 1, f"a file failed: status {status}")
        check(lines[:2] == [f"vumo-view: {damaged}: File internally damaged",
                            f"vumo-view: {not_flic}: Not correct type of file"], f"standard error: {err!r}")

    def zoom_keys(self):
        """1 shows one screen pixel a pixel; z the whole multiples in turn, then fitted again;
        these still work while the last frame is held."""
        path, expected = self.flc("zoom.flc", 64, 40, 2, 10)
        run = self.run([path])
        window = viewer_window()
        wait_for_title(window, "frame 2 of 2")
        self.wait_for_picture(window, expected, (64, 40), (1, 1))
        # Four times fits in 300 x 200, five times does not.
        xdotool("windowsize", "--sync", str(window), "300", "200")
        self.wait_for_picture(window, expected, (64, 40), (1, 1))

        def centred(size):
            return lambda area: ((area[0] - size[0]) // 2, (area[1] - size[1]) // 2, size[0], size[1])

        press(window, "1")
        self.wait_for_picture(window, expected, (64, 40), (1, 1), zoom=centred((64, 40)))
        press(window, "1")
        self.wait_for_picture(window, expected, (64, 40), (1, 1))
        for multiple in (1, 2, 3, 4, None):
            press(window, "z")
            zoom = centred((64 * multiple, 40 * multiple)) if multiple else None
            self.wait_for_picture(window, expected, (64, 40), (1, 1), zoom=zoom)
        press(window, "q")
        check(run.finish()[0] == 0, "q ends")

    def reads_a_pipe(self):
        """Standard input from a pipe is copied to a temporary file that has no name, so that
        going back works there too and nothing is left behind."""
        path, _ = self.flc("piped.flc", 24, 16, 6, 40)
        second = self.flc("piped2.flc", 24, 16, 2, 40)[1]
        spool = os.path.join(self.where, "spool")
        os.mkdir(spool)
        env = dict(os.environ, TMPDIR=spool)
        with open(path, "rb") as f:
            data = f.read()
        process = subprocess.Popen(["timeout", "-k", "5", "60", self.view, "--paused", "-"], stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        process.stdin.write(data)
        process.stdin.close()
        try:
            window = viewer_window()
            for key, frame in [("Right", 2), ("Right", 3), ("Left", 2)]:
                press(window, key)
                wait_for_title(window, f"frame {frame} of 6")
            self.wait_for_picture(window, second, (24, 16), (1, 1))
            check(os.listdir(spool) == [], f"named files in the temporary folder: {os.listdir(spool)}")
            press(window, "q")
            process.wait(timeout=PROMPT * 4)
            err = process.stderr.read()
            check((process.returncode, err) == (0, b""), f"ended with {process.returncode}, {err!r}")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()

    def fullscreen_and_back(self):
        """--fullscreen fills the screen with the picture fitted in; f gives the window back."""
        path, expected = self.flc("full.flc", 64, 40, 2, 10)
        run = self.run(["--fullscreen", path])
        window = viewer_window()
        wait_for_title(window, "frame 2 of 2")
        deadline = time.monotonic() + WINDOW_WAIT
        while screenshot(window, self.where)[:2] != SCREEN:
            check(time.monotonic() < deadline, f"not full screen: {screenshot(window, self.where)[:2]}")
            time.sleep(0.1)
        self.wait_for_picture(window, expected, (64, 40), (1, 1))
        press(window, "f")
        deadline = time.monotonic() + WINDOW_WAIT
        while screenshot(window, self.where)[:2] != window_size(64, 40, 1, 1):
            check(time.monotonic() < deadline, "f does not give the window back")
            time.sleep(0.1)
        self.wait_for_picture(window, expected, (64, 40), (1, 1))
        press(window, "q")
        check(run.finish()[0] == 0, "q ends")

    def usage(self):
        missing = os.path.join(self.where, "missing.flc")
        # A device of zeros is looked at, found no FLIC, and not copied on for ever.
        rows = [([], 2, "vumo-view: no file to play\n"), (["--pace", "3", "a.flc"], 2, None),
                (["--version"], 0, None), (["--help"], 0, None),
                (["/dev/zero"], 1, "vumo-view: /dev/zero: Not correct type of file\n"),
                ([missing], 1, f"vumo-view: {missing}: Can't find file\n")]
        for args, status, err in rows:
            got = Run(self.view, args).finish(limit=PROMPT * 2)
            check(got[0] == status, f"{args}: status {got[0]}")
            if err is not None:
                check(got[2].startswith(err), f"{args}: {got[2]!r}")
        check(Run(self.view, ["--version"]).finish()[1].startswith("vumo-view "), "--version names the program")


DRAWN_CASES = ["shows_each_size_and_shape_exactly", "steps_back_and_on_exactly", "zoom_keys", "fullscreen_and_back"]
UNDRAWN_CASES = ["pace_and_pause_in_the_title", "goes_through_a_list_with_faults", "reads_a_pipe", "usage"]


def case_names():
    names = list(UNDRAWN_CASES)
    for drawing in DRAWINGS:
        names += [case + ("" if drawing is None else "." + drawing) for case in DRAWN_CASES]
    return names


def inside(view, make_fixture, make_flc_fixture, names):
    with tempfile.TemporaryDirectory(prefix="vumo-view-") as where:
        return run_drawn_cases(Cases(view, make_fixture, make_flc_fixture, where), names, where, "vumo-view")


def main():
    if len(sys.argv) >= 5 and sys.argv[1] == "--inside":
        return inside(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
    names, args = chosen(case_names())
    if len(args) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return SKIPPED
    view, make_fixture, make_flc_fixture = (os.path.abspath(p) for p in args)
    return run_on_virtual_display([sys.executable, os.path.abspath(__file__), "--inside", view, make_fixture,
                                   make_flc_fixture] + names, 240)


if __name__ == "__main__":
    sys.exit(main())
