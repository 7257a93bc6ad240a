#!/usr/bin/env python3
"""The terminal as the display, end to end: the built vumo on a pseudo-terminal that this script
plays, answering vumo's queries as a kitty-capable, a sixel-capable, a direct-colour and a plain
terminal would, and reading everything vumo writes.

    terminal_test.py [--list | --case NAME] VUMO MAKE_FIXTURE

No display is given to vumo, so no window can be shown. Exits 77 (skipped) where `timeout` is
missing.
"""

import fcntl
import os
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

import terminal_stream as ts
from suite import chosen, run_cases

SKIPPED = 77
# Generous bounds: a hang, not a slow machine, is what they catch.
RUN_LIMIT = 60
QUIET_END = 0.3
REFUSAL = "Not a vga/mcga display"
HOSTILE = "a name of escape sequences"
NO_DIRECT_COLOUR = ("vumo: the terminal did not say that it shows 24-bit colour; if it does, tell vumo with "
                    "COLORTERM=truecolor\n")


def no_utf8(variable):
    return f"vumo: half-blocks need a UTF-8 locale, which {variable} does not name; give one, for example {variable}=C.UTF-8\n"


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what if len(what) < 1500 else what[:1500] + " ...")


class Terminal:
    """How one kind of terminal answers, and how big it is."""

    def __init__(self, name, cols, rows, cell=(10, 20), kitty=False, deflate=False, sixel=False, synchronised=False,
                 rgb_answer=False, answers=True, pixels_in_size=True, colorterm=None, typed=b"", locale=None):
        self.name, self.cols, self.rows, self.cell = name, cols, rows, cell
        self.kitty, self.deflate, self.sixel, self.synchronised = kitty, deflate, sixel, synchronised
        self.rgb_answer, self.answers = rgb_answer, answers
        self.pixels_in_size, self.colorterm = pixels_in_size, colorterm
        self.typed = typed  # keys typed just before the last answer
        self.locale = locale or {"LANG": "C.UTF-8"}  # the locale's variables

    def answer(self, token, screen):
        """What the terminal sends back for `token`, if anything."""
        if not self.answers:
            return b""
        kind = token[0]
        if kind == "apc" and token[1].startswith(b"G") and b"a=q" in token[1]:
            keys = dict(kv.split(b"=", 1) for kv in token[1][1:].split(b";")[0].split(b","))
            takes = self.kitty and (self.deflate or b"o" not in keys)
            return b"\x1b_Gi=" + keys[b"i"] + (b";OK" if takes else b";EINVAL:compressed") + b"\x1b\\" if self.kitty else b""
        if kind == "dcs" and token[1].startswith(b"+q"):
            return b"\x1bP1+r524742=\x1b\\" if self.rgb_answer else b"\x1bP0+r524742\x1b\\"
        if kind == "dcs" and token[1].startswith(b"$q"):
            return b"\x1bP1$r0;48:2::1:2:3m\x1b\\" if self.rgb_answer else b"\x1bP1$r0m\x1b\\"
        if kind != "csi":
            return b""
        params, inter, final = token[1:]
        if final == "c" and params == "":
            return self.typed + (b"\x1b[?62;4;22c" if self.sixel else b"\x1b[?62;22c")
        if final == "t" and params == "16" and not self.pixels_in_size:
            return f"\x1b[6;{self.cell[1]};{self.cell[0]}t".encode()
        if final == "n" and params == "6":
            return f"\x1b[{screen.row + 1};{screen.col + 1}R".encode()
        if final == "p" and inter == "$" and params == "?2026":
            return b"\x1b[?2026;2$y" if self.synchronised else b"\x1b[?2026;0$y"
        return b""


KITTY = Terminal("kitty", 120, 40, kitty=True, deflate=True, synchronised=True)
KITTY_PLAIN = Terminal("kitty without deflate", 80, 24, cell=(9, 18), kitty=True)
SIXEL = Terminal("sixel", 100, 45, cell=(8, 16), sixel=True, pixels_in_size=False)
DIRECT = Terminal("direct colour", 330, 110, rgb_answer=True)
PLAIN = Terminal("plain", 80, 24, colorterm="truecolor")
PLAIN_BIG = Terminal("plain, big, no direct colour", 330, 110)
SILENT = Terminal("silent", 330, 110, answers=False, colorterm="truecolor")
DIRECT_IN_C = Terminal("direct colour, LANG=C", 330, 110, rgb_answer=True, locale={"LANG": "C"})
PLAIN_BIG_IN_POSIX = Terminal("plain, big, no direct colour, LC_ALL=POSIX", 330, 110,
                              locale={"LANG": "C.UTF-8", "LC_ALL": "POSIX"})


# Runs the command in a process group of its own, as a shell runs a job with `&`: the terminal's
# foreground stays with this launcher, which waits for the job and ends with its status.
IN_THE_BACKGROUND = """
import os, sys
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.execv(sys.argv[1], sys.argv[1:])
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status))
"""


