#!/usr/bin/env python3
"""vumo in a terminal, end to end: plays a file on a pseudo-terminal that answers as a kitty, a
sixel or a direct-colour terminal, and reports how long playback took against the file's own
pace, the frames drawn and dropped, the bytes written, and vumo's CPU time.

    terminal_pace.py [--rate MB_PER_S] [--runs N] VUMO FILE [kitty|kitty-deflate|sixel|halfblocks ...]

The file's frames are due SPEED x 65 x 256 / 1,193,182 s apart (about SPEED / 70 s), SPEED from
its header; the animation is due to end (FRAMES - 1) such steps after its first frame. The time
reported is from the first frame's first bytes to vumo's end, the median of N runs (default 1),
and its excess over the due time in percent. Without --rate the terminal takes every byte at
once, so the time is what vumo itself costs; with --rate it reads no faster than that, as a
terminal that draws slowly (tmux, a plain xterm) does. Frames dropped are the file's frames that
never reached the terminal: each drawn frame ends with the cursor's move below the picture.
"""

import argparse
import fcntl
import os
import statistics
import re
import select
import struct
import subprocess
import sys
import termios
import time

# Cell size, size in cells, and what each terminal answers to the queries (DA1 last).
PROFILES = {
    "kitty": ((10, 20), (120, 40), b"\x1b_Gi=31;OK\x1b\\\x1b_Gi=32;EINVAL:no\x1b\\\x1b[?2026;2$y\x1b[?62;22c"),
    "kitty-deflate": ((10, 20), (120, 40), b"\x1b_Gi=31;OK\x1b\\\x1b_Gi=32;OK\x1b\\\x1b[?2026;2$y\x1b[?62;22c"),
    "sixel": ((10, 20), (120, 40), b"\x1b[?62;4;22c"),
    "halfblocks": ((10, 20), (330, 110), b"\x1bP1+r524742=\x1b\\\x1b[?62;22c"),
}
SECONDS_PER_SPEED_UNIT = 65 * 256 / 1_193_182
FRAME_END = re.compile(rb"\x1b\[\d+B")


def play(vumo, fli, profile, rate):
    (cell_w, cell_h), (cols, rows), answers = PROFILES[profile]
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, cols * cell_w, rows * cell_h))
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "COLORTERM", "TMUX", "STY")}
    env.update(TERM="xterm-256color", LANG="C.UTF-8")

    def session():
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

    started = time.monotonic()
    process = subprocess.Popen([vumo, fli], stdin=slave, stdout=slave, stderr=subprocess.DEVNULL, env=env,
                               preexec_fn=session)
    os.close(slave)
    written = frames = 0
    tail = b""
    answered = False
    first = None
    last = started
    while True:
        ready, _, _ = select.select([master], [], [], 1.0)
        if not ready:
            if process.poll() is not None:
                break
            continue
        try:
            data = os.read(master, 1 << 20)
        except OSError:
            break
        if not data:
            break
        written += len(data)
        now = time.monotonic()
        if first is None and b"\x1b[?25l" in tail + data:
            first = now
        if rate and first is not None:
            # No faster than `rate`: wait until these bytes would have been taken.
            ahead = (written / rate) - (now - started)
            if ahead > 0:
                time.sleep(ahead)
        window = tail + data
        if not answered and b"\x1b[c" in window:
            os.write(master, answers)
            answered = True
        ends = len(FRAME_END.findall(window)) - len(FRAME_END.findall(tail))
        if ends:
            frames += ends
            last = time.monotonic()
        tail = window[-16:]
    _, status, usage = os.wait4(process.pid, 0)
    ended = time.monotonic()
    os.close(master)
    first = first or started
    return (os.waitstatus_to_exitcode(status), ended - first, frames, written, usage.ru_utime + usage.ru_stime,
            last - first)


def main():
    parser = argparse.ArgumentParser(usage=__doc__.strip().splitlines()[5].strip())
    parser.add_argument("--rate", type=float, default=0.0, help="MB a second that the terminal reads at most")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("vumo")
    parser.add_argument("fli")
    parser.add_argument("profiles", nargs="*", choices=[[]] + list(PROFILES), default=[])
    args = parser.parse_args()
    with open(args.fli, "rb") as f:
        header = f.read(18)
    count, speed = struct.unpack_from("<H", header, 6)[0], struct.unpack_from("<H", header, 16)[0]
    due = (count - 1) * speed * SECONDS_PER_SPEED_UNIT
    for profile in args.profiles or list(PROFILES):
        runs = [play(args.vumo, args.fli, profile, args.rate * 1e6) for _ in range(args.runs)]
        took = statistics.median(r[1] for r in runs)
        shown = statistics.median(r[5] for r in runs)
        drawn = statistics.median(r[2] for r in runs)
        written = statistics.median(r[3] for r in runs)
        cpu = statistics.median(r[4] for r in runs)
        print(f"{profile:13}  status {','.join(str(r[0]) for r in runs)}  ended after {took:.2f} s (due {due:.2f} s, "
              f"{100 * (took - due) / due:+.1f} %), last frame after {shown:.2f} s  {drawn:.0f} frames drawn, {max(0, count - drawn):.0f} dropped  "
              f"{written / max(drawn, 1) / 1000:.1f} kB a frame  cpu {cpu:.2f} s ({100 * cpu / took:.0f}% of a core)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
