#!/usr/bin/env python3
"""The documents' examples run as written: every command of README.md's fenced sh blocks, every
python block, and every line of each man page's EXAMPLES (docs/*.1), on the built programs, each in
a scratch folder of its own that holds the files the examples name.

    docs_examples_test.py [--list | --case NAME] PYTHON_PACKAGE_DIR PROGRAM=PATH...

PROGRAM=PATH names each built program as the documents call it (vumo-fliexport=...): a new
program gets its pair in tests/CMakeLists.txt.

One case a document: readme, and each man page by its name (vumo-fliexport, ...), so a new page
gets its case at the next configure. A command passes when it ends with status 0; a python block
runs whole, with show() defined as a function that takes anything. A cpp block is no program of
its own: the examples/ programs, which install_test builds against the installed library, are.

The files the examples name are made first, in FIXTURES: a new command that reads a file no
example read before gets a line there (its name, and a function that writes it into the folder
given, with the built programs at hand as `tools`). A command that cannot run here (one that
opens a window, installs into the system or starts the whole test run) is listed in NOT_RUN with
the reason and where it is run instead; an entry that matches no command any more fails the
case, so the list stays true.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from suite import chosen, run_cases

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUN_LIMIT = 120  # seconds a command may take on a loaded machine; each takes well under one


class Failure(Exception):
    pass


# ---- The files the examples name -----------------------------------------------------------------

def indexed_png(path, width, height, shade):
    """An 8-bit indexed PNG of bands of colour, shifted by `shade` so that frames differ."""
    from PIL import Image  # Debian's python3-pil; --list needs nothing but this script
    picture = Image.new("P", (width, height))
    picture.putpalette([component for i in range(256) for component in (i, 255 - i, (i * 7) % 256)])
    picture.putdata([(x // 8 + y // 10 + shade * 5) % 256 for y in range(height) for x in range(width)])
    picture.save(path)


def palette_file(path, scale):
    """768 bytes of 6-bit components, as -p reads them."""
    with open(path, "wb") as f:
        f.write(bytes(min(63, (i // 3) * scale // 4) for i in range(768)))


def raw_picture(path):
    with open(path, "wb") as f:
        f.write(bytes((x + y) % 256 for y in range(200) for x in range(320)))


def pngs(pattern, width, height, count=3):
    def make(folder, tools):
        for n in range(1, count + 1):
            indexed_png(os.path.join(folder, pattern.format(n)), width, height, n)
    return make


def true_colour_pngs(pattern, count=3):
    """320 x 200 RGB PNGs of gradients, shifted so that frames differ."""
    def make(folder, tools):
        from PIL import Image
        for n in range(1, count + 1):
            picture = Image.new("RGB", (320, 200))
            picture.putdata([((x + 4 * n) % 256, (y * 2) % 256, (x * y + n) % 256) for y in range(200) for x in range(320)])
            picture.save(os.path.join(folder, pattern.format(n)))
    return make


def animation(name, width, height, count=4):
    """An animated GIF or WebP (by the name's suffix) of a square moving over bands of colour."""
    def make(folder, tools):
        from PIL import Image, ImageDraw
        pictures = []
        for n in range(count):
            picture = Image.new("RGB", (width, height), (20, 40, 90))
            ImageDraw.Draw(picture).rectangle([n * 10, 10, n * 10 + 30, 40], fill=(230, 200, 40))
            pictures.append(picture)
        pictures[0].save(os.path.join(folder, name), save_all=True, append_images=pictures[1:], duration=80, loop=0)
    return make


def gimp_palette(path):
    with open(path, "w", encoding="ascii") as f:
        f.write("GIMP Palette\nName: game\nColumns: 16\n#\n")
        for i in range(256):
            f.write(f"{i:3d} {(i * 3) % 256:3d} {255 - i:3d}\tcolour {i}\n")


def damaged(name, source):
    """A copy of `source` cut inside its last frame."""
    def make(folder, tools):
        with open(os.path.join(folder, source), "rb") as f:
            data = f.read()
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data[:len(data) - 40])
    return make


def written(args):
    """A file that vumo-fliwrite writes from files made before it."""
    def make(folder, tools):
        tools.run(["vumo-fliwrite", *args], folder)
    return make