# Runs the command as a shell runs a job: in a process group of its own that has the terminal's
# foreground. When the job stops, the launcher takes the terminal back, writes a line as a shell
# would, and then goes on with the job as `fg` does (the terminal back to the job, SIGCONT) or
# as `bg` does (SIGCONT only), by its first argument, after 0.2 s or the seconds that follow it
# ("fg:3"); as "hold", it leaves the job stopped, for others to continue.
AS_A_JOB = """
import os, signal, sys, time
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
how, _, pause = sys.argv[1].partition(":")
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpid())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(sys.argv[2], sys.argv[2:])
try:
    os.setpgid(pid, pid)
    os.tcsetpgrp(0, pid)
except OSError:
    pass
while True:
    _, status = os.waitpid(pid, os.WUNTRACED)
    if not os.WIFSTOPPED(status):
        break
    if how == "hold":
        continue
    os.tcsetpgrp(0, os.getpgrp())
    os.write(1, b"[stopped]\\r\\n")
    time.sleep(float(pause or 0.2))
    if how == "fg":
        os.tcsetpgrp(0, pid)
    os.killpg(pid, signal.SIGCONT)  # the whole job, as a shell does
os.tcsetpgrp(0, os.getpgrp())
sys.exit(os.waitstatus_to_exitcode(status))
"""


class Line:
    """A slow line that says how much it holds, as a serial line's driver does (TIOCOUTQ; Linux's
    pseudo-terminals always say 0): the bytes read from the pseudo-terminal wait here and reach the
    terminal at `rate` bytes a second, and their count is kept in a file that a library loaded into
    vumo gives as the answer to TIOCOUTQ."""

    def __init__(self, rate, shim, where):
        self.rate, self.shim = rate, shim
        self.queue_file = os.path.join(where, "line-queue")
        self.held = b""
        self.last = None
        self.credit = 0.0
        self.fd = os.open(self.queue_file, os.O_RDWR | os.O_CREAT | os.O_TRUNC, 0o600)
        self.tell()

    def tell(self):
        os.pwrite(self.fd, struct.pack("i", len(self.held)), 0)

    def release(self, now):
        if self.last is not None and self.held:
            self.credit += (now - self.last) * self.rate
        self.last = now
        n = min(int(self.credit), len(self.held))
        data, self.held = self.held[:n], self.held[n:]
        self.credit = self.credit - n if self.held else 0.0
        self.tell()
        return data


