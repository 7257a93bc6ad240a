#!/usr/bin/env python3
"""Hostile names and files, end to end through the built vumo on a virtual X display.

    hostile_test.py VUMO MAKE_FIXTURE

Every case must end with its one message line and its exit status: never a crash, a hang or any
other output. Runs itself again inside xvfb-run; exits 77 (skipped) when the X tools are missing.
"""

import os
import shutil
import subprocess
import tempfile
import time

from virtual_display import main_on_virtual_display

LIMIT = 30  # seconds: a hang, not a slow machine, is what this catches


def window_of(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^vumo - "],
                           capture_output=True, text=True)
    ids = found.stdout.split()
    return ids[0] if ids else None


def run(vumo, name, env=None, as_user=None):
    """Runs vumo on `name`; if a window comes up, a key press ends the hold. Returns (status, out, err)."""
    argv = ([] if as_user is None else as_user) + [vumo, name]
    process = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    deadline = time.monotonic() + LIMIT
    while process.poll() is None and time.monotonic() < deadline:
        window = window_of(process.pid)
        if window:
            time.sleep(0.3)
            subprocess.run(["xdotool", "key", "--window", window, "space"], capture_output=True)
        time.sleep(0.1)
    if process.poll() is None:
        process.kill()
        process.wait()
        raise AssertionError(f"{name!r}: vumo did not end")
    out, err = process.communicate()
    return process.returncode, out, err


def fixture(make_fixture, where, frames):
    path = os.path.join(where, f"valid-{frames}.fli")
    subprocess.run([make_fixture, path, path + ".rgb", str(frames), "0"], check=True)
    with open(path, "rb") as f:
        return bytearray(f.read())


def cases(make_fixture, where):
    """(what, name, bytes to put there or None, expected line)."""
    two = fixture(make_fixture, where, 2)
    claims_more = bytearray(two)
    claims_more[6:8] = (32767).to_bytes(2, "little")
    big_frame = bytearray(two[:128]) + (65551).to_bytes(4, "little") + b"\xfa\xf1\x01\x00" + bytes(8) + bytes(100)
    too_short = b"not a FLI file"
    long_name = os.path.join(where, "x" * 250 + "/" + "y" * 4000 + ".fli")
    return [
        ("a directory", where, None, b"Can't find file\n"),
        ("an empty file", os.path.join(where, "empty.fli"), b"", b"Not correct type of file\n"),
        ("/dev/null", "/dev/null", None, b"Not correct type of file\n"),
        ("a name with spaces", os.path.join(where, "with some spaces.fli"), too_short, b"Not correct type of file\n"),
        ("a name with non-ASCII bytes", os.path.join(where, "b\xe4d-\xff.fli"), too_short, b"Not correct type of file\n"),
        ("a name starting with -", "-dash.fli", too_short, b"Not correct type of file\n"),
        ("the empty string", "", None, b"Can't find file\n"),
        ("a very long name", long_name, None, b"Can't find file\n"),
        ("32,767 frames claimed, 2 present", os.path.join(where, "claims.fli"), claims_more, b"File too short\n"),
        ("a frame of 65,551 bytes cut short", os.path.join(where, "big.fli"), big_frame, b"File too short\n"),
    ]


def unreadable_case(vumo, where):
    """A file the user may not read: as root, the test drops to the user nobody to run vumo."""
    path = os.path.join(where, "secret.fli")
    with open(path, "wb") as f:
        f.write(b"x" * 200)
    os.chmod(path, 0)
    env = dict(os.environ)
    as_user = None
    if os.geteuid() == 0:
        setpriv = shutil.which("setpriv")
        if not setpriv:
            return None
        auth = os.path.join(where, "Xauthority")
        shutil.copy(os.environ.get("XAUTHORITY", ""), auth)
        os.chmod(auth, 0o644)
        os.chmod(where, 0o755)
        env["XAUTHORITY"] = auth
        as_user = [setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
    return run(vumo, path, env, as_user)


def inside(vumo, make_fixture):
    failures = []
    with tempfile.TemporaryDirectory() as where:
        os.chdir(where)
        for what, name, content, expected in cases(make_fixture, where):
            if content is not None:
                with open(name, "wb") as f:
                    f.write(content)
            status, out, err = run(vumo, name)
            if (status, out, err) != (1, expected, b""):
                failures.append(f"{what}: status {status}, output {out!r}, errors {err!r}")
        result = unreadable_case(vumo, where)
        if result is not None and result != (1, b"Can't find file\n", b""):
            failures.append(f"an unreadable file: {result!r}")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


def main():
    main_on_virtual_display(__file__, inside, ["xdotool"], 300)


if __name__ == "__main__":
    main()
