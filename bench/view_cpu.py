#!/usr/bin/env python3
"""vumo-view's cost beside vumo's, in one run under one virtual X display:

    view_cpu.py [--runs N] [--span SECONDS] BUILD_DIR

BUILD_DIR is a build with its tests and benchmarks (tools/vumo-view, player/vumo,
tests/make_fixture, bench/make_flc_file, tests/make_flc_fixture). The two programs take turns
run by run, so that a change in the machine's load touches them alike. Figures, as medians:

- CPU: each program's own CPU time (user + system, all threads, from /proc/PID/stat) over a
  span of wall time in the middle of playback, as % of one core: vumo-view playing the benchmark
  maker's 640 x 480 FLC file of 2,000 DELTA_FLC frames at 70 ms in a 1280 x 960 window (the
  largest multiple that fits in 80 % of the 1600 x 1200 screen), vumo playing a FLI file of
  2,000 frames at speed 5 (69.7 ms) in its window made 1280 x 960; and their ratio.
- first frame: from the start of the process to the window's being mapped, which both do with
  their first frame in it, on a 3-frame file of each kind; and the ratio.
- peak memory: vumo-view's VmHWM on a FLC file of 2^26 pixels (8192 x 8192, 3 sparse frames) while its
  last frame is held.

Runs itself again on a virtual X display of its own (tests/virtual_display.py) when DISPLAY is
not set; the drawing is each program's own choice (on the CPU under Xvfb) unless
VUMO_WINDOW_DRAWING says otherwise.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))

TICKS = os.sysconf("SC_CLK_TCK")
SCREEN = "1600x1200x24"


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def xdotool(*args):
    return subprocess.run(["timeout", "20", "xdotool"] + list(args), capture_output=True, text=True).stdout.split()


def window_named(pattern):
    found = xdotool("search", "--sync", "--onlyvisible", "--name", pattern)
    return int(found[0])


def cpu_share(command, pattern, span, resize):
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = window_named(pattern)
        if resize:
            xdotool("windowsize", "--sync", str(window), "1280", "960")
        time.sleep(2)
        cpu0, wall0 = cpu_seconds(process.pid), time.monotonic()
        time.sleep(span)
        return 100 * (cpu_seconds(process.pid) - cpu0) / (time.monotonic() - wall0)
    finally:
        process.terminate()
        process.wait()


def first_map_after(x, command, limit=20):
    """From the start of `command` to the first window it maps, in seconds."""
    x.mapped()
    started = time.monotonic()
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while not x.mapped():
            if time.monotonic() - started > limit:
                raise RuntimeError("no window was mapped")
            time.sleep(0.0005)
        return time.monotonic() - started
    finally:
        process.terminate()
        process.wait()


def peak_memory(view, flc):
    process = subprocess.Popen([view, flc], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        window_named("frame 3 of 3")
        time.sleep(1)
        with open(f"/proc/{process.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
    finally:
        process.terminate()
        process.wait()
    return float("nan")


def inside(build, runs, span):
    view = os.path.join(build, "tools", "vumo-view")
    vumo = os.path.join(build, "player", "vumo")
    with tempfile.TemporaryDirectory(prefix="vumo-view-bench-") as where:
        flc, fli = os.path.join(where, "bench.flc"), os.path.join(where, "bench.fli")
        subprocess.run([os.path.join(build, "bench", "make_flc_file"), flc, "2000", "70"], check=True)
        subprocess.run([os.path.join(build, "tests", "make_fixture"), fli, fli + ".rgb", "2000", "5"], check=True)
        small_flc, small_fli = os.path.join(where, "small.flc"), os.path.join(where, "small.fli")
        subprocess.run([os.path.join(build, "tests", "make_flc_fixture"), small_flc, small_flc + ".rgb", "640", "480",
                        "3", "70"], check=True)
        subprocess.run([os.path.join(build, "tests", "make_fixture"), small_fli, small_fli + ".rgb", "3", "5"],
                       check=True)
        huge = os.path.join(where, "huge.flc")
        subprocess.run([os.path.join(build, "tests", "make_flc_fixture"), "--sparse", huge, huge + ".rgb", "8192", "8192", "3",
                        "10"], check=True)
        view_cpu, vumo_cpu, view_first, vumo_first = [], [], [], []
        from window_test import X
        x = X()
        for _ in range(runs):
            view_cpu.append(cpu_share([view, flc], "^vumo-view - ", span, False))
            vumo_cpu.append(cpu_share([vumo, fli], "^vumo - ", span, True))
            for _ in range(3):
                view_first.append(first_map_after(x, [view, small_flc]))
                vumo_first.append(first_map_after(x, [vumo, small_fli]))
        med = statistics.median
        print(f"CPU, % of one core: vumo-view {med(view_cpu):.1f} {sorted(round(c, 1) for c in view_cpu)}, "
              f"vumo {med(vumo_cpu):.1f} {sorted(round(c, 1) for c in vumo_cpu)}; "
              f"ratio {med(view_cpu) / med(vumo_cpu):.2f}")
        print(f"first frame, ms: vumo-view {1000 * med(view_first):.1f}, vumo {1000 * med(vumo_first):.1f}; "
              f"ratio {med(view_first) / med(vumo_first):.2f}")
        print(f"peak memory on an 8192 x 8192 file (2^26 pixels): {peak_memory(view, huge):.0f} MiB")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--span", type=float, default=10.0)
    parser.add_argument("build")
    args = parser.parse_args()
    if os.environ.get("DISPLAY"):
        inside(os.path.abspath(args.build), args.runs, args.span)
        return 0
    from virtual_display import run_on_virtual_display
    import virtual_display
    virtual_display.SCREEN = ["-screen", "0", SCREEN]
    return run_on_virtual_display([sys.executable, os.path.abspath(__file__), "--runs", str(args.runs), "--span",
                                   str(args.span), args.build], 3600)


if __name__ == "__main__":
    sys.exit(main())