class PtyRun:
    """vumo on a pseudo-terminal that `terminal` plays; its standard error goes to a pipe. The
    terminal reads at most `read_size` bytes at a time and waits `read_pause` seconds after
    each read, as a terminal that draws slowly would."""

    def __init__(self, vumo, args, terminal, start_row, start_column=0, background=False, job=None,
                 read_size=1 << 20, read_pause=0.0, interrupt=None, line=None):
        self.terminal = terminal
        # Keys typed as the last question arrives, before any answer: the answers are held back
        # until then and sent right behind the keys.
        self.interrupt = interrupt
        self.held = b""
        self.read_size, self.read_pause = read_size, read_pause
        # A line of `line.rate` bytes a second between vumo and the terminal, from the first frame
        # on, that tells vumo how much it holds (Line).
        self.line = line
        self.master, self.slave = os.openpty()
        xpix, ypix = (terminal.cols * terminal.cell[0], terminal.rows * terminal.cell[1]) if terminal.pixels_in_size else (0, 0)
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", terminal.rows, terminal.cols, xpix, ypix))
        # The terminal's own settings throw away queued output on an interrupt (NOFLSH off, as
        # they are by default): vumo must not leave its prompt inside the picture all the same.
        attrs = termios.tcgetattr(self.slave)
        attrs[3] &= ~termios.NOFLSH
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        self.settings = termios.tcgetattr(self.slave)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "COLORTERM", "TMUX", "STY", "LC_ALL", "LC_CTYPE", "LANG")}
        env.update(TERM="xterm-256color", **terminal.locale)
        if terminal.colorterm:
            env["COLORTERM"] = terminal.colorterm
        if line:
            env.update(LD_PRELOAD=line.shim, VUMO_TEST_LINE_QUEUE=line.queue_file,
                       ASAN_OPTIONS=(env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0").lstrip(":"))
        slave = self.slave

        def become_terminal_session():
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # SIGQUIT must leave no core file
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        command = ["timeout", "-k", "5", str(RUN_LIMIT)] + ([sys.executable, "-c", IN_THE_BACKGROUND] if background else [])
        if job:
            command += [sys.executable, "-c", AS_A_JOB, job]
        self.process = subprocess.Popen(command + [vumo] + args, stdin=slave, stdout=slave,
                                        stderr=subprocess.PIPE, env=env, preexec_fn=become_terminal_session)
        self.screen = ts.Screen(terminal.rows, terminal.cols, terminal.cell, row=start_row)
        self.screen.col = start_column
        self.start_line = self.screen.line
        self.pending = b""
        self.written = 0
        self.tokens = 0
        self.first_frame_at = None
        self.last_image_at = None
        self.stopped_at_image = None  # how many images there were when the job was seen stopped

    def pump(self, wait):
        """Reads what vumo wrote, follows it on the screen and answers queries; False at the end."""
        if self.line and self.first_frame_at is not None:
            return self.pump_line(wait)
        ready, _, _ = select.select([self.master], [], [], wait)
        if not ready:
            return False
        try:
            data = os.read(self.master, self.read_size)
        except OSError:
            return False
        self.take(data)
        return True

    def pump_line(self, wait):
        """Reads all that vumo wrote into the line, and takes from it what its rate allows."""
        line = self.line
        ready, _, _ = select.select([self.master], [], [], min(wait, 0.01) if line.held else wait)
        if ready:
            try:
                line.held += os.read(self.master, 1 << 20)
            except OSError:
                ready = False
        data = line.release(time.monotonic())
        if data:
            self.take(data)
        return bool(ready or data or line.held)

    def take(self, data):
        """What the terminal does with the bytes that reach it."""
        if self.read_pause:
            time.sleep(self.read_pause)
        self.written += len(data)
        found, self.pending = ts.tokens(self.pending + data)
        for token in found:
            self.tokens += 1
            images = len(self.screen.images)
            self.screen.feed(token)
            if len(self.screen.images) > images:
                self.last_image_at = time.monotonic()
            reply = self.terminal.answer(token, self.screen)
            if self.interrupt is not None:
                self.held += reply
                if token == ("csi", "", "", "c"):
                    os.write(self.master, self.interrupt + self.held)
                    self.interrupt = None
            elif reply:
                os.write(self.master, reply)
            if self.first_frame_at is None and self.screen.cursor_log:
                self.first_frame_at = time.monotonic()
            if token == ("text", "]") and self.stopped_at_image is None and "[stopped]" in self.screen.text_of(self.screen.line):
                self.stopped_at_image = len(self.screen.images)

    def resize(self, cols, rows, pull_back=False):
        """The terminal gets a new size; the system tells vumo with SIGWINCH. With `pull_back`, a
        terminal that grows brings lines back from its scrollback above the screen, as mlterm and
        tmux do, which moves the cursor's line down."""
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        screen = self.screen
        if pull_back and rows > screen.rows:
            back = min(screen.top, rows - screen.rows)
            screen.top -= back
            screen.row += back
        screen.rows, screen.cols = rows, cols
        if screen.row >= rows:  # the lines above the cursor go up, as a terminal keeps the cursor's line
            screen.top += screen.row - rows + 1
            screen.row = rows - 1

    def run_until(self, condition, limit):
        deadline = time.monotonic() + limit
        while not condition():
            check(time.monotonic() < deadline, "timed out waiting")
            self.pump(0.02)

    def input_left(self):
        """What is in the terminal's input for the next program (the shell) to read."""
        attrs = termios.tcgetattr(self.slave)
        attrs[3] &= ~termios.ICANON
        attrs[6][termios.VMIN], attrs[6][termios.VTIME] = 0, 0
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        left = os.read(self.slave, 1000) if select.select([self.slave], [], [], 0.2)[0] else b""
        termios.tcsetattr(self.slave, termios.TCSANOW, self.settings)
        return left

    def finish(self, limit=RUN_LIMIT + 10):
        deadline = time.monotonic() + limit
        while self.process.poll() is None:
            check(time.monotonic() < deadline, "vumo did not end")
            self.pump(0.02)
        while self.pump(QUIET_END):
            pass
        ts.tokens(self.pending, final=True)
        err = self.process.stderr.read().decode()
        settings = termios.tcgetattr(self.slave)
        os.close(self.master)
        os.close(self.slave)
        return self.process.returncode, err, settings


class Cases:
    def __init__(self, vumo, make_fixture, where, line_rate=8000):
        self.vumo = vumo
        self.where, self.line_rate = where, line_rate
        self.shim = os.path.join(os.path.dirname(make_fixture), "support", "liblinequeue_shim.so")
        self.files = {}
        for name, frames, speed, damaged in [("short.fli", 4, 1, None), ("damaged.fli", 5, 1, 3),
                                             ("long.fli", 400, 5, None), ("paced.fli", 100, 3, None),
                                             ("medium.fli", 40, 2, None), ("steady.fli", 300, 2, None)]:
            fli, rgb = os.path.join(where, name), os.path.join(where, name + ".rgb")
            args = [make_fixture, fli, rgb, str(frames), str(speed)] + ([str(damaged)] if damaged else [])
            subprocess.run(args, check=True, timeout=60)
            with open(rgb, "rb") as f:
                self.files[name] = (fli, f.read())
        # A name that a terminal would take as commands, were it ever written to it.
        hostile = os.path.join(where, "\x1b]2;renamed\x07\x1b[2J\x1b_Ga=d\x1b\\.fli")
        shutil.copy(self.files["short.fli"][0], hostile)
        self.files[HOSTILE] = (hostile, self.files["short.fli"][1])

    def run(self, name, terminal, start_column=0, background=False, **options):
        start_row = min(30, terminal.rows - 1)  # low enough that the picture needs the terminal to scroll
        return PtyRun(self.vumo, [self.files[name][0]], terminal, start_row, start_column, background, **options)

    def plays(self):
        """Each kind of terminal gets the last picture exactly, drawn below the cursor and redrawn
        in place, and the cursor back below it at the end, with the message line there."""
        rows = [
            # terminal, file, status, message, the start column of the cursor
            (KITTY, "short.fli", 0, None, 0),
            (KITTY, "damaged.fli", 1, "File internally damaged", 0),
            (KITTY_PLAIN, "short.fli", 0, None, 0),
            (SIXEL, "damaged.fli", 1, "File internally damaged", 0),
            (SIXEL, "short.fli", 0, None, 7),
            (DIRECT, "short.fli", 0, None, 0),
            (KITTY, HOSTILE, 0, None, 0),
        ]
        for terminal, name, status, message, column in rows:
            what = f"{terminal.name}, {name}"
            run = self.run(name, terminal, start_column=column)
            got_status, err, settings = run.finish()
            check((got_status, err) == (status, ""), f"{what}: status {got_status}, standard error {err!r}")
            check_settings_back(what, run, settings)
            check_picture(what, run, self.files[name][1])
            check_layout(what, run, message, column)

    def refuses(self):
        """Terminals that cannot show the picture exactly get the refusal and keep their settings;
        so does a vumo in the background, which must not read the terminal (that would stop it).
        A terminal that would get half-blocks but for direct colour gets a line on standard error
        that says so, and how to tell vumo; one that would but for a UTF-8 locale gets a line that
        says so, naming the variable that set the locale."""
        for terminal, background, said in [(PLAIN, False, ""), (PLAIN_BIG, False, NO_DIRECT_COLOUR), (SILENT, False, ""),
                                           (KITTY, True, ""), (DIRECT_IN_C, False, no_utf8("LANG")),
                                           (PLAIN_BIG_IN_POSIX, False, NO_DIRECT_COLOUR + no_utf8("LC_ALL"))]:
            run = self.run("short.fli", terminal, background=background)
            sent = time.monotonic()
            status, err, settings = run.finish()
            check(time.monotonic() - sent < 10, f"{terminal.name}: took {time.monotonic() - sent:.1f} s")
            check((status, err) == (1, said), f"{terminal.name}: status {status}, standard error {err!r}")
            check_settings_back(terminal.name, run, settings)
            screen = run.screen
            check(not screen.images, f"{terminal.name}: an image was drawn")
            check(screen.cursor_log == [], f"{terminal.name}: the cursor was hidden or shown")
            check(screen.text_of(run.start_line) == REFUSAL,
                  f"{terminal.name}: the line says {screen.text_of(run.start_line)!r}")
            check(screen.line == run.start_line + 1 and screen.col == 0, f"{terminal.name}: the cursor is not below the refusal")
            if background:
                check(run.tokens == 2 + len(REFUSAL), f"{terminal.name}, in the background: vumo asked the terminal")

    def interrupted(self):
        """Ctrl-C, SIGTERM and SIGQUIT while playing: the last frame whole, the cursor back below
        it, the terminal's settings back. SIGQUIT ends vumo as that signal does, and `timeout`
        then ends itself with the same signal."""
        for terminal, how, status in [(KITTY, "ctrl-c", 130), (SIXEL, "ctrl-c", 130), (KITTY, signal.SIGTERM, 143),
                                      (SIXEL, signal.SIGQUIT, -signal.SIGQUIT), (KITTY, signal.SIGHUP, -signal.SIGHUP),
                                      (SIXEL, signal.SIGPIPE, -signal.SIGPIPE), (KITTY, signal.SIGUSR1, -signal.SIGUSR1),
                                      (KITTY, signal.SIGALRM, -signal.SIGALRM)]:
            what = f"{terminal.name}, {how}"
            run = self.run("long.fli", terminal)
            run.run_until(lambda: len(run.screen.images) >= 5, limit=30)
            if how == "ctrl-c":
                os.write(run.master, b"\x03")
            else:
                vumo = vumo_pid(run.process.pid)
                os.kill(vumo, how)
            got, err, settings = run.finish(limit=10)
            check((got, err) == (status, ""), f"{what}: status {got}, standard error {err!r}")
            check_settings_back(what, run, settings)
            check_layout(what, run, None, 0)

    def interrupted_while_asking(self):
        """Ctrl-C or Ctrl-\\ as the last question arrives, before the terminal has answered any:
        vumo ends as the key asks, and reads the answers before it gives the terminal back, so
        that none is left in its input for the shell to take as typed."""
        for terminal, key, status in [(KITTY, b"\x03", 130), (SIXEL, b"\x03", 130), (DIRECT, b"\x1c", -signal.SIGQUIT)]:
            what = f"{terminal.name}, {key!r} while asking"
            run = self.run("short.fli", terminal, interrupt=key)
            deadline = time.monotonic() + RUN_LIMIT
            while run.process.poll() is None:
                check(time.monotonic() < deadline, f"{what}: vumo did not end")
                run.pump(0.02)
            check(run.interrupt is None, f"{what}: vumo ended before asking")
            left = run.input_left()
            got, err, settings = run.finish(limit=10)
            check((got, err) == (status, ""), f"{what}: status {got}, standard error {err!r}")
            check(left == b"", f"{what}: the terminal's input holds {left!r}")
            check_settings_back(what, run, settings)
            check(not run.screen.images and run.screen.cursor_log == [], f"{what}: drew")

    def typed_keys(self):
        """Keys typed while the terminal answers are given back to its input, for the shell, where
        the system allows it."""
        try:
            with open("/proc/sys/dev/tty/legacy_tiocsti") as f:
                allowed = f.read().strip() != "0"
        except OSError:
            allowed = True
        if not allowed:
            return
        typing = Terminal("kitty, typed at", 120, 40, kitty=True, deflate=True, typed=b"ls")
        run = self.run("short.fli", typing)
        deadline = time.monotonic() + RUN_LIMIT
        while run.process.poll() is None:
            check(time.monotonic() < deadline, "vumo did not end")
            run.pump(0.02)
        attrs = termios.tcgetattr(run.slave)
        attrs[3] &= ~termios.ICANON
        termios.tcsetattr(run.slave, termios.TCSANOW, attrs)
        left = os.read(run.slave, 100) if select.select([run.slave], [], [], 1)[0] else b""
        check(left == b"ls", f"the terminal's input holds {left!r}")
        termios.tcsetattr(run.slave, termios.TCSANOW, run.settings)
        run.finish()

    def closed_output(self):
        """A line for a standard output that nobody reads any more ends vumo by SIGPIPE, which a
        shell reports as 141."""
        read_end, write_end = os.pipe()
        os.close(read_end)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        done = subprocess.run([self.vumo, self.files["short.fli"][0]], stdout=write_end, stderr=subprocess.PIPE,
                              env=env, timeout=RUN_LIMIT)
        os.close(write_end)
        check(done.returncode == -signal.SIGPIPE, f"status {done.returncode}, standard error {done.stderr!r}")

    def slow_terminal(self):
        """A terminal that takes the bytes far more slowly than the file plays them (kitty frames
        of 257 kB, due every 42 ms, read a few kB every 10 ms) still sees the animation end on
        time, with the file's last picture: frames are dropped, time is not stretched. Ctrl-C
        into such a terminal (half-blocks, about 1 MB a frame), whose settings throw away queued
        output, still leaves the prompt below the picture."""
        due = 99 * 3 * 65 * 256 / 1_193_182
        run = self.run("paced.fli", KITTY_PLAIN, read_size=64 << 10, read_pause=0.01)
        status, err, settings = run.finish()
        took = time.monotonic() - run.first_frame_at
        check((status, err) == (0, ""), f"status {status}, standard error {err!r}")
        check(took < 1.5 * due, f"took {took:.2f} s for an animation due in {due:.2f} s")
        check_settings_back("slow", run, settings)
        check_picture("slow", run, self.files["paced.fli"][1])
        check_layout("slow", run, None, 0)

        run = self.run("long.fli", DIRECT, read_size=16 << 10, read_pause=0.01)
        run.run_until(lambda: len(run.screen.cells) > 10000, limit=30)
        os.write(run.master, b"\x03")
        status, err, settings = run.finish(limit=10)
        check((status, err) == (130, ""), f"ctrl-c: status {status}, standard error {err!r}")
        check_settings_back("slow, ctrl-c", run, settings)
        check_layout("slow, ctrl-c", run, None, 0)
        check((run.screen.fg, run.screen.bg) == (None, None), "slow, ctrl-c: the picture's colours are left set")

    def stopped(self):
        """Ctrl-Z gives the terminal its settings and its cursor back while vumo is stopped. Then
        `fg` (the terminal given back, SIGCONT): vumo redraws the whole frame in place and plays to
        its end; `bg` (SIGCONT only): vumo draws nothing more and ends without touching the
        terminal's settings. SIGTERM while stopped ends vumo with its status after `fg`."""
        for how, ending in [("fg", None), ("bg", None), ("fg", signal.SIGTERM)]:
            what = f"stopped, then {how}" + (f", {ending.name} while stopped" if ending else "")
            run = self.run("medium.fli", KITTY, job=how)
            run.run_until(lambda: len(run.screen.images) >= 5, limit=30)
            os.write(run.master, b"\x1a")
            if ending:
                run.run_until(lambda: run.stopped_at_image is not None, limit=10)
                os.kill(vumo_pid(run.process.pid, grandchild=True), ending)
                status, err, settings = run.finish()
                check((status, err) == (128 + ending, ""), f"{what}: status {status}, standard error {err!r}")
                check_settings_back(what, run, settings)
                check(run.screen.cursor_log[-1:] == [True], f"{what}: the cursor is not shown at the end")
                continue
            status, err, settings = run.finish()
            check((status, err) == (0, ""), f"{what}: status {status}, standard error {err!r}")
            check(run.stopped_at_image is not None, f"{what}: vumo did not stop")
            check_settings_back(what, run, settings)
            log = run.screen.cursor_log
            check(log[:2] == [False, True], f"{what}: the cursor was not shown while stopped: {log}")
            after = len(run.screen.images) - run.stopped_at_image
            images = run.screen.images
            if how == "fg":
                # The shell's line scrolled the screen: the picture is redrawn at the same place on
                # the screen, over whatever is there now, and the cursor ends below it.
                check(log[2:3] == [False] and log[-1] is True, f"{what}: cursor shown/hidden {log}")
                check(after >= 1, f"{what}: nothing redrawn")
                check_picture(what, run, self.files["medium.fli"][1])
                places = {(i["row"], i["col"]) for i in images}
                check(len(places) == 1, f"{what}: frames drawn at more than one place on the screen: {places}")
                below = images[0]["row"] + picture_rows(run)
                check((run.screen.row, run.screen.col) == (below, 0), f"{what}: the cursor is not below the picture")
                check(run.screen.text_of(run.screen.line) == "", f"{what}: text left below the picture")
            else:
                check(after == 0 and log == [False, True], f"{what}: drew {after} frames in the background, cursor {log}")

    def slow_line(self):
        """A line that takes kitty's frames far more slowly than the file plays them, and says how
        much it holds: vumo keeps at most one frame in flight beyond what the line has taken, so
        each picture is the newest that the line allows, and the last one comes on time (within the
        time the line takes for a frame or two after the file's end), not after a queue of them."""
        due = 99 * 3 * 65 * 256 / 1_193_182
        line = Line(self.line_rate, self.shim, self.where)
        run = self.run("paced.fli", KITTY, line=line)
        status, err, settings = run.finish()
        check((status, err) == (0, ""), f"status {status}, standard error {err!r}")
        frame = run.written / max(1, len(run.screen.images))
        late = run.last_image_at - run.first_frame_at - due
        print(f"{len(run.screen.images)} pictures of {frame:.0f} bytes on average, the last {late:.2f} s after its time",
              file=sys.stderr)
        check(late < 2.5 * frame / line.rate + 1,
              f"the last picture came {late:.2f} s after its time, on a line that takes a frame in {frame / line.rate:.2f} s")
        check_settings_back("slow line", run, settings)
        check_picture("slow line", run, self.files["paced.fli"][1])
        check_layout("slow line", run, None, 0)

    def stopped_on_time(self):
        """A stop of 3 s (Ctrl-Z, then `fg`) misses the frames due meanwhile: the file still ends
        when it is due, with its last picture, rather than 3 s later."""
        due = 299 * 2 * 65 * 256 / 1_193_182
        run = self.run("steady.fli", KITTY, job="fg:3")
        run.run_until(lambda: len(run.screen.images) >= 5, limit=30)
        os.write(run.master, b"\x1a")
        status, err, settings = run.finish()
        check((status, err) == (0, ""), f"status {status}, standard error {err!r}")
        check(run.stopped_at_image is not None, "vumo did not stop")
        took = run.last_image_at - run.first_frame_at
        print(f"the last picture {took:.2f} s after the first, for a file due in {due:.2f} s", file=sys.stderr)
        check(took < due + 1.5, f"the last picture came {took:.2f} s after the first, for a file due in {due:.2f} s")
        check_settings_back("stopped on time", run, settings)
        check_picture("stopped on time", run, self.files["steady.fli"][1])

    def continued_while_stopping(self):
        """SIGTSTP and, at once, SIGCONT, while vumo is still giving the terminal back (a frame in
        flight to a terminal that reads nothing for a while, which vumo waits for): the continue is
        not lost, so vumo does not stay stopped, however often; it plays on and ends as usual."""
        run = self.run("long.fli", KITTY_PLAIN, job="hold")  # frames of 257 kB, far more than the system's queue
        run.run_until(lambda: len(run.screen.images) >= 3, limit=30)
        vumo = vumo_pid(run.process.pid, grandchild=True)
        for attempt in range(5):
            time.sleep(0.3)  # nothing read: vumo's writer waits in the middle of a frame
            os.kill(vumo, signal.SIGTSTP)
            time.sleep(0.05)
            os.kill(vumo, signal.SIGCONT)
            deadline = time.monotonic() + 1
            while time.monotonic() < deadline:
                run.pump(0.02)
            check(process_state(vumo) != "T", f"attempt {attempt + 1}: vumo stayed stopped after the continue")
        status, err, settings = run.finish()
        check((status, err) == (0, ""), f"status {status}, standard error {err!r}")
        check_settings_back("continued while stopping", run, settings)
        check_picture("continued while stopping", run, self.files["long.fli"][1])
        check_layout("continued while stopping", run, None, 0)

    def resized(self):
        """A terminal resized during playback: where the picture still fits, it is redrawn whole in
        place and ends exact, the cursor below it also where the terminal grew by bringing lines
        back from its scrollback (as mlterm does), which moved the cursor's line down; where it no
        longer fits, vumo draws no more (a frame on its way may still arrive) and ends as usual."""
        # Small frames (deflated kitty) for the picture that still fits: the terminal is then all but
        # never in the middle of a frame when its size changes, which no program could follow.
        for terminal, cols, rows, fits, pull_back in [(KITTY, 110, 38, True, False), (KITTY, 120, 50, True, True),
                                                      (KITTY_PLAIN, 40, 12, False, False)]:
            what = f"{terminal.name}, resized to {cols} x {rows}" + (", lines brought back" if pull_back else "")
            run = self.run("medium.fli", terminal)
            run.run_until(lambda: len(run.screen.images) >= 3, limit=30)
            run.resize(cols, rows, pull_back=pull_back)
            resized_at = len(run.screen.images)
            status, err, settings = run.finish()
            check((status, err) == (0, ""), f"{what}: status {status}, standard error {err!r}")
            check_settings_back(what, run, settings)
            if fits:
                check_picture(what, run, self.files["medium.fli"][1])
                check_layout(what, run, None, 0)
                continue
            check(len(run.screen.images) - resized_at <= 2, f"{what}: {len(run.screen.images) - resized_at} frames after it")
            check(run.screen.cursor_log[-1:] == [True], f"{what}: the cursor is not shown at the end")
            check(run.screen.kitty_parts is None and run.screen.synchronised == 0, f"{what}: a drawing command left open")

    def resized_back(self):
        """A terminal made too small for the picture and then large again: nothing is drawn while
        it is too small, and then the picture comes back whole, on the screen, and ends with the
        file's last frame, the cursor below it. A terminal that brings lines back from its
        scrollback as it grows gets it at its old place."""
        for terminal, small, pull_back in [(KITTY, (120, 10), True), (SIXEL, (40, 45), False), (KITTY_PLAIN, (80, 5), False)]:
            what = f"{terminal.name}, made {small[0]} x {small[1]} and {terminal.cols} x {terminal.rows} again"
            run = self.run("steady.fli", terminal)
            run.run_until(lambda: len(run.screen.images) >= 3, limit=30)
            run.resize(*small)
            # vumo has seen the small size once no frame has come for a while, the file still playing.
            run.run_until(lambda: time.monotonic() - run.last_image_at > 0.5, limit=30)
            check(run.process.poll() is None, f"{what}: vumo ended while the terminal was small")
            small_at = len(run.screen.images)
            run.resize(terminal.cols, terminal.rows, pull_back=pull_back)
            status, err, settings = run.finish()
            check((status, err) == (0, ""), f"{what}: status {status}, standard error {err!r}")
            check_settings_back(what, run, settings)
            check(len(run.screen.images) > small_at, f"{what}: nothing drawn after the terminal was large again")
            check_picture(what, run, self.files["steady.fli"][1])
            screen, last = run.screen, run.screen.images[-1]
            rows = picture_rows(run)
            check(screen.top <= last["line"] and last["line"] + rows < screen.top + screen.rows,
                  f"{what}: the last frame is not on the screen")
            check((screen.line, screen.col) == (last["line"] + rows, 0), f"{what}: the cursor is not below the last frame")
            check(screen.text_of(screen.line) == "", f"{what}: text below the picture")
            if pull_back:
                check(last["line"] == run.start_line, f"{what}: drawn on line {last['line']}, not at its place {run.start_line}")
            check(screen.kitty_parts is None and screen.synchronised == 0, f"{what}: a drawing command left open")

    def fifo_without_writer(self):
        """A FIFO that nobody writes to: no wait for a writer, the file refused, and the terminal,
        asked at the mode query, gets its settings back."""
        fifo = os.path.join(os.path.dirname(self.files["short.fli"][0]), "nobody-writes.fli")
        os.mkfifo(fifo)
        run = PtyRun(self.vumo, [fifo], KITTY, start_row=10)
        status, err, settings = run.finish(limit=10)
        check((status, err) == (1, ""), f"status {status}, standard error {err!r}")
        check_settings_back("a FIFO", run, settings)
        check("Not correct type of file" in run.screen.text_of(run.screen.line - 1),
              f"the line above the cursor says {run.screen.text_of(run.screen.line - 1)!r}")


def vumo_pid(timeout_pid, grandchild=False):
    """The pid of vumo under `timeout` (and under the job's launcher, with `grandchild`)."""
    deadline = time.monotonic() + 5
    parent = timeout_pid
    while time.monotonic() < deadline:
        with open(f"/proc/{parent}/task/{parent}/children") as f:
            children = f.read().split()
        if children and not grandchild:
            return int(children[0])
        if children:
            parent, grandchild = int(children[0]), False
            continue
        time.sleep(0.01)
    raise Failure("no vumo under timeout")


def process_state(pid):
    """The state letter of the process (T: stopped), as the system shows it."""
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def check_settings_back(what, run, settings):
    check(settings == run.settings, f"{what}: the terminal's settings were not restored")


def check_picture(what, run, expected):
    screen = run.screen
    images = screen.images
    if run.terminal.kitty:
        check(images, f"{what}: no image")
        ids = {(i["keys"].get("i"), i["keys"].get("p")) for i in images if "i" in i["keys"]}
        check(len(ids) == 1, f"{what}: frames under more than one image and placement id: {ids}")
        check(all(i["keys"].get("C") == "1" and i["keys"].get("q") == "2" for i in images), f"{what}: keys {images[0]['keys']}")
        check(all(("o" in i["keys"]) == run.terminal.deflate for i in images), f"{what}: deflated where not taken, or not where taken")
        check(ts.kitty_rgb(images[-1]) == expected, f"{what}: the last picture is not the file's last frame")
        cols, rows = int(images[0]["keys"]["c"]), int(images[0]["keys"]["r"])
        w, h = cols * screen.cell_w, rows * screen.cell_h
        check(abs(3 * w - 4 * h) <= 3 * screen.cell_w + 4 * screen.cell_h, f"{what}: a box of {w} x {h} pixels is not 4:3")
    elif run.terminal is SIXEL:
        check(images, f"{what}: no image")
        wrong, factor = ts.sixel_differences(images[-1]["data"], expected)
        check(not wrong, f"{what}: {wrong}")
        check(factor >= 2, f"{what}: drawn at {factor} x where the terminal has room for 2 x")
    else:
        rows = ts.half_block_rgb(screen.cells, picture_top(run))
        wrong = ts.rgb_differences(rows, expected)
        check(not wrong, f"{what}: {wrong}")


def picture_rows(run):
    screen = run.screen
    if screen.images and screen.images[0]["kind"] == "kitty":
        return int(screen.images[0]["keys"]["r"])
    if screen.images:
        return -(-ts.sixel_size(screen.images[0]["data"])[1] // screen.cell_h)
    return ts.HEIGHT // 2


def picture_top(run):
    screen = run.screen
    if screen.images:
        return screen.images[0]["line"]
    lines = sorted({line for (line, col) in screen.cells if screen.cells[(line, col)][0] in "\u2580\u2584\u2588 "})
    return lines[0] if lines else -1


def check_layout(what, run, message, column):
    screen = run.screen
    top = picture_top(run)
    rows = picture_rows(run)
    first = run.start_line + (1 if column > 0 else 0)
    check(top == first, f"{what}: the picture starts on line {top}, not {first}, the line {'below' if column else 'of'} the cursor")
    check(all((i["line"], i["col"]) == (top, 0) for i in screen.images), f"{what}: not every frame drawn in the same place")
    check(top >= screen.top, f"{what}: the picture has scrolled off the screen")
    check(screen.cursor_log[:1] == [False] and screen.cursor_log[-1:] == [True], f"{what}: cursor shown/hidden {screen.cursor_log}")
    check(screen.synchronised == 0, f"{what}: a synchronised update left open")
    check(screen.kitty_parts is None, f"{what}: an image transmission left open")
    below = top + rows
    if message is None:
        check((screen.line, screen.col) == (below, 0), f"{what}: the cursor ended at line {screen.line}, column {screen.col}, not below the picture (line {below})")
        check(screen.text_of(below) == "", f"{what}: text below the picture: {screen.text_of(below)!r}")
    else:
        check(screen.text_of(below) == message, f"{what}: the line below the picture says {screen.text_of(below)!r}")
        check((screen.line, screen.col) == (below + 1, 0), f"{what}: the cursor is not below the message")


CASES = ["plays", "refuses", "interrupted", "interrupted_while_asking", "typed_keys", "closed_output", "slow_terminal",
         "stopped", "resized", "resized_back", "fifo_without_writer", "stopped_on_time", "continued_while_stopping",
         "slow_line"]


def main():
    names, args = chosen(CASES)
    if len(args) != 2:
        print(__doc__.strip().splitlines()[4].strip(), file=sys.stderr)
        return 2
    if shutil.which("timeout") is None:
        print("skipped: missing timeout")
        return SKIPPED
    vumo, make_fixture = (os.path.abspath(p) for p in args)
    with tempfile.TemporaryDirectory(prefix="vumo-terminal-") as where:
        cases = Cases(vumo, make_fixture, where)
        return run_cases(names, lambda name: getattr(cases, name)(),
                         (Failure, ts.Garbage, subprocess.SubprocessError, OSError))


if __name__ == "__main__":
    sys.exit(main())
