#!/usr/bin/python3
"""The Python package against the C++ API on the same file, and eight files decoded on one thread
against eight threads.

    PYTHONPATH=build/default/python bench/python_bench.py build/default/bench/animationfile FILE [RUNS]

Each run decodes the whole file (open to last frame) in turn: the C++ API (the animationfile
benchmark's own figure, from before the open to the last frame), the package without touching the
pixels, and the package taking numpy.asarray(frame.pixels) of every frame. Then eight copies of the
file are decoded one after another on one thread, and on eight threads at once; and, for the
machine's own limit beside it, eight animationfile processes one after another and all at once
(whole processes, start-up included). Prints the medians and their ratios.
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


def cpp_seconds(program, path):
    out = subprocess.run([program, path], check=True, capture_output=True, text=True).stdout
    return float(re.search(r"in ([0-9.]+) ms", out).group(1)) / 1000


def python_seconds(path, touch):
    start = time.perf_counter()
    with vumo.open(path) as animation:
        if touch:
            for frame in animation:
                numpy.asarray(frame.pixels)
        else:
            for frame in animation:
                pass
    return time.perf_counter() - start


def decode(path):
    with vumo.open(path) as animation:
        for frame in animation:
            pass


def files_seconds(paths, threads):
    start = time.perf_counter()
    if threads == 1:
        for path in paths:
            decode(path)
    else:
        workers = [threading.Thread(target=decode, args=(path,)) for path in paths]
        for worker in workers:
            worker.start()
        for worker in workers:
            worker.join()
    return time.perf_counter() - start


def processes_seconds(program, paths, at_once):
    start = time.perf_counter()
    if at_once:
        running = [subprocess.Popen([program, path], stdout=subprocess.DEVNULL) for path in paths]
        for process in running:
            if process.wait() != 0:
                raise RuntimeError(f"{program} failed")
    else:
        for path in paths:
            subprocess.run([program, path], check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    program, path = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 21
    folder = tempfile.mkdtemp()
    try:
        copies = []
        for n in range(8):
            copies.append(os.path.join(folder, f"{n}.fli"))
            shutil.copy(path, copies[-1])
        cpp, bare, touched, one, eight, serial, parallel = [], [], [], [], [], [], []
        for _ in range(runs):
            cpp.append(cpp_seconds(program, path))
            bare.append(python_seconds(path, False))
            touched.append(python_seconds(path, True))
            one.append(files_seconds(copies, 1))
            eight.append(files_seconds(copies, 8))
            serial.append(processes_seconds(program, copies, False))
            parallel.append(processes_seconds(program, copies, True))
    finally:
        shutil.rmtree(folder)
    with vumo.open(path) as animation:
        frames = sum(1 for _ in animation)
    m = {name: statistics.median(values) for name, values in
         [("cpp", cpp), ("bare", bare), ("touched", touched), ("one", one), ("eight", eight),
          ("serial", serial), ("parallel", parallel)]}
    print(f"{path}: {frames} frames, {runs} runs each, medians")
    print(f"C++ API                         {m['cpp'] * 1e3:8.2f} ms")
    print(f"Python, frames only             {m['bare'] * 1e3:8.2f} ms  {m['bare'] / m['cpp']:5.2f} x C++")
    print(f"Python, numpy.asarray(pixels)   {m['touched'] * 1e3:8.2f} ms  {m['touched'] / m['cpp']:5.2f} x C++")
    print(f"8 files, one thread             {m['one'] * 1e3:8.2f} ms")
    print(f"8 files, eight threads          {m['eight'] * 1e3:8.2f} ms  {m['one'] / m['eight']:5.2f} x faster")
    print(f"8 C++ processes, one by one     {m['serial'] * 1e3:8.2f} ms")
    print(f"8 C++ processes, all at once    {m['parallel'] * 1e3:8.2f} ms  {m['serial'] / m['parallel']:5.2f} x faster")


if __name__ == "__main__":
    main()
