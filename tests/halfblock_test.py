#!/usr/bin/env python3
"""Half-blocks end to end in a real terminal: the built vumo in a tmux session of 330 x 110 cells,
whose screen, read back with its colours, must rebuild the file's last frame exactly.

    halfblock_test.py [--list | --case NAME] VUMO MAKE_FIXTURE

tmux answers no graphics query and neither direct-colour question, and its terminal entry claims
no direct colour, so vumo learns direct colour from COLORTERM (or TERM=tmux-direct) alone. Exits
77 (skipped) where tmux or timeout is missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import terminal_stream as ts
from suite import chosen, run_cases

SKIPPED = 77
RUN_LIMIT = 60
COLS, ROWS = 330, 110
LINES_BEFORE = 30  # printed before vumo starts, so that its picture needs the terminal to scroll
MISSING = "vumo: the terminal did not say that it shows 24-bit colour; if it does, tell vumo with COLORTERM=truecolor"


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what if len(what) < 1500 else what[:1500] + " ...")


class Session:
    """A detached tmux server of its own, with one window of COLS x ROWS."""

    def __init__(self, where, name):
        # A server of its own for every case: one that was just killed may still hold its
        # socket, and a new session there fails with "server exited unexpectedly".
        self.socket = os.path.join(where, name + ".sock")

    def tmux(self, *args, limit=20):
        return subprocess.run(["timeout", str(limit), "tmux", "-S", self.socket, "-f", "/dev/null"] + list(args),
                              capture_output=True, check=True, timeout=limit + 5).stdout

    def play(self, vumo, fli, colorterm, term="tmux-256color", meanwhile=None):
        """vumo in the pane with COLORTERM and TERM as given; `meanwhile(session, output)` runs while
        it plays, `output` being the file that gets whatever the pane is written. Returns the pane's
        lines, all of its scrollback with them."""
        # In the foreground of the pane's terminal, as a command typed at its prompt would be:
        # vumo draws only there, since it could not read the terminal's answers from the background.
        env = f"env -u DISPLAY -u WAYLAND_DISPLAY LANG=C.UTF-8 COLORTERM={colorterm} TERM={term}"
        script = (f"for i in $(seq {LINES_BEFORE}); do echo line $i; done; "
                  f"{env} timeout --foreground {RUN_LIMIT} '{vumo}' '{fli}'; echo \"status $?\"; "
                  f"tmux wait-for -S vumo-done; sleep {RUN_LIMIT}")
        output = self.socket + ".out"
        if meanwhile:
            # The pane waits to start until its output is followed.
            script = f"tmux wait-for vumo-go; {script}"
        self.tmux("new-session", "-d", "-x", str(COLS), "-y", str(ROWS), "sh", "-c", script)
        if meanwhile:
            self.tmux("pipe-pane", "-o", f"cat >> '{output}'")
            self.tmux("wait-for", "-S", "vumo-go")
            meanwhile(self, output)
        self.tmux("wait-for", "vumo-done", limit=RUN_LIMIT + 10)
        return self.tmux("capture-pane", "-p", "-e", "-N", "-S", "-", "-E", "-").decode("utf-8")

    @staticmethod
    def still_playing(output):
        """Whether vumo still plays: the line after it has not been written to the pane yet."""
        with open(output, "rb") as f:
            f.seek(max(0, os.path.getsize(output) - 4096))
            return b"status " not in f.read()

    def end(self):
        subprocess.run(["timeout", "10", "tmux", "-S", self.socket, "kill-server"], capture_output=True)


def screen_of(capture):
    """The captured lines with their colours, read as a terminal would have drawn them."""
    screen = ts.Screen(rows=capture.count("\n") + 1, cols=COLS)
    tokens, _ = ts.tokens(capture.replace("\n", "\r\n").encode(), final=True)
    for token in tokens:
        screen.feed(token)
    return screen


def line_of(screen, text):
    lines = [l for l in range(screen.line + 1) if screen.text_of(l).rstrip() == text]
    check(len(lines) == 1, f"{len(lines)} lines say {text!r}")
    return lines[0]


def plays_exactly(session, vumo, fli, expected):
    """The last frame exactly, below the lines printed before vumo, the message and the status
    below it."""
    screen = screen_of(session.play(vumo, fli, "truecolor"))
    top = line_of(screen, f"line {LINES_BEFORE}") + 1
    wrong = ts.rgb_differences(ts.half_block_rgb(screen.cells, top), expected)
    check(not wrong, f"{len(wrong)}+ differences, first {wrong[:3]}")
    below = top + ts.HEIGHT // 2
    check(screen.text_of(below).rstrip() == "File internally damaged", f"below the picture: {screen.text_of(below)!r}")
    check(screen.text_of(below + 1).rstrip() == "status 1", f"then: {screen.text_of(below + 1)!r}")


def refuses_without_direct_colour(session, vumo, fli):
    """Without COLORTERM, nothing that tmux says shows direct colour (it answers neither the
    question for the "RGB" capability nor the read-back of a colour): the refusal, and above it a
    line on standard error that says what was missing and how to tell vumo."""
    screen = screen_of(session.play(vumo, fli, ""))
    below = line_of(screen, f"line {LINES_BEFORE}") + 1
    check(screen.text_of(below).rstrip() == MISSING, f"got {screen.text_of(below)!r}")
    check(screen.text_of(below + 1).rstrip() == "Not a vga/mcga display", f"then {screen.text_of(below + 1)!r}")


def plays_for_direct_terminal_type(session, vumo, fli, expected):
    """TERM=tmux-direct, tmux's terminal type for 24-bit colour, says so as COLORTERM would."""
    screen = screen_of(session.play(vumo, fli, "", term="tmux-direct"))
    top = line_of(screen, f"line {LINES_BEFORE}") + 1
    wrong = ts.rgb_differences(ts.half_block_rgb(screen.cells, top), expected)
    check(not wrong, f"{len(wrong)}+ differences, first {wrong[:3]}")


