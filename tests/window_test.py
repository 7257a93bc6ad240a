#!/usr/bin/env python3
"""The window end to end: the built vumo on a virtual X display, as a person would see it.

    window_test.py [--list | --case NAME] VUMO MAKE_FIXTURE

Runs every case, or the one named (--list prints their names; tests/suite.py). Runs itself again
on a virtual display of its own (virtual_display.py); exits 77 (skipped) when the X tools it needs
are missing.
Screenshots come from xwd and ImageMagick's convert, keys from xdotool; closing a window the
way a window manager asks for it, and watching for windows being mapped, go through libX11.
"""

import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

from suite import chosen
from virtual_display import run_on_virtual_display

SKIPPED = 77
TOOLS = ["Xvfb", "xdotool", "xwd", "convert", "timeout"]
WIDTH, HEIGHT = 320, 200
# Generous bounds: a hang, not a slow machine, is what they catch.
RUN_LIMIT = 60
PROMPT = 5.0
# A signal or a close ends vumo in well under 100 ms; ten times that still tells "at once" from
# "after the frame" or "after a wait", even on a loaded machine. A sanitizer build is slower by
# the factor that its test registration gives (ThreadSanitizer also holds a signal back for a
# while before the handler runs).
AT_ONCE = 1.0 * float(os.environ.get("VUMO_TIME_SCALE", "1"))
WINDOW_WAIT = 20.0
SCREEN_SIZE = (1280, 1024)  # the virtual display's
# The window's two ways of drawing: as vumo chooses (under Xvfb, whose OpenGL is a software
# rasteriser, on the CPU into the window's surface), and through SDL's renderer on OpenGL.
DRAWINGS = [None, "renderer"]


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what if len(what) < 1500 else what[:1500] + " ...")


# ---- libX11, for what xdotool cannot do -------------------------------------------------------

SUBSTRUCTURE_NOTIFY = 1 << 19
MAP_NOTIFY = 19
CLIENT_MESSAGE = 33
XEvent = ctypes.c_long * 24  # the XEvent union, as longs


class X:
    """A connection that sees every top-level window being mapped, and closes windows politely."""

    def __init__(self):
        self.lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.lib.XPending.argtypes = [ctypes.c_void_p]
        self.lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        self.lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.lib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.display = self.lib.XOpenDisplay(None)
        check(self.display, "can't open the virtual display")
        root = self.lib.XDefaultRootWindow(self.display)
        self.lib.XSelectInput(self.display, root, SUBSTRUCTURE_NOTIFY)
        self.lib.XSync(self.display, 0)

    def mapped(self):
        """The windows mapped since the last call."""
        self.lib.XSync(self.display, 0)
        windows = []
        event = XEvent()
        while self.lib.XPending(self.display):
            self.lib.XNextEvent(self.display, ctypes.byref(event))
            if event[0] & 0xFFFFFFFF == MAP_NOTIFY:
                windows.append(event[5])
        return windows

    def ask_to_close(self, window):
        """What a window manager sends when the close button is clicked."""
        event = XEvent()
        event[0] = CLIENT_MESSAGE
        event[4] = window
        event[5] = self.lib.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        event[6] = 32
        event[7] = self.lib.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        self.lib.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.lib.XSync(self.display, 0)

    def destroy(self, window):
        """Another client's window destroyed, as any client may."""
        self.lib.XDestroyWindow(self.display, window)
        self.lib.XSync(self.display, 0)


class StandInDisplay:
    """A socket that stands for the display, for one run of vumo. It closes the first `drops`
    connections as soon as they arrive, as a server that is resetting does, and joins later ones
    to the real display: the first of those at once, each later one with what the client sends
    held back by `delay` seconds, as a busy server may take one client's requests long after
    another's."""

    def __init__(self, drops=0, delay=0.0):
        self.drops, self.delay = drops, delay
        self.connections = 0
        self.listener, self.number = unused_display()
        self.name = f":{self.number}"
        self.listener.listen(16)
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        number = os.environ["DISPLAY"].split(":")[1].split(".")[0]
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.connections += 1
            if self.connections <= self.drops:
                client.close()
                continue
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(f"/tmp/.X11-unix/X{number}")
            delay = 0.0 if self.connections == self.drops + 1 else self.delay
            threading.Thread(target=self.pass_on, args=(client, server, delay), daemon=True).start()
            threading.Thread(target=self.pass_on, args=(server, client, 0.0), daemon=True).start()

    @staticmethod
    def pass_on(source, sink, delay):
        try:
            while data := source.recv(65536):
                time.sleep(delay)
                sink.sendall(data)
        except OSError:
            pass
        finally:
            for end in (source, sink):
                try:
                    end.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def close(self):
        self.listener.close()


