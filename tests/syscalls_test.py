#!/usr/bin/env python3
"""vumo writes nothing and opens nothing but the named file, end to end on a virtual X display.

    syscalls_test.py [--list | --case NAME] VUMO MAKE_FIXTURE

Plays a valid file under strace, ends the final hold with a key, and reads the trace: no file is
opened for writing or created, no process is started, the only file opened besides libraries,
what the display stack reads (X and Mesa data, the X cookie, locale, fonts, devices, /proc and
/sys) and the sanitizers' suppression files is the named one, and nothing is written to standard
output or standard error. Runs itself again on a virtual display of its own (virtual_display.py);
exits 77 (skipped) when strace or the X tools are missing.
"""

import os
import re
import subprocess
import tempfile
import time

from virtual_display import main_on_virtual_display

LIMIT = 30
# What the C library, SDL, Xlib and Mesa read on their own.
DISPLAY_OWN = re.compile(r"^(/usr/|/lib|/etc/|/proc/|/sys/|/dev/dri/|/dev/urandom$|/var/lib/dbus/machine-id$)")
OPEN = re.compile(r'^\d+\s+(?:open|openat)\((?:AT_FDCWD, )?"([^"]*)", ([A-Z_|]+)[^)]*\)\s+= (-?\d+)')
WRITE = re.compile(r"^\d+\s+write\((\d+),")
# ThreadSanitizer's own file, named after the process that makes it (and removes it at once).
SANITIZER_OWN = re.compile(r'^(\d+)\s+\w+\((?:AT_FDCWD, )?"/tmp/tsan\.rodata\.(\d+)"')
STARTS = re.compile(r"^\d+\s+(?:fork|vfork|clone)\(.*SIGCHLD|^\d+\s+execve\(")


def trace(vumo, fli, where):
    log = os.path.join(where, "trace.txt")
    argv = ["strace", "-f", "-qq", "-e", "trace=%file,write,fork,vfork,clone,execve", "-o", log, vumo, fli]
    # LeakSanitizer cannot run under ptrace; the other end-to-end tests check the same playback for leaks.
    env = dict(os.environ, ASAN_OPTIONS=":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"])))
    process = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    deadline = time.monotonic() + LIMIT
    # Keys do nothing until the last frame is held: one a little after another until vumo ends.
    while process.poll() is None and time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^vumo - "], capture_output=True, text=True)
        if found.stdout.split():
            subprocess.run(["xdotool", "key", "--window", found.stdout.split()[0], "space"], capture_output=True)
        time.sleep(0.1)
    if process.poll() is None:
        process.kill()
        raise AssertionError("vumo did not end")
    out, err = process.communicate()
    with open(log) as f:
        return process.returncode, out, err, f.read().splitlines()


def read_on_purpose():
    """The X cookie, and the suppression files that the sanitizers' options name."""
    paths = {os.environ.get("XAUTHORITY")}
    for sanitizer in ["ASAN", "LSAN", "TSAN", "UBSAN"]:
        for option in os.environ.get(sanitizer + "_OPTIONS", "").split(":"):
            if option.startswith("suppressions="):
                paths.add(option[len("suppressions="):])
    return paths - {None}


def problems(status, out, err, lines, fli):
    found = []
    if (status, out, err) != (0, b"", b""):
        found.append(f"status {status}, output {out!r}, errors {err!r}")
    starts = [line for line in lines if STARTS.search(line)]
    if len(starts) != 1:  # strace's own start of vumo
        found.append("processes started: " + "; ".join(starts[1:]))
    opened_fli = False
    for line in lines:
        own = SANITIZER_OWN.match(line)
        if own and own.group(1) == own.group(2):
            continue
        match = OPEN.match(line)
        if match:
            path, flags, result = match.group(1), match.group(2), int(match.group(3))
            if result >= 0 and re.search(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC", flags) and path != "/dev/null":
                found.append("opened for writing: " + line)
            if result >= 0 and path == fli:
                opened_fli = True
            elif result >= 0 and not DISPLAY_OWN.match(path) and path not in read_on_purpose():
                found.append("opened: " + line)
        if re.search(r"\b(mkdir|unlink|rename|creat|truncate)\w*\(", line) and "ENOENT" not in line:
            found.append("changed the file system: " + line)
        write = WRITE.match(line)
        if write and int(write.group(1)) in (1, 2):
            found.append("wrote to standard output or error: " + line)
    if not opened_fli:
        found.append("the named file was never opened")
    return found


def inside(vumo, make_fixture, names):
    assert names == ["plays_a_file"]
    with tempfile.TemporaryDirectory() as where:
        os.chdir(where)
        subprocess.run([make_fixture, "valid.fli", "valid.rgb", "5", "1"], check=True)
        status, out, err, lines = trace(vumo, "valid.fli", where)
        found = problems(status, out, err, lines, "valid.fli")
        os.chdir("/")
    for problem in found:
        print("FAILED  plays_a_file:", problem)
    return 1 if found else 0


def main():
    main_on_virtual_display(__file__, inside, ["xdotool", "strace"], 200, ["plays_a_file"])


if __name__ == "__main__":
    main()
