"""Runs an end-to-end test script again on a virtual X display of its own (Xvfb).

    virtual_display.py SECONDS COMMAND...   runs COMMAND on a display of its own, for at most SECONDS

A script calls main_on_virtual_display(script, inside, tools, limit, names) from its main: outside
the display it takes --list or --case (suite.py), checks the tools and starts itself again on a
fresh Xvfb with --inside; inside, it calls inside(vumo, make_fixture, names) for the chosen cases
and exits with its result. Exits 77 (skipped) when a tool is missing.

The server picks its display number itself and says which (-displayfd), once it accepts
connections: a number guessed from the lock files in /tmp can be taken by another server that
starts at the same moment, and the test would then talk to a stranger's display.
"""

import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile

from suite import chosen

SKIPPED = 77
SCREEN = ["-screen", "0", "1280x1024x24"]
START_LIMIT = 60  # seconds for the server to come up, however busy the host


def write_authority(path):
    """An authority file whose one entry holds a fresh cookie for any display on any host."""
    family_wild = 0xFFFF
    fields = [b"", b"", b"MIT-MAGIC-COOKIE-1", os.urandom(16)]  # address, display number, name, data
    with open(path, "wb") as f:
        f.write(struct.pack(">H", family_wild) + b"".join(struct.pack(">H", len(x)) + x for x in fields))


def display_number(fd, server):
    """The number that the server writes on `fd` when it is ready, or None if it never does."""
    text = b""
    while not text.endswith(b"\n"):
        ready, _, _ = select.select([fd], [], [], START_LIMIT)
        chunk = os.read(fd, 64) if ready else b""
        if not chunk:
            server.kill()
            return None
        text += chunk
    return text.decode().strip()


def run_on_virtual_display(command, limit):
    """Runs `command` with DISPLAY and XAUTHORITY set to a new Xvfb, ended with it; returns its status."""
    with tempfile.TemporaryDirectory(prefix="vumo-xvfb-") as where:
        authority = os.path.join(where, "Xauthority")
        write_authority(authority)
        ready_read, ready_write = os.pipe()
        with open(os.path.join(where, "xvfb.log"), "wb") as log:
            # Without -noreset the server resets whenever its last client leaves, and refuses
            # whoever connects during the reset: a test that starts one short-lived client after
            # another would see vumo refused now and then, more often the busier the host.
            server = subprocess.Popen(["Xvfb", "-displayfd", str(ready_write), "-auth", authority, "-nolisten", "tcp",
                                       "-noreset"] + SCREEN, pass_fds=[ready_write], stdin=subprocess.DEVNULL,
                                      stdout=log, stderr=log)
        os.close(ready_write)
        try:
            number = display_number(ready_read, server)
            os.close(ready_read)
            if number is None:
                with open(os.path.join(where, "xvfb.log")) as f:
                    print("Xvfb did not start:\n" + f.read())
                return 1
            env = dict(os.environ, DISPLAY=":" + number, XAUTHORITY=authority)
            return subprocess.run(["timeout", "-k", "10", str(limit)] + command, stdin=subprocess.DEVNULL,
                                  env=env).returncode
        finally:
            server.terminate()
            server.wait()


def main_on_virtual_display(script, inside, tools, limit, names):
    """The main of a script whose cases are `names` (suite.py): inside(vumo, make_fixture, names)
    on a display of its own for the cases that the command line chooses."""
    if len(sys.argv) >= 4 and sys.argv[1] == "--inside":
        sys.exit(inside(sys.argv[2], sys.argv[3], sys.argv[4:]))
    names, args = chosen(names)
    if len(args) != 2:
        print(f"usage: {os.path.basename(script)} [--list | --case NAME] VUMO MAKE_FIXTURE", file=sys.stderr)
        sys.exit(2)
    missing = [tool for tool in ["Xvfb", "timeout"] + tools if shutil.which(tool) is None]
    if missing:
        print("skipped: needs " + ", ".join(missing))
        sys.exit(SKIPPED)
    vumo, make_fixture = (os.path.abspath(p) for p in args)
    sys.exit(run_on_virtual_display([sys.executable, os.path.abspath(script), "--inside", vumo, make_fixture] + names,
                                    limit))


if __name__ == "__main__":
    sys.exit(run_on_virtual_display(sys.argv[2:], int(sys.argv[1])))
