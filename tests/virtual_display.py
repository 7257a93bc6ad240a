"""Runs an end-to-end test script again inside xvfb-run, on a virtual X display of its own.

A script calls main_on_virtual_display(inside, tools, limit) from its main: outside the display
it checks the tools and starts itself again under xvfb-run with --inside; inside, it calls
inside(vumo, make_fixture) and exits with its result. Exits 77 (skipped) when a tool is missing.
"""

import os
import shutil
import subprocess
import sys

SKIPPED = 77
SCREEN = "-screen 0 1280x1024x24"


def main_on_virtual_display(script, inside, tools, limit):
    # The display's libraries keep some memory to the end of the process; that is not vumo's leak.
    os.environ["ASAN_OPTIONS"] = "detect_leaks=0:" + os.environ.get("ASAN_OPTIONS", "")
    if len(sys.argv) == 4 and sys.argv[1] == "--inside":
        sys.exit(inside(sys.argv[2], sys.argv[3]))
    missing = [tool for tool in ["xvfb-run", "timeout"] + tools if shutil.which(tool) is None]
    if missing:
        print("skipped: needs " + ", ".join(missing))
        sys.exit(SKIPPED)
    vumo, make_fixture = (os.path.abspath(p) for p in sys.argv[1:3])
    sys.exit(subprocess.run(["timeout", "-k", "10", str(limit), "xvfb-run", "-a", "-s", SCREEN,
                             sys.executable, os.path.abspath(script), "--inside", vumo, make_fixture]).returncode)