def unused_display():
    """A socket bound where clients look first for a display of a number that no server took
    (servers number themselves from the bottom up), and that number."""
    for number in range(47000 + os.getpid() % 1000 * 10, 60000):
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            listener.bind(f"\0/tmp/.X11-unix/X{number}")
        except OSError:
            listener.close()
            continue
        if not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return listener, number
        listener.close()
    raise Failure("no display number free")


# ---- running vumo ------------------------------------------------------------------------------


class Run:
    """vumo on one file, its output collected as it comes."""

    def __init__(self, vumo, args, env=None):
        self.process = subprocess.Popen(["timeout", "-k", "5", str(RUN_LIMIT), vumo] + args,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env)
        self.out = b""

    def output_so_far(self, wait=0.0):
        ready, _, _ = select.select([self.process.stdout], [], [], wait)
        if ready:
            self.out += os.read(self.process.stdout.fileno(), 4096)
        return self.out.decode()

    def wait_for_output(self, text, limit=WINDOW_WAIT):
        deadline = time.monotonic() + limit
        while text not in self.output_so_far(0.05):
            check(self.alive(), f"vumo ended without {text!r} on standard output")
            check(time.monotonic() < deadline, f"no {text!r} on standard output, got {self.out!r}")

    def finish(self, limit=RUN_LIMIT + 10):
        """Waits for the end; returns the status, standard output and standard error."""
        out, err = self.process.communicate(timeout=limit)
        return self.process.returncode, (self.out + out).decode(), err.decode()

    def alive(self):
        return self.process.poll() is None


def xdotool(*args):
    return subprocess.run(["timeout", "10", "xdotool"] + list(args), capture_output=True, text=True).stdout.split()


def window_of(name):
    found = subprocess.run(["timeout", str(WINDOW_WAIT), "xdotool", "search", "--sync", "--onlyvisible", "--name",
                            "^" + name.replace(".", "\\.") + "$"], capture_output=True, text=True).stdout.split()
    check(found, f"no window named {name!r}")
    return int(found[0])


def press(window, key):
    xdotool("windowfocus", "--sync", str(window))
    xdotool("key", key)


def screenshot(window, where):
    """The window's client area as (width, height, rgb bytes); the PNG stays in `where`."""
    xwd = os.path.join(where, "shot.xwd")
    png = os.path.join(where, "shot.png")
    subprocess.run(["timeout", "10", "xwd", "-silent", "-id", str(window), "-out", xwd], check=True)
    subprocess.run(["timeout", "10", "convert", "xwd:" + xwd, png], check=True)
    size = subprocess.run(["timeout", "10", "convert", png, "-format", "%w %h", "info:"],
                          capture_output=True, text=True, check=True).stdout.split()
    rgb = subprocess.run(["timeout", "10", "convert", png, "-depth", "8", "rgb:-"],
                         capture_output=True, check=True).stdout
    return int(size[0]), int(size[1]), rgb


