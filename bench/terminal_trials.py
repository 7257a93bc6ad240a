#!/usr/bin/env python3
"""vumo in a terminal, tried many times or on a slow line, on the pseudo-terminal of the terminal
test (tests/terminal_test.py):

    terminal_trials.py stops N VUMO MAKE_FIXTURE
    terminal_trials.py line BYTES_PER_S [--untold] VUMO MAKE_FIXTURE

`stops`: N runs of vumo through a shell script (`sh -c 'vumo FILE'`), each run as a job: after the
third picture Ctrl-Z, and 30 ms after the shell of the script has stopped (which it does at once),
the job is continued as `fg` does, while vumo may still be giving the terminal back. The terminal
reads 16 kB every 10 ms, so a frame (kitty, 257 kB) is mostly in flight, for up to 160 ms. Reports how many runs
ended and how many stayed stopped (ended after 20 s by SIGKILL).

`line`: a 13.9 s file (200 frames at speed 5) on a kitty terminal (deflated frames) behind a line
of BYTES_PER_S that says how much it holds (TIOCOUTQ, through tests/support/linequeue_shim); with
--untold, a terminal that reads BYTES_PER_S a second straight from the pseudo-terminal, whose
queue Linux does not tell. Reports the pictures shown and how late the last came after its time.
"""

import os
import select
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import terminal_test as tt  # noqa: E402


def fixture(make_fixture, where, name, frames, speed):
    fli = os.path.join(where, name)
    subprocess.run([make_fixture, fli, fli + ".rgb", str(frames), str(speed)], check=True, timeout=60)
    return fli


def stops(runs, vumo, make_fixture, where):
    fli = fixture(make_fixture, where, "paced.fli", 100, 2)
    ended = stuck = 0
    for _ in range(runs):
        run = tt.PtyRun("/bin/sh", ["-c", '"$0" "$1"; exit $?', vumo, fli], tt.KITTY_PLAIN, 10, job="fg:0.03",
                        read_size=16 << 10, read_pause=0.01)
        run.run_until(lambda: len(run.screen.images) >= 3, limit=30)
        os.write(run.master, b"\x1a")
        # The job's line may land inside a frame, as a shell's would: from here on the bytes are
        # only read, at the same pace, not followed.
        deadline = time.monotonic() + 20
        while run.process.poll() is None and time.monotonic() < deadline:
            if select.select([run.master], [], [], 0.02)[0]:
                os.read(run.master, 16 << 10)
                time.sleep(0.01)
        if run.process.poll() is None:
            stuck += 1
            os.killpg(tt.vumo_pid(run.process.pid, grandchild=True), signal.SIGKILL)  # the job
        else:
            ended += 1
        run.process.wait()
        os.close(run.master)
        os.close(run.slave)
    print(f"{runs} runs: {ended} ended, {stuck} stayed stopped")


def line(rate, told, vumo, make_fixture, where):
    fli = fixture(make_fixture, where, "paced.fli", 200, 5)
    due = 199 * 5 * 65 * 256 / 1_193_182
    options = {"line": tt.Line(rate, os.path.join(os.path.dirname(make_fixture), "support", "liblinequeue_shim.so"),
                               where)} if told else {"read_size": max(1, rate // 100), "read_pause": 0.01}
    run = tt.PtyRun(vumo, [fli], tt.KITTY, 10, **options)
    status, err, _ = run.finish(limit=600)
    late = run.last_image_at - run.first_frame_at - due
    print(f"status {status}{', ' + err.strip() if err else ''}: {len(run.screen.images)} pictures, "
          f"{run.written} bytes, the last {late:.2f} s after its time (the file is due in {due:.2f} s)")


def main():
    args = sys.argv[1:]
    told = "--untold" not in args
    args = [a for a in args if a != "--untold"]
    if len(args) != 4 or args[0] not in ("stops", "line"):
        print(__doc__.strip().splitlines()[3].strip(), file=sys.stderr)
        return 2
    what, count, vumo, make_fixture = args[0], int(args[1]), os.path.abspath(args[2]), os.path.abspath(args[3])
    with tempfile.TemporaryDirectory(prefix="vumo-trials-") as where:
        if what == "stops":
            stops(count, vumo, make_fixture, where)
        else:
            line(count, told, vumo, make_fixture, where)
    return 0


if __name__ == "__main__":
    sys.exit(main())
