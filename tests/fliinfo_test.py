#!/usr/bin/env python3
"""vumo-fliinfo end to end: its JSON parsed by Python and held against its text, its exit status,
a damaged file's report, a name no terminal should see raw, and large files read within bounds.

    fliinfo_test.py [--list | --case NAME] FLIINFO FLIWRITE DEMO

VUMO_SANITIZED=1 leaves out the bounds on memory, which a sanitizer's own memory would break.
"""

import json
import os
import re
import resource
import struct
import subprocess
import sys
import tempfile

CASES = []


def case(function):
    CASES.append(function)
    return function


def run(fliinfo, *args):
    done = subprocess.run([fliinfo, *args], capture_output=True, timeout=120)
    return done.returncode, done.stdout, done.stderr


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def grouped(text):
    return int(text.replace(",", ""))


def flc_header(frames, width, height, speed, size=0):
    """128 bytes: size, 0xAF12, frames, width, height, depth 8, flags 3, speed; oframes of 0."""
    return struct.pack("<IHHHHHHI", size, 0xAF12, frames, width, height, 8, 3, speed) + bytes(108)


def frame(chunks):
    data = b"".join(chunks)
    return struct.pack("<IHH", 16 + len(data), 0xF1FA, len(chunks)) + bytes(8) + data


def chunk(kind, body):
    return struct.pack("<IH", 6 + len(body), kind) + body


def last_line_delta(height, colour):
    """DELTA_FLC: 1 line with packets; skip height - 1 lines (the word 0x10000 - skip); one packet
    at column 0 of one word: the first two pixels of the last line become `colour`."""
    return chunk(7, struct.pack("<HHHBB", 1, 0x10000 - (height - 1), 1, 0, 1) + bytes([colour, colour]))


def frames_of_text(text):
    """[(number, ring, offset, size, [(name, offset, size)])] from --frames text."""
    frames = []
    for line in text.splitlines():
        f = re.match(r"  (ring )?frame (\d+) at byte ([\d,]+): ([\d,]+) bytes?, ", line)
        c = re.match(r"    (\S+(?: type 0x[0-9A-F]{4})?) at byte ([\d,]+): ([\d,]+) bytes?, ", line)
        if f:
            frames.append((int(f[2]), bool(f[1]), grouped(f[3]), grouped(f[4]), []))
        elif c:
            frames[-1][4].append((c[1], grouped(c[2]), grouped(c[3])))
    return frames


def frames_of_json(document):
    return [(f["number"], f["ring"], f["offset"], f["size"],
             [(c["name"] or "unknown type 0x%04X" % c["type"], c["offset"], c["size"]) for c in f["chunks"]])
            for f in document["frames"]]


