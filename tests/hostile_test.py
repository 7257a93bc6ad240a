#!/usr/bin/env python3
"""Hostile names and files, end to end through the built vumo on a virtual X display.

    hostile_test.py [--list | --case NAME] VUMO MAKE_FIXTURE

Every case must end with its message lines and its exit status: never a crash, a hang or any
other output. Runs itself again on a virtual display of its own (virtual_display.py); exits 77
(skipped) when the X tools are missing.
"""

import os
import shutil
import subprocess
import tempfile
import time

from virtual_display import main_on_virtual_display, write_authority

LIMIT = 30  # seconds: a hang, not a slow machine, is what this catches


def window_of(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^vumo - "],
                           capture_output=True, text=True)
    ids = found.stdout.split()
    return ids[0] if ids else None


def run(vumo, args, env=None, as_user=None, closed_stdout=False):
    """Runs vumo; if a window comes up, a key press ends the hold. Returns (status, out, err)."""
    argv = ([] if as_user is None else as_user) + [vumo] + args
    process = subprocess.Popen(argv, stdout=None if closed_stdout else subprocess.PIPE, stderr=subprocess.PIPE,
                               env=env, preexec_fn=(lambda: os.close(1)) if closed_stdout else None)
    deadline = time.monotonic() + LIMIT
    # Keys do nothing until the last frame is held: one a little after another until vumo ends.
    while process.poll() is None and time.monotonic() < deadline:
        window = window_of(process.pid)
        if window:
            subprocess.run(["xdotool", "key", "--window", window, "space"], capture_output=True)
        time.sleep(0.1)
    if process.poll() is None:
        process.kill()
        process.wait()
        raise AssertionError(f"{args[:1]!r}: vumo did not end")
    out, err = process.communicate()
    return process.returncode, out or b"", err


def fixture(make_fixture, where, frames, damaged=None):
    path = os.path.join(where, f"valid-{frames}.fli")
    subprocess.run([make_fixture, path, path + ".rgb", str(frames), "0"] + ([str(damaged)] if damaged else []), check=True)
    with open(path, "rb") as f:
        return bytearray(f.read())


USAGE = b"Vumo will play a FLI file until a key is hit\nExample usage: vumo pretty.fli\n"


def cases(make_fixture, where):
    """(what, arguments, what to put at the first one (bytes, "fifo" or None), how to run, expected
    (status, output, errors)). Errors expected as a line are the last line of standard error."""
    two = fixture(make_fixture, where, 2)
    damaged = fixture(make_fixture, where, 5, damaged=3)
    claims_more = bytearray(two)
    claims_more[6:8] = (32767).to_bytes(2, "little")
    big_frame = bytearray(two[:128]) + (65551).to_bytes(4, "little") + b"\xfa\xf1\x01\x00" + bytes(8) + bytes(100)
    too_short = b"not a FLI file"
    long_name = os.path.join(where, "x" * 250 + "/" + "y" * 4000 + ".fli")
    display = os.environ["DISPLAY"].encode()
    # The display exists, but refuses whoever brings the wrong cookie.
    wrong_cookie = os.path.join(where, "wrong-cookie")
    write_authority(wrong_cookie)
    refused = {"env": dict(os.environ, XAUTHORITY=wrong_cookie)}
    unreachable = b"vumo: can't reach the display " + display + b": no X server there accepted a connection"

    def named(name):
        return os.path.join(where, name)

    def failed(line, err=b""):
        return (1, line, err)

    return [
        ("a directory", [where], None, {}, failed(b"Can't find file\n")),
        ("an empty file", [named("empty.fli")], b"", {}, failed(b"Not correct type of file\n")),
        ("/dev/null", ["/dev/null"], None, {}, failed(b"Not correct type of file\n")),
        ("a name with spaces", [named("with some spaces.fli")], too_short, {}, failed(b"Not correct type of file\n")),
        ("a name with non-ASCII bytes", [named("b\xe4d-\xff.fli")], too_short, {}, failed(b"Not correct type of file\n")),
        ("a name starting with -", ["-dash.fli"], too_short, {}, failed(b"Not correct type of file\n")),
        ("the empty string", [""], None, {}, failed(b"Can't find file\n")),
        ("a very long name", [long_name], None, {}, failed(b"Can't find file\n")),
        ("32,767 frames claimed, 2 present", [named("claims.fli")], claims_more, {}, failed(b"File too short\n")),
        ("a frame of 65,551 bytes cut short", [named("big.fli")], big_frame, {}, failed(b"File too short\n")),
        ("a FIFO that nobody writes to", [named("fifo.fli")], "fifo", {}, failed(b"Not correct type of file\n")),
        ("a display that refuses the connection", [named("two.fli")], two, refused,
         failed(b"Not a vga/mcga display\n", unreachable)),
        # The message goes nowhere; the window must still take the key that ends the hold.
        ("standard output closed, a playback error", [named("damaged.fli")], damaged, {"closed_stdout": True},
         failed(b"")),
        ("a 70,000-character argument", ["x" * 70000], None, {},
         (2, USAGE, b"vumo: the command line is too long\n")),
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
    return run(vumo, [path], env, as_user)


def matches(got, expected):
    status, out, err = got
    want_status, want_out, want_err = expected
    if want_err.endswith(b"\n") or not want_err:
        return got == expected
    return (status, out) == (want_status, want_out) and err.splitlines()[-1:] == [want_err]


def names_and_files(vumo, make_fixture, where):
    failures = []
    for what, args, content, how, expected in cases(make_fixture, where):
        if content == "fifo":
            os.mkfifo(args[0])
        elif content is not None:
            with open(args[0], "wb") as f:
                f.write(content)
        try:
            got = run(vumo, args, **how)
        except AssertionError as hang:
            failures.append(f"{what}: {hang}")
            continue
        if not matches(got, expected):
            failures.append(f"{what}: status {got[0]}, output {got[1][:200]!r}, errors {got[2][:300]!r}")
    return failures


def unreadable_file(vumo, make_fixture, where):
    result = unreadable_case(vumo, where)
    if result is not None and result != (1, b"Can't find file\n", b""):
        return [f"an unreadable file: {result!r}"]
    return []


CASES = {"names_and_files": names_and_files, "unreadable_file": unreadable_file}


def inside(vumo, make_fixture, names):
    status = 0
    for name in names:
        with tempfile.TemporaryDirectory() as where:
            os.chdir(where)
            failures = CASES[name](vumo, make_fixture, where)
            os.chdir("/")
        for failure in failures:
            print(f"FAILED  {name}: {failure}")
        if not failures:
            print(f"ok      {name}")
        status = status or (1 if failures else 0)
    return status


def main():
    main_on_virtual_display(__file__, inside, ["xdotool"], 300, list(CASES))


if __name__ == "__main__":
    main()
