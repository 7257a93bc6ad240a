#!/usr/bin/env python3
"""The window's cost, beside other builds of vumo in the same run, under a virtual X display:

    window_cpu.py [--runs N] [--first-frames N] NAME=BUILD_DIR [NAME=BUILD_DIR ...]

Each BUILD_DIR is a build of vumo with its benchmarks (player/vumo, bench/release_lateness);
the fixtures come from the first one's tests/make_fixture and bench/make_still_file. The builds
take turns run by run, so that a change in the machine's load touches them alike. Figures:

- whole process: vumo's own CPU time (user + system, all threads, from /proc/PID/stat) from its
  start to the end of playback, against the wall time of the same span, as % of one core. The
  end of playback is when the program's thread (the first one started after the main thread)
  ends; the window then holds the last frame, and vumo is ended with SIGTERM.
- playback alone: release_lateness's CPU over its call of fli_until against that call's wall time.
- first frame: release_lateness's time from the shell's start of the process to the end of the
  first presentation in the window, on a 3-frame file, median and max.

The files: 200 changing frames at speed 5 (69.7 ms a frame), 1000 at speed 1 (13.9 ms), and 200
frames at speed 5 that never change (only the waiting). The window is vumo's own 960 x 720.
Runs itself again on a virtual X display of its own (tests/virtual_display.py) when DISPLAY is
not set.
"""

import argparse
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")
FILES = [  # name, frames, speed, still
    ("changing, speed 5", 200, 5, False),
    ("changing, speed 1", 1000, 1, False),
    ("still, speed 5", 200, 5, True),
]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime and stime, fields 14 and 15


def threads(pid):
    try:
        return sorted(int(t) for t in os.listdir(f"/proc/{pid}/task"))
    except FileNotFoundError:
        return []


def whole_process(vumo, fli, limit):
    """CPU % of one core from start to the end of playback, and that wall time."""
    started = time.monotonic()
    process = subprocess.Popen([vumo, fli], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        program = None
        while time.monotonic() - started < limit:
            tasks = threads(process.pid)
            others = [t for t in tasks if t != process.pid]
            if program is None and others:
                program = others[0]
            elif program is not None and program not in tasks:
                ended = time.monotonic()
                cpu = cpu_seconds(process.pid)
                return 100.0 * cpu / (ended - started), ended - started
            if process.poll() is not None:
                raise RuntimeError(f"{vumo} ended with {process.returncode} while playing")
            time.sleep(0.005)
        raise RuntimeError(f"{vumo} played for longer than {limit} s")
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
        process.wait()


def release_lateness(tool, fli, speed):
    launched = time.time_ns()
    out = subprocess.run([tool, fli, str(speed), str(launched)], capture_output=True, text=True, timeout=120).stdout
    cpu = re.search(r"of playback: ([\d.]+)% of one core", out)
    first = re.search(r"first frame in the window ([\d.]+) ms", out)
    if not cpu or not first:
        raise RuntimeError(f"{tool}: no figures in {out!r}")
    return float(cpu.group(1)), float(first.group(1))


def make_files(build, where):
    files = []
    for name, frames, speed, still in FILES:
        fli = os.path.join(where, f"{frames}-{speed}{'-still' if still else ''}.fli")
        if still:
            command = [os.path.join(build, "bench", "make_still_file"), fli, str(frames), str(speed)]
        else:
            command = [os.path.join(build, "tests", "make_fixture"), fli, fli + ".rgb", str(frames), str(speed)]
        subprocess.run(command, check=True)
        files.append((name, fli, speed, frames * speed * 65 * 256 / 1_193_182))
    short = os.path.join(where, "short.fli")
    subprocess.run([os.path.join(build, "tests", "make_fixture"), short, short + ".rgb", "3", "5"], check=True)
    return files, short


def report(label, values, unit, with_max=False):
    line = f"  {label:<36} median {statistics.median(values):7.2f}{unit}"
    line += f"  max {max(values):7.2f}{unit}" if with_max else f"  ({min(values):.2f}-{max(values):.2f})"
    print(line, flush=True)


def measure(builds, runs, first_frames):
    with tempfile.TemporaryDirectory(prefix="vumo-window-cpu-") as where:
        files, short = make_files(builds[0][1], where)
        results = {(name, key): [] for name, _ in builds for key in
                   [f[0] + w for f in files for w in (" whole", " playback")] + ["first"]}
        for _ in range(runs):
            for label, fli, speed, duration in files:
                for name, build in builds:
                    cpu, _ = whole_process(os.path.join(build, "player", "vumo"), fli, duration + 30)
                    results[(name, label + " whole")].append(cpu)
                    cpu, _ = release_lateness(os.path.join(build, "bench", "release_lateness"), fli, speed)
                    results[(name, label + " playback")].append(cpu)
        for _ in range(first_frames):
            for name, build in builds:
                _, first = release_lateness(os.path.join(build, "bench", "release_lateness"), short, 5)
                results[(name, "first")].append(first)
        for name, _ in builds:
            print(f"{name}: CPU as % of one core, {runs} runs; first frame over {first_frames} runs")
            for label, *_ in files:
                report(label + ", whole process", results[(name, label + " whole")], " %")
                report(label + ", playback", results[(name, label + " playback")], " %")
            report("start to first frame", results[(name, "first")], " ms", with_max=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--first-frames", type=int, default=15)
    parser.add_argument("builds", nargs="+", metavar="NAME=BUILD_DIR")
    args = parser.parse_args()
    builds = [tuple(b.split("=", 1)) for b in args.builds]
    if any(len(b) != 2 for b in builds):
        parser.error("each build is NAME=BUILD_DIR")
    builds = [(name, os.path.abspath(build)) for name, build in builds]
    if not os.environ.get("DISPLAY"):
        # A display of its own, numbered by the server, as the end-to-end tests have.
        virtual_display = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "virtual_display.py")
        command = [sys.executable, virtual_display, "3600", sys.executable, os.path.abspath(__file__),
                   "--runs", str(args.runs), "--first-frames", str(args.first_frames)]
        return subprocess.run(command + [f"{n}={b}" for n, b in builds]).returncode
    measure(builds, args.runs, args.first_frames)
    return 0


if __name__ == "__main__":
    sys.exit(main())
