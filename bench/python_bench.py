#!/usr/bin/python3
"""The Python package's three ways to the frames, each against the C++ API doing the same on the
same file in the same run, and eight files on eight threads against one after another.

    PYTHONPATH=build/default/python bench/python_bench.py build/default/bench/animationfile FILE [ROUNDS]

Each round times, in turn (the C++ figures are animationfile's own, from before the open to the
last frame, the Python ones the same span in this process):

  read      vumo.read(FILE): the whole file into numpy arrays,
            against animationfile FILE whole (every frame copied into one array for the file);
  lent      frames(copy=False), numpy.asarray(frame.pixels) of every frame,
            against animationfile FILE (each frame's picture touched);
  owned     iterating the animation, numpy.asarray(frame.pixels) of every frame,
            against animationfile FILE copy (each frame copied into an array of its own);

then eight copies of the file: read() one after another and on eight threads at once, against
eight animationfile ... whole processes one after another and all at once (whole processes, their
start-up included); and the owned iteration of the eight one after another and on eight threads.
Prints the medians of all rounds, the ratios and the targets beside them.
"""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import numpy

import vumo


def cpp_seconds(program, path, mode):
    out = subprocess.run([program, path, *mode], check=True, capture_output=True, text=True).stdout
    return float(re.search(r"in ([0-9.]+) ms", out).group(1)) / 1000


def timed(work, *args):
    start = time.perf_counter()
    work(*args)
    return time.perf_counter() - start


def read_whole(path):
    vumo.read(path)


def iterate_lent(path):
    with vumo.open(path) as animation:
        for frame in animation.frames(copy=False):
            numpy.asarray(frame.pixels)


def iterate_owned(path):
    with vumo.open(path) as animation:
        for frame in animation:
            numpy.asarray(frame.pixels)


def on_threads(work, paths):
    workers = [threading.Thread(target=work, args=(path,)) for path in paths]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()


def one_after_another(work, paths):
    for path in paths:
        work(path)


def processes(program, paths, at_once):
    if at_once:
        running = [subprocess.Popen([program, path, "whole"], stdout=subprocess.DEVNULL) for path in paths]
        if any(process.wait() != 0 for process in running):
            raise RuntimeError(f"{program} failed")
    else:
        for path in paths:
            subprocess.run([program, path, "whole"], check=True, stdout=subprocess.DEVNULL)


def main():
    program, path = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 21
    folder = tempfile.mkdtemp()
    times = {}

    def record(name, seconds):
        times.setdefault(name, []).append(seconds)

    try:
        copies = []
        for n in range(8):
            copies.append(os.path.join(folder, f"{n}{os.path.splitext(path)[1]}"))
            shutil.copy(path, copies[-1])
        for _ in range(rounds):
            record("cpp whole", cpp_seconds(program, path, ["whole"]))
            record("read", timed(read_whole, path))
            record("cpp touch", cpp_seconds(program, path, []))
            record("lent", timed(iterate_lent, path))
            record("cpp copy", cpp_seconds(program, path, ["copy"]))
            record("owned", timed(iterate_owned, path))
            record("read, one thread", timed(one_after_another, read_whole, copies))
            record("read, eight threads", timed(on_threads, read_whole, copies))
            record("C++, one by one", timed(processes, program, copies, False))
            record("C++, all at once", timed(processes, program, copies, True))
            record("owned, one thread", timed(one_after_another, iterate_owned, copies))
            record("owned, eight threads", timed(on_threads, iterate_owned, copies))
    finally:
        shutil.rmtree(folder)
    m = {name: statistics.median(values) for name, values in times.items()}
    frames = len(vumo.read(path))
    print(f"{path}: {frames} frames, {rounds} rounds, medians")
    for name in ["cpp whole", "read", "cpp touch", "lent", "cpp copy", "owned"]:
        print(f"  {name:22} {m[name] * 1e3:9.2f} ms")
    print(f"  read()                 {m['read'] / m['cpp whole']:5.2f} x C++ whole     (target <= 1.2)")
    print(f"  frames(copy=False)     {m['lent'] / m['cpp touch']:5.2f} x C++ touch     (target <= 2.0)")
    print(f"  owned frames           {m['owned'] / m['cpp copy']:5.2f} x C++ copy      (target <= 2.5)")
    read_speedup = m["read, one thread"] / m["read, eight threads"]
    cpp_speedup = m["C++, one by one"] / m["C++, all at once"]
    owned_speedup = m["owned, one thread"] / m["owned, eight threads"]
    for name in ["read, one thread", "read, eight threads", "C++, one by one", "C++, all at once",
                 "owned, one thread", "owned, eight threads"]:
        print(f"  {name:22} {m[name] * 1e3:9.2f} ms")
    print(f"  read() on 8 threads    {read_speedup:5.2f} x faster, C++ processes {cpp_speedup:5.2f} x: "
          f"{read_speedup / cpp_speedup:5.2f} of theirs (target >= 0.9)")
    print(f"  owned on 8 threads     {owned_speedup:5.2f} x faster than one (target >= 1.0)")


if __name__ == "__main__":
    main()