def copies(names, source):
    def make(folder, tools):
        for name in names:
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            shutil.copyfile(os.path.join(folder, source), os.path.join(folder, name))
    return make


# In order: a file may be made from those above it.
FIXTURES = [
    ("walk-*.png", pngs("walk-{}.png", 320, 200)),
    ("intro-640x480-*.png", pngs("intro-640x480-{}.png", 640, 480, 2)),
    ("dark.pal", lambda folder, tools: palette_file(os.path.join(folder, "dark.pal"), 1)),
    ("light.pal", lambda folder, tools: palette_file(os.path.join(folder, "light.pal"), 4)),
    ("a.raw", lambda folder, tools: raw_picture(os.path.join(folder, "a.raw"))),
    ("room.raw", lambda folder, tools: raw_picture(os.path.join(folder, "room.raw"))),
    ("walk.fli", written(["-s", "4", "-o", "walk.fli", "walk-1.png", "walk-2.png", "walk-3.png"])),
    ("walk.flc", written(["--flc", "--ms", "50", "-o", "walk.flc", "walk-1.png", "walk-2.png", "walk-3.png"])),
    ("intro.flc", written(["--ms", "40", "-o", "intro.flc", "intro-640x480-1.png", "intro-640x480-2.png"])),
    ("anims/*.fli", copies(["anims/run.fli", "anims/jump.fli"], "walk.fli")),
    ("shot-*.png", true_colour_pngs("shot-{}.png")),
    ("frame-*.png", true_colour_pngs("frame-{}.png")),
    ("cutscene.gif", animation("cutscene.gif", 160, 100)),
    ("intro.webp", animation("intro.webp", 400, 300)),
    ("game.gpl", lambda folder, tools: gimp_palette(os.path.join(folder, "game.gpl"))),
    ("old.fli", copies(["old.fli"], "walk.fli")),
    ("damaged.fli", damaged("damaged.fli", "walk.fli")),
    ("samples/demo.fli", copies(["samples/demo.fli"], os.path.join(SOURCE, "samples", "demo.fli"))),
]

# ---- The commands the documents give -------------------------------------------------------------

# (document, a regular expression the command matches, why it is not run here, and where it is)
NOT_RUN = [
    ("readme", r"^scripts/play ", "installs, builds and opens a window: window_test plays files to the end, "
     "scripts/fresh-check runs it on a fresh Debian"),
    ("readme", r"^scripts/test\b", "the whole test run, of which this test is one"),
    ("readme", r"^## Installing$", "installs into the system: scripts/fresh-check --install runs the section "
     "as written on a fresh Debian"),
    ("readme", r"^vumo-view game\.flc intro\.fli$", "opens a window: view_test plays files in a window under a "
     "virtual display"),
    ("vumo-view", r"^vumo-view walk\.fli intro\.flc$", "opens a window: view_test plays files in a window under "
     "a virtual display"),
    ("vumo-view", r"^vumo-view --loop --pace 1/2 --paused walk\.flc$", "opens a window: view_test steers files "
     "with these options and keys under a virtual display"),
    ("vumo", r"^vumo /usr/share/vumo/demo\.fli$", "opens a window: window_test plays files to the end, and "
     "install_test finds the demo where the package puts it"),
]


def readme_blocks():
    """README.md's fenced sh and python blocks: (section, language, text)."""
    blocks, section, language, lines = [], "", None, []
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        for line in f.read().splitlines():
            if language is None and line.startswith("## "):
                section = line
            elif language is None and line.startswith("```"):
                language, lines = line[3:].strip(), []
            elif language is not None and line.startswith("```"):
                blocks.append((section, language, "\n".join(lines)))
                language = None
            elif language is not None:
                lines.append(line)
    return [b for b in blocks if b[1] in ("sh", "python")]


ROFF = [(r"\-", "-"), (r"\(aq", "'"), (r"\(dq", '"'), (r"\(rs", "\\"), (r"\e", "\\"), (r"\&", "")]


