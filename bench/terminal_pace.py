#!/usr/bin/env python3
"""vumo in a terminal, end to end: plays a file on a pseudo-terminal that answers as a kitty, a
sixel or a direct-colour terminal and takes every byte at once, and reports how long playback
took against the file's own pace, the frames and bytes written, and vumo's CPU time.

    terminal_pace.py VUMO FILE [kitty|kitty-deflate|sixel|halfblocks ...]

The file's frames are due SPEED / 70 s apart, SPEED from its header. A terminal that really draws takes longer to take the bytes than this one does, so the
wall time here is what vumo itself costs.
"""

import fcntl
import os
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


def play(vumo, fli, profile):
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
        window = tail + data
        if not answered and b"\x1b[c" in window:
            os.write(master, answers)
            answered = True
        frames += len(FRAME_END.findall(window)) - len(FRAME_END.findall(tail))
        tail = window[-16:]
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - started
    os.close(master)
    return os.waitstatus_to_exitcode(status), wall, frames, written, usage.ru_utime + usage.ru_stime


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[5].strip(), file=sys.stderr)
        return 2
    vumo, fli = sys.argv[1], sys.argv[2]
    with open(fli, "rb") as f:
        header = f.read(18)
    count, speed = struct.unpack_from("<H", header, 6)[0], struct.unpack_from("<H", header, 16)[0]
    due = (count - 1) * speed * SECONDS_PER_SPEED_UNIT
    for profile in sys.argv[3:] or list(PROFILES):
        status, wall, frames, written, cpu = play(vumo, fli, profile)
        print(f"{profile:10}  status {status}  {frames} frames in {wall:.2f} s (due in {due:.2f} s)  "
              f"{written / max(frames, 1) / 1000:.1f} kB a frame  {written / wall / 1e6:.1f} MB/s  "
              f"cpu {cpu:.2f} s ({100 * cpu / wall:.0f}% of a core)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