def picture_area(width, height):
    """The largest 4:3 rectangle in the client area, centred: where the picture must be."""
    w = min(width, height * 4 // 3)
    h = min(height, w * 3 // 4)
    return (width - w) // 2, (height - h) // 2, w, h


def differences_in(shot, expected, size, box, bar_step):
    """What is wrong with a screenshot: the pixels of the picture (`expected`, RGB, of `size`) sampled
    at their centres in `box` (left, top, width, height), and black bars around it, looked at every
    `bar_step` pixels. A sample that falls off the screen is passed over."""
    width, height, rgb = shot
    pw, ph = size
    left, top, w, h = box
    wrong = []

    def at(x, y):
        i = 3 * (y * width + x)
        return tuple(rgb[i:i + 3])

    for y in range(ph):
        sy = top + (2 * y + 1) * h // (2 * ph)
        for x in range(pw):
            sx = left + (2 * x + 1) * w // (2 * pw)
            want = tuple(expected[3 * (y * pw + x):3 * (y * pw + x) + 3])
            if 0 <= sx < width and 0 <= sy < height and at(sx, sy) != want:
                wrong.append(f"pixel ({x}, {y}) shows {at(sx, sy)}, not {want}")
    bars = [(x, y) for y in range(0, height, bar_step) for x in range(0, width, bar_step)
            if not (left <= x < left + w and top <= y < top + h)]
    wrong += [f"bar at ({x}, {y}) shows {at(x, y)}" for x, y in bars if at(x, y) != (0, 0, 0)]
    return wrong


def differences(shot, expected):
    """What is wrong with a screenshot of vumo's window: its picture at 4:3, centred, black around."""
    width, height, _ = shot
    return differences_in(shot, expected, (WIDTH, HEIGHT), picture_area(width, height), 7)


def wait_for_picture(window, expected, where, size=None, limit=WINDOW_WAIT):
    """Screenshots until the window shows `expected` (at `size`, if given)."""
    deadline = time.monotonic() + limit
    while True:
        shot = screenshot(window, where)
        wrong = differences(shot, expected)
        if size is not None and shot[:2] != size:
            wrong.insert(0, f"the window is {shot[0]} x {shot[1]}, not {size[0]} x {size[1]}")
        if not wrong:
            return
        if time.monotonic() > deadline:
            raise Failure(f"{len(wrong)} differences, first {wrong[:3]}")
        time.sleep(0.2)


# ---- the cases ---------------------------------------------------------------------------------


class Cases:
    def __init__(self, vumo, make_fixture, where):
        self.vumo = vumo
        self.where = where
        self.x = X()
        self.runs = []
        self.files = {}
        self.drawing = None
        # name: frames, speed, damaged frame
        for name, frames, speed, damaged in [("short.fli", 4, 1, None), ("damaged.fli", 5, 1, 3),
                                             ("long.fli", 400, 5, None)]:
            fli, rgb = os.path.join(where, name), os.path.join(where, name + ".rgb")
            args = [make_fixture, fli, rgb, str(frames), str(speed)] + ([str(damaged)] if damaged else [])
            subprocess.run(args, check=True, timeout=60)
            with open(rgb, "rb") as f:
                self.files[name] = (fli, f.read())

    def run(self, name, env=None):
        self.x.mapped()
        if self.drawing is not None:
            env = dict(os.environ if env is None else env, VUMO_WINDOW_DRAWING=self.drawing)
        run = Run(self.vumo, [self.files[name][0]], env)
        self.runs.append(run)
        return run

    def end_leftovers(self):
        """A failed case leaves its vumo running; the next case must not find its window."""
        for run in self.runs:
            if run.alive():
                run.process.terminate()  # timeout hands it on to vumo
                try:
                    run.process.wait(PROMPT)
                except subprocess.TimeoutExpired:
                    run.process.kill()
                    run.process.wait()
        self.runs = []

    def no_window_cases(self):
        """Runs that end by themselves without ever mapping a window."""
        without_display = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        refusal = "Not a vga/mcga display\n"
        usage = "Vumo will play a FLI file until a key is hit\nExample usage: vumo pretty.fli\n"
        rows = [
            ("missing file", [os.path.join(self.where, "missing.fli")], None, "Can't find file\n", 1),
            ("not a FLI file", ["/dev/null"], None, "Not correct type of file\n", 1),
            ("no arguments", [], None, usage, 2),
            ("two arguments", ["a.fli", "b.fli"], None, usage, 2),
            ("no display", [self.files["short.fli"][0]], without_display, refusal, 1),
            ("offscreen driver", [self.files["short.fli"][0]], dict(os.environ, SDL_VIDEODRIVER="offscreen"), refusal, 1),
            ("dummy driver", [self.files["short.fli"][0]], dict(os.environ, SDL_VIDEODRIVER="dummy"), refusal, 1),
        ]
        for what, args, env, out, status in rows:
            self.x.mapped()
            run = Run(self.vumo, args, env)
            got = run.finish(limit=PROMPT * 2)
            check(got == (status, out, ""), f"{what}: got {got}")
            check(not self.x.mapped(), f"{what}: a window was mapped")

    def plays_to_the_end(self):
        """The last picture, exactly, at the default size and after a resize; then a key ends it."""
        fli, expected = self.files["short.fli"]
        run = self.run("short.fli")
        window = window_of("vumo - short.fli")
        wait_for_picture(window, expected, self.where, size=(960, 720))
        # Not 4:3 and not a whole multiple: black bars, and each pixel still crisp and whole.
        xdotool("windowsize", "--sync", str(window), "1100", "700")
        wait_for_picture(window, expected, self.where, size=(1100, 700))
        for key in ["F11", "F11", "Alt_L", "Shift_L"]:
            press(window, key)
        time.sleep(0.5)
        check(run.alive(), "a fullscreen toggle or a lone modifier dismissed the last frame")
        check(run.output_so_far() == "", f"output while playing: {run.out!r}")
        press(window, "space")
        status, out, err = run.finish(limit=PROMPT)
        check((status, out, err) == (0, "", ""), f"ending with a key: got {(status, out, err)}")

    def shows_the_frame_before_damage(self):
        """The message is out while the window still shows the last good frame."""
        fli, expected = self.files["damaged.fli"]
        run = self.run("damaged.fli")
        window = window_of("vumo - damaged.fli")
        run.wait_for_output("File internally damaged\n")
        wait_for_picture(window, expected, self.where)
        check(run.alive(), "the window went without a key")
        press(window, "Return")
        got = run.finish(limit=PROMPT)
        check(got == (1, "File internally damaged\n", ""), f"got {got}")

    def ends_promptly(self):
        """Signals and a close end the process at once, while playing and while holding the last frame."""
        rows = [
            # what, file, wait for the hold first, how it ends, status
            ("SIGTERM while playing", "long.fli", False, signal.SIGTERM, 128 + signal.SIGTERM),
            ("SIGINT while playing", "long.fli", False, signal.SIGINT, 128 + signal.SIGINT),
            ("close while playing", "long.fli", False, "close", 130),
            ("SIGTERM while holding", "damaged.fli", True, signal.SIGTERM, 128 + signal.SIGTERM),
            ("close while holding", "damaged.fli", True, "close", 1),
        ]
        for what, name, hold, how, status in rows:
            run = self.run(name)
            window = window_of("vumo - " + name)
            if hold:
                run.wait_for_output("File internally damaged\n")
            else:
                check(run.alive(), f"{what}: the long file ended by itself")
            if how == "close":
                self.x.ask_to_close(window)
            else:
                os.kill(int(xdotool("getwindowpid", str(window))[0]), how)
            sent = time.monotonic()
            got_status, _, err = run.finish(limit=PROMPT * 2)
            took = time.monotonic() - sent
            check(took < AT_ONCE, f"{what}: took {took:.2f} s")
            check((got_status, err) == (status, ""), f"{what}: got status {got_status}, {err!r}")

    def fullscreen_and_back(self):
        """On a server without a window manager, after each of F11, Alt+Enter and resizes the
        window has the size it should and the picture fills it at 4:3, centred; then a key ends it."""
        fli, expected = self.files["short.fli"]
        screen, windowed = SCREEN_SIZE, (960, 720)
        steps = [
            # what is done, the size of the window after it
            ("F11", screen), ("F11", windowed), ("alt+Return", screen), ((1000, 600), (1000, 600)),
            ("alt+Return", windowed), ("F11", screen), ((700, 700), (700, 700)), ("F11", windowed),
            ((1100, 700), (1100, 700)), ("alt+KP_Enter", screen), ("alt+KP_Enter", (1100, 700)),
        ]
        run = self.run("short.fli")
        window = window_of("vumo - short.fli")
        wait_for_picture(window, expected, self.where, size=windowed)
        for number, (step, size) in enumerate(steps, 1):
            if isinstance(step, tuple):
                xdotool("windowsize", "--sync", str(window), str(step[0]), str(step[1]))
            else:
                press(window, step)
            try:
                wait_for_picture(window, expected, self.where, size=size)
            except Failure as e:
                raise Failure(f"after step {number} ({step}): {e}")
        check(run.alive(), "a fullscreen toggle dismissed the last frame")
        press(window, "space")
        got = run.finish(limit=PROMPT)
        check(got == (0, "", ""), f"ending with a key: got {got}")

    def ends_quietly_as_notices_arrive(self):
        """A key that dismisses the last frame while notices still reach the window ends vumo
        quietly. Whatever a second connection of vumo's sends reaches the server a fifth of a second
        late here, after the window has gone: nothing may be sent there to the window."""
        fli, expected = self.files["short.fli"]
        for attempt in range(2):
            display = StandInDisplay(delay=0.2)
            try:
                env = dict(os.environ, DISPLAY=display.name, VUMO_TEST_NOTICES_WHILE_HOLDING="1")
                run = self.run("short.fli", env=env)
                window = window_of("vumo - short.fli")
                wait_for_picture(window, expected, self.where)
                press(window, "space")
                got = run.finish(limit=PROMPT)
                check(got == (0, "", ""), f"attempt {attempt + 1}: got {got}")
            finally:
                display.close()

    def window_taken_away(self):
        """A window destroyed by another client ends vumo as a closed one; a connection cut by the
        server ends it with status 1 and a line of vumo's own, never Xlib's text."""
        lost = "vumo: the display went away\n"
        rows = [
            # what, file, wait for the last frame first, how, status, standard error
            ("destroyed while playing", "long.fli", False, "destroy", 130, ""),
            ("destroyed while holding", "short.fli", True, "destroy", 0, ""),
            ("connection cut while playing", "long.fli", False, "windowkill", 1, lost),
            ("connection cut while holding", "short.fli", True, "windowkill", 1, lost),
        ]
        for what, name, hold, how, status, err in rows:
            run = self.run(name)
            window = window_of("vumo - " + name)
            if hold:
                wait_for_picture(window, self.files[name][1], self.where)
            else:
                check(run.alive(), f"{what}: the long file ended by itself")
            if how == "destroy":
                self.x.destroy(window)
            else:
                xdotool("windowkill", str(window))
            got = run.finish(limit=PROMPT * 2)
            check(got == (status, "", err), f"{what}: got {got}")

    def resetting_server(self):
        """A server that closes connections during their setup is asked again, briefly; one that
        closes every connection, or a display where nothing listens, is refused."""
        fli, expected = self.files["short.fli"]
        refusal = "Not a vga/mcga display\n"
        for drops in [1, 3]:
            server = StandInDisplay(drops)
            try:
                run = self.run("short.fli", env=dict(os.environ, DISPLAY=server.name))
                window = window_of("vumo - short.fli")
                wait_for_picture(window, expected, self.where)
                press(window, "space")
                got = run.finish(limit=PROMPT)
                check(got == (0, "", ""), f"{drops} connections closed: got {got}")
            finally:
                server.close()
        server = StandInDisplay(drops=1000)
        unused, number = unused_display()
        unused.close()
        nowhere = f":{number}"
        rows = [
            (server.name, f"vumo: can't reach the display {server.name}: the X server there closed every connection\n"),
            (nowhere, f"vumo: can't reach the display {nowhere}: no X server there accepted a connection\n"),
        ]
        try:
            for display, err in rows:
                run = Run(self.vumo, [fli], dict(os.environ, DISPLAY=display))
                got = run.finish(limit=PROMPT * 2)
                check(got == (1, refusal, err), f"DISPLAY={display}: got {got}")
        finally:
            server.close()


# The cases by name: those that draw run once for each way of drawing, the others once.
DRAWN_CASES = ["plays_to_the_end", "shows_the_frame_before_damage", "ends_promptly", "fullscreen_and_back",
               "ends_quietly_as_notices_arrive", "window_taken_away"]
UNDRAWN_CASES = ["no_window_cases", "resetting_server"]


def case_names():
    names = list(UNDRAWN_CASES)
    for drawing in DRAWINGS:
        names += [case + ("" if drawing is None else "." + drawing) for case in DRAWN_CASES]
    return names


def run_drawn_cases(cases, names, where, prefix):
    """Runs each case NAME or NAME.DRAWING of `cases` with its drawing set; a failure keeps the
    last screenshot as PREFIX-NAME.png in the temporary folder. Returns the exit status."""
    failures = 0
    for name in names:
        method, _, drawing = name.partition(".")
        case = getattr(cases, method)
        cases.drawing = drawing or None
        try:
            case()
            print(f"ok      {name}")
        except (Failure, subprocess.SubprocessError, OSError) as e:
            failures += 1
            print(f"FAILED  {name}: {e}")
            kept = os.path.join(tempfile.gettempdir(), f"{prefix}-{name}.png")
            if os.path.exists(os.path.join(where, "shot.png")):
                shutil.copy(os.path.join(where, "shot.png"), kept)
                print(f"        last screenshot: {kept}")
        cases.end_leftovers()
        sys.stdout.flush()
    return 1 if failures else 0


def inside(vumo, make_fixture, names):
    with tempfile.TemporaryDirectory(prefix="vumo-window-") as where:
        return run_drawn_cases(Cases(vumo, make_fixture, where), names, where, "vumo-window")


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "--inside":
        return inside(sys.argv[2], sys.argv[3], sys.argv[4:])
    names, args = chosen(case_names())
    if len(args) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return SKIPPED
    vumo, make_fixture = (os.path.abspath(p) for p in args)
    return run_on_virtual_display([sys.executable, os.path.abspath(__file__), "--inside", vumo, make_fixture] + names,
                                  240)


if __name__ == "__main__":
    sys.exit(main())