def wait_for(condition, limit, what):
    deadline = time.monotonic() + limit
    while not condition():
        check(time.monotonic() < deadline, f"timed out waiting for {what}")
        time.sleep(0.05)


def redrawn_after_too_small(session, vumo, fli, expected):
    """The pane made too small for the picture and then large again: the picture comes back whole
    on the pane's screen, with the file's last frame, and the status below it. (Its frames are far
    larger than what tmux takes between two changes of size, so a frame on its way is cut by them,
    which may move the lines: the picture need not come back at its old place.)"""

    def resize_meanwhile(session, output):
        size = lambda: os.path.getsize(output) if os.path.exists(output) else 0
        wait_for(lambda: size() > 1 << 20, RUN_LIMIT, "the first frames")
        session.tmux("resize-window", "-y", "40")
        # vumo has seen the small size once nothing has come for a while, the file still playing.
        quiet = {"size": size(), "since": time.monotonic()}

        def quiet_for_a_while():
            if size() != quiet["size"]:
                quiet.update(size=size(), since=time.monotonic())
            return time.monotonic() - quiet["since"] > 0.5

        wait_for(quiet_for_a_while, RUN_LIMIT, "vumo to stop drawing")
        check(session.still_playing(output), "vumo ended while the pane was small")
        session.tmux("resize-window", "-y", str(ROWS))

    capture = session.play(vumo, fli, "truecolor", meanwhile=resize_meanwhile)
    screen = screen_of(capture)
    below = line_of(screen, "status 0")
    top = below - ts.HEIGHT // 2
    first_on_screen = capture.count("\n") + 1 - ROWS
    check(top >= first_on_screen, f"the picture starts on line {top}, above the screen (from line {first_on_screen})")
    wrong = ts.rgb_differences(ts.half_block_rgb(screen.cells, top), expected)
    check(not wrong, f"{len(wrong)}+ differences, first {wrong[:3]}")


def only_the_picture_after_a_resize_storm(session, vumo, fli, expected):
    """50 changes of size in 2 s, between the pane's size, where the picture fits, and one where it
    does not, ending where it fits: the pane's screen shows the file's last frame exactly and,
    outside it, nothing of an older picture (no half-block and no colour), the status below it."""

    def storm(session, output):
        wait_for(lambda: os.path.exists(output) and os.path.getsize(output) > 1 << 20, RUN_LIMIT, "the first frames")
        for k in range(50):
            session.tmux("resize-window", "-y", str(ROWS if k % 2 else 60))
            time.sleep(0.04)
        session.tmux("resize-window", "-y", str(ROWS))

    capture = session.play(vumo, fli, "truecolor", meanwhile=storm)
    screen = screen_of(capture)
    below = line_of(screen, "status 0")
    top = below - ts.HEIGHT // 2
    wrong = ts.rgb_differences(ts.half_block_rgb(screen.cells, top), expected)
    check(not wrong, f"{len(wrong)}+ differences, first {wrong[:3]}")
    first_on_screen = capture.count("\n") + 1 - ROWS
    left = sorted((line, col) for (line, col), (char, fg, bg) in screen.cells.items()
                  if line >= first_on_screen and not (top <= line < below and col < ts.WIDTH)
                  and (char in "\u2580\u2584\u2588" or fg is not None or bg is not None))
    check(not left, f"{len(left)} cells of older pictures left on the screen, first at (line, column) {left[:3]}")


CASES = ["plays_exactly", "refuses_without_direct_colour", "plays_for_direct_terminal_type", "redrawn_after_too_small",
         "only_the_picture_after_a_resize_storm"]


def main():
    names, args = chosen(CASES)
    if len(args) != 2:
        print(__doc__.strip().splitlines()[3].strip(), file=sys.stderr)
        return 2
    missing = [tool for tool in ["tmux", "timeout"] if shutil.which(tool) is None]
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return SKIPPED
    vumo, make_fixture = (os.path.abspath(p) for p in args)
    with tempfile.TemporaryDirectory(prefix="vumo-halfblock-") as where:
        fli, rgb = os.path.join(where, "damaged.fli"), os.path.join(where, "damaged.rgb")
        subprocess.run([make_fixture, fli, rgb, "5", "1", "3"], check=True, timeout=60)
        with open(rgb, "rb") as f:
            expected = f.read()
        steady, steady_rgb = os.path.join(where, "steady.fli"), os.path.join(where, "steady.rgb")
        subprocess.run([make_fixture, steady, steady_rgb, "300", "2"], check=True, timeout=60)
        with open(steady_rgb, "rb") as f:
            steady_expected = f.read()
        cases = {"plays_exactly": lambda s: plays_exactly(s, vumo, fli, expected),
                 "refuses_without_direct_colour": lambda s: refuses_without_direct_colour(s, vumo, fli),
                 "plays_for_direct_terminal_type": lambda s: plays_for_direct_terminal_type(s, vumo, fli, expected),
                 "redrawn_after_too_small": lambda s: redrawn_after_too_small(s, vumo, steady, steady_expected),
                 "only_the_picture_after_a_resize_storm":
                     lambda s: only_the_picture_after_a_resize_storm(s, vumo, steady, steady_expected)}

        def run_one(name):
            session = Session(where, name)
            try:
                cases[name](session)
            finally:
                session.end()

        return run_cases(names, run_one, (Failure, ts.Garbage, subprocess.SubprocessError, OSError))


if __name__ == "__main__":
    sys.exit(main())