def man_examples(page):
    """The command lines of a man page's EXAMPLES, its .EX blocks read back from roff."""
    commands, in_examples, in_block = [], False, False
    with open(os.path.join(SOURCE, "docs", page + ".1"), encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith(".SH"):
                in_examples = line.strip() == ".SH EXAMPLES"
            elif in_examples and line.startswith(".EX"):
                in_block = True
            elif in_examples and line.startswith(".EE"):
                in_block = False
            elif in_block and not line.startswith("."):
                for roff, text in ROFF:
                    line = line.replace(roff, text)
                commands.append(line)
    return commands


def command_lines(text):
    """A sh block's commands, one a line, a line ending in a backslash joined to the next."""
    return [c for c in re.sub(r"\\\n", " ", text).splitlines() if c.strip() and not c.lstrip().startswith("#")]


def examples(case):
    """The examples a document gives, to run: (what, language, text); those it gives that are
    not run here: (what, why); and the NOT_RUN entries that matched none of its commands."""
    not_run = [(pattern, why) for document, pattern, why in NOT_RUN if document == case]
    used, found, left = set(), [], []

    def skipped(text):
        for pattern, why in not_run:
            if re.search(pattern, text):
                used.add(pattern)
                left.append((text, why))
                return True
        return False

    if case == "readme":
        for section, language, text in readme_blocks():
            if skipped(section):
                continue
            if language == "python":
                found.append((f"{section}: the python block", "python", text))
            else:
                found += [(f"{section}: {c}", "sh", c) for c in command_lines(text) if not skipped(c)]
    else:
        found = [(f"EXAMPLES: {c}", "sh", c) for c in man_examples(case) if not skipped(c)]
    stale = [pattern for pattern, _ in not_run if pattern not in used]
    return found, left, stale


def cases():
    pages = sorted(name[:-2] for name in os.listdir(os.path.join(SOURCE, "docs")) if name.endswith(".1"))
    return ["readme", *pages]


# ---- Running them ---------------------------------------------------------------------------------

class Tools:
    """The built programs, by their names, first on PATH; the built Python package first on
    PYTHONPATH."""

    def __init__(self, python_package, programs, bin_folder):
        for name, path in programs.items():
            os.symlink(os.path.abspath(path), os.path.join(bin_folder, name))
        self.env = dict(os.environ, PATH=bin_folder + os.pathsep + os.environ["PATH"], PYTHONPATH=python_package)

    def run(self, args, folder, shell=False, stdin=None):
        try:
            done = subprocess.run(args, cwd=folder, env=self.env, shell=shell, executable="/bin/bash" if shell else None,
                                  input=stdin, capture_output=True, text=True, timeout=RUN_LIMIT)
        except subprocess.TimeoutExpired:
            raise Failure(f"{args} did not end within {RUN_LIMIT} s")
        if done.returncode != 0:
            raise Failure(f"{args} ended with status {done.returncode}:\n{done.stdout}{done.stderr}")
        return done


def run_case(case, python_package, programs):
    found, left, stale = examples(case)
    if stale:
        raise Failure(f"NOT_RUN names commands that {case} no longer gives: {stale}")
    if not found and not left:
        raise Failure(f"{case} gives no example")
    for what, why in left:
        print(f"not run {what}: {why}")
    with tempfile.TemporaryDirectory() as work:
        bin_folder = os.path.join(work, "bin")
        files = os.path.join(work, "files")
        os.makedirs(bin_folder)
        os.makedirs(files)
        tools = Tools(python_package, programs, bin_folder)
        for _, make in FIXTURES:
            make(files, tools)
        for number, (what, language, text) in enumerate(found):
            scratch = os.path.join(work, f"run-{number}")
            shutil.copytree(files, scratch)
            try:
                if language == "python":
                    tools.run([sys.executable, "-"], scratch, stdin="def show(*anything):\n    pass\n" + text)
                else:
                    tools.run("set -euo pipefail\n" + text, scratch, shell=True)
            except Failure as e:
                raise Failure(f"{what}: {e}")
            print(f"ran     {what}")


def main():
    names, args = chosen(cases())
    if len(args) < 2 or not all("=" in arg for arg in args[1:]):
        print("usage: docs_examples_test.py [--list | --case NAME] PYTHON_PACKAGE_DIR PROGRAM=PATH...", file=sys.stderr)
        return 2
    programs = dict(arg.split("=", 1) for arg in args[1:])
    return run_cases(names, lambda case: run_case(case, args[0], programs), (Failure,))


if __name__ == "__main__":
    sys.exit(main())
