#!/usr/bin/env python3
"""Half-blocks end to end in a real terminal: the built vumo in a tmux session of 330 x 110 cells,
whose screen, read back with its colours, must rebuild the file's last frame exactly.

    halfblock_test.py [--list | --case NAME] VUMO MAKE_FIXTURE

tmux answers no graphics query and its terminal entry claims no direct colour, so vumo learns
direct colour from COLORTERM alone. Exits 77 (skipped) where tmux or timeout is missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile

import terminal_stream as ts
from suite import chosen, run_cases

SKIPPED = 77
RUN_LIMIT = 60
COLS, ROWS = 330, 110
LINES_BEFORE = 30  # printed before vumo starts, so that its picture needs the terminal to scroll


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

    def play(self, vumo, fli, colorterm):
        # In the foreground of the pane's terminal, as a command typed at its prompt would be:
        # vumo draws only there, since it could not read the terminal's answers from the background.
        env = f"env -u DISPLAY -u WAYLAND_DISPLAY LANG=C.UTF-8 COLORTERM={colorterm}"
        script = (f"for i in $(seq {LINES_BEFORE}); do echo line $i; done; "
                  f"{env} timeout --foreground {RUN_LIMIT} '{vumo}' '{fli}'; echo \"status $?\"; "
                  f"tmux wait-for -S vumo-done; sleep {RUN_LIMIT}")
        self.tmux("new-session", "-d", "-x", str(COLS), "-y", str(ROWS), "sh", "-c", script)
        self.tmux("wait-for", "vumo-done", limit=RUN_LIMIT + 10)
        return self.tmux("capture-pane", "-p", "-e", "-N", "-S", "-", "-E", "-").decode("utf-8")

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
    """Without COLORTERM, nothing that tmux says shows direct colour: the refusal."""
    screen = screen_of(session.play(vumo, fli, ""))
    below = line_of(screen, f"line {LINES_BEFORE}") + 1
    check(screen.text_of(below).rstrip() == "Not a vga/mcga display", f"got {screen.text_of(below)!r}")


CASES = ["plays_exactly", "refuses_without_direct_colour"]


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
        cases = {"plays_exactly": lambda s: plays_exactly(s, vumo, fli, expected),
                 "refuses_without_direct_colour": lambda s: refuses_without_direct_colour(s, vumo, fli)}

        def run_one(name):
            session = Session(where, name)
            try:
                cases[name](session)
            finally:
                session.end()

        return run_cases(names, run_one, (Failure, ts.Garbage, subprocess.SubprocessError, OSError))


if __name__ == "__main__":
    sys.exit(main())