def max_rss_mib_of(fliinfo, *args):
    """Runs the program alone in a child, and gives its status and its largest resident size."""
    probe = ("import resource, subprocess, sys; r = subprocess.run(sys.argv[1:], capture_output=True);"
             "print(r.returncode, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
    out = subprocess.run([sys.executable, "-c", probe, fliinfo, *args], capture_output=True, text=True,
                         timeout=300).stdout.split()
    return int(out[0]), int(out[1]) / 1024


def raw_flc(work, fliwrite):
    """An FLC file from the writer: three 320 x 200 raw pictures, a square that moves."""
    palette = os.path.join(work, "palette")
    with open(palette, "wb") as f:
        f.write(bytes(range(64)) * 12)
    pictures = []
    for k in range(3):
        picture = bytearray(64000)
        for y in range(20, 40):
            picture[y * 320 + 10 * k: y * 320 + 10 * k + 20] = bytes([5 + k]) * 20
        pictures.append(os.path.join(work, "p%d" % k))
        with open(pictures[-1], "wb") as f:
            f.write(picture)
    out = os.path.join(work, "moving.flc")
    subprocess.run([fliwrite, "--flc", "-o", out, "--raw", "-p", palette, *pictures], check=True)
    return out


@case
def json_matches_text(fliinfo, fliwrite, demo, work):
    for path in (demo, raw_flc(work, fliwrite)):
        status, text, _ = run(fliinfo, "--frames", path)
        check(status == 0, f"{path}: status {status}")
        status, out, _ = run(fliinfo, "--frames", "--json", path)
        document = json.loads(out)
        check(document["schema"] == 1 and document["whole"] and document["fault"] is None, "a whole file")
        text = text.decode()
        check(frames_of_text(text) == frames_of_json(document), f"{path}: the frames of the text and the JSON differ")
        check(len(document["frames"]) == document["frame_count"] + 1 and document["frames"][-1]["ring"],
              "every frame and the ring frame")
        summary = re.search(r"summary: ([\d,]+) frames?, one pass ([\d.]+) ms, largest frame (\d+) \(([\d,]+) bytes\), "
                            r"([\d,]+) colours? used, loops seamlessly", text)
        s = document["summary"]
        check(summary is not None, "the summary line")
        check([grouped(summary[1]), float(summary[2]), int(summary[3]), grouped(summary[4]), grouped(summary[5])] ==
              [s["frames"], s["pass_ms"], s["largest_frame"]["number"], s["largest_frame"]["size"], s["colours_used"]],
              "the summaries differ")
        check(s["loops_seamlessly"], "the writer's files loop seamlessly")
        check(f"{document['bytes']:,} bytes, the header says {document['header']['size']:,}" in text, "the sizes")
    # The demo: FLI, 72 frames at speed 4, each of 260 clock units.
    check(document["variant"] == "FLC" and document["pause_unit"] == "ms", "the writer's FLC")


@case
def exit_status(fliinfo, fliwrite, demo, work):
    cut = os.path.join(work, "cut.fli")
    with open(demo, "rb") as f, open(cut, "wb") as g:
        g.write(f.read(12000))
    for args, expected in (([demo], 0), ([demo, cut], 1), ([cut, demo], 1), ([os.path.join(work, "none")], 1),
                           ([], 2), (["--bogus", demo], 2), (["--help"], 0)):
        status, out, err = run(fliinfo, *args)
        check(status == expected, f"{args}: status {status}, not {expected}")
        if expected == 2:
            check(b"usage: vumo-fliinfo" in err and not out, f"{args}: the usage on standard error")
    # A damaged file's report is printed all the same, and its JSON names the fault.
    status, out, _ = run(fliinfo, demo, cut)
    check(out.count(b"summary:") == 2, "both reports")
    check(b"damaged: File too short: frame 3 ends at byte 12,631, the file at 12,000" in out, "the fault")
    check(b"good frames: 2 of 72; vumo-fliwrite --keep-good can save them" in out, "what can be saved")
    status, out, _ = run(fliinfo, "--json", cut)
    fault = json.loads(out)["fault"]
    check((fault["frame"], fault["offset"], fault["reason"], fault["save_with"]) ==
          (3, 11624, "File too short", "vumo-fliwrite --keep-good"), f"the JSON fault: {fault}")
    status, out, _ = run(fliinfo, "--version")
    check(re.fullmatch(rb"vumo-fliinfo \d+\.\d+\.\d+\n", out) is not None, f"--version: {out!r}")


@case
def one_document_a_file_and_odd_names(fliinfo, fliwrite, demo, work):
    odd = os.path.join(os.fsencode(work), b"\xff\x1b[2J \"quoted\".fli")
    with open(demo, "rb") as f, open(odd, "wb") as g:
        g.write(f.read())
    status, out, _ = run(fliinfo, "--json", demo, odd)
    lines = out.decode("utf-8").splitlines()  # what it writes is UTF-8 whatever the names
    check(status == 0 and len(lines) == 2, "one line a file")
    documents = [json.loads(line) for line in lines]
    check(documents[0]["file"] == demo, "a plain name as it is")
    # A name with a control character or a byte that is not UTF-8 is shown quoted, as in the text.
    shown = documents[1]["file"]
    check(shown.startswith("$'") and "\\xff" in shown and "\x1b" not in shown, f"the odd name: {shown!r}")
    status, text, _ = run(fliinfo, odd)
    check(text.decode().startswith(shown + ": FLI"), "the text shows the same name")


@case
def large_picture_within_bounds(fliinfo, fliwrite, demo, work):
    side = 8192  # 2^26 pixels, the largest the decoder takes
    path = os.path.join(work, "large.flc")
    with open(path, "wb") as f:
        f.write(flc_header(2, side, side, 40) + frame([chunk(13, b"")]) + frame([last_line_delta(side, 5)]) +
                frame([last_line_delta(side, 0)]))
    status, out, _ = run(fliinfo, "--frames", "--json", path)
    document = json.loads(out)
    check(status == 0, f"status {status}")
    f2 = document["frames"][1]
    check(f2["changed"] == {"left": 0, "top": side - 1, "width": 2, "height": 1} and f2["chunks"][0]["pixels_changed"] == 2,
          f"frame 2's change: {f2}")
    check(document["summary"]["loops_seamlessly"] and document["summary"]["colours_used"] == 2, "the summary")
    if os.environ.get("VUMO_SANITIZED") != "1":
        # The decoder's picture and the inspector's one copy of it: 64 MiB each.
        status, rss = max_rss_mib_of(fliinfo, path)
        check(status == 0 and rss < 3 * 64, f"{rss:.0f} MiB resident")


@case
def sparse_file_of_2_gib(fliinfo, fliwrite, demo, work):
    path = os.path.join(work, "sparse.flc")
    frames = frame([chunk(16, b"\x01\x02")]) + frame([chunk(16, b"\x01\x03")])
    with open(path, "wb") as f:
        f.write(flc_header(2, 2, 1, 50) + frames)
    os.truncate(path, 2 << 30)  # zeros where the ring frame would be, and on to 2 GiB
    status, out, _ = run(fliinfo, path)
    check(status == 1, f"status {status}")
    check(b"2,147,483,648 bytes, the header says 0" in out, "the size")
    check(b"damaged: File internally damaged: frame 3 (the ring frame) at byte 176 has the type 0x0000" in out,
          f"the fault: {out!r}")
    if os.environ.get("VUMO_SANITIZED") != "1":
        status, rss = max_rss_mib_of(fliinfo, path)
        check(status == 1 and rss < 64, f"{rss:.0f} MiB resident")


def main():
    args = sys.argv[1:]
    if args == ["--list"]:
        print("\n".join(c.__name__ for c in CASES))
        return 0
    chosen = CASES
    if args[:1] == ["--case"]:
        chosen = [c for c in CASES if c.__name__ == args[1]]
        args = args[2:]
    with tempfile.TemporaryDirectory() as work:
        for c in chosen:
            c(*args, work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
