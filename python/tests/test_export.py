"""vumo.export: the converter's own work, with its options and rules, from Python."""

import os
import subprocess

import pytest

import vumo
from conftest import write_flc, write_fli
from test_module import damage_frame


def converter(*args):
    subprocess.run([os.environ["VUMO_FLIEXPORT"], *map(str, args)], check=True, capture_output=True)


@pytest.mark.parametrize("name, options, words", [
    ("out.gif", {}, []),
    ("out.gif", {"once": True, "min_delay": 0}, ["--once", "--min-delay", "0"]),
    ("out.webp", {"min_delay": 50}, ["--min-delay", "50"]),
    ("out.webp", {"format": "webp", "once": True}, ["--format", "webp", "--once"]),
    ("out.gif", {"scale": 2, "min_delay": None, "once": False}, ["--scale", "2"]),
])
@pytest.mark.parametrize("write", [lambda folder: write_fli(folder, 5, speed=1),
                                   lambda folder: write_flc(folder, 5, ms=15)], ids=["fli", "flc"])
def test_export_writes_what_the_converter_writes(tmp_path, name, options, words, write):
    written = write(tmp_path)
    line = vumo.export(written.path, tmp_path / name, **options)
    assert line == f"{written.path}: 5 frames, " + line.split(", ", 1)[1]
    (tmp_path / "tool").mkdir()
    converter(written.path, "-o", tmp_path / "tool" / name, *words)
    assert (tmp_path / name).read_bytes() == (tmp_path / "tool" / name).read_bytes()


def test_png_frames_by_pattern(tmp_path):
    written = write_fli(tmp_path, 3)
    vumo.export(written.path, tmp_path / "frame-%02d.png")
    assert sorted(p.name for p in tmp_path.glob("frame-*.png")) == ["frame-01.png", "frame-02.png", "frame-03.png"]


def test_the_converters_refusals(tmp_path):
    written = write_fli(tmp_path, 3)
    with pytest.raises(ValueError, match="--min-delay"):
        vumo.export(written.path, tmp_path / "out.gif", min_delay=-1)
    with pytest.raises(ValueError, match="--format"):
        vumo.export(written.path, tmp_path / "out.gif", format="bmp")
    with pytest.raises(ValueError):
        vumo.export(written.path, tmp_path / "out.gif", no_such_option=1)
    with pytest.raises(ValueError, match="must end in"):
        vumo.export(written.path, tmp_path / "out.bin")
    # Never over the animation it reads, by whatever name.
    (tmp_path / "link.gif").symlink_to(written.path)
    with pytest.raises(vumo.ExportError, match="link.gif"):
        vumo.export(written.path, tmp_path / "link.gif")
    assert vumo.open(written.path).frame_count == 3
    # A folder it cannot make (under a file) fails; one that is only missing is made.
    with pytest.raises(vumo.ExportError, match="Not a directory"):
        vumo.export(written.path, tmp_path / "link.gif" / "out.gif")
    vumo.export(written.path, tmp_path / "missing" / "out.gif")
    assert (tmp_path / "missing" / "out.gif").read_bytes()[:6] == b"GIF89a"


def test_a_files_failure_is_its_kind(tmp_path):
    written = write_fli(tmp_path, 4)
    (tmp_path / "damaged.fli").write_bytes(damage_frame(written.data, 3))
    (tmp_path / "text.fli").write_bytes(b"not an animation" * 20)
    with pytest.raises(vumo.DamagedError) as raised:
        vumo.export(tmp_path / "damaged.fli", tmp_path / "out.gif")
    assert raised.value.code == -6
    assert not (tmp_path / "out.gif").exists()
    with pytest.raises(vumo.WrongTypeError):
        vumo.export(tmp_path / "text.fli", tmp_path / "out.gif")
    with pytest.raises(vumo.CannotOpenError):
        vumo.export(tmp_path / "missing.fli", tmp_path / "out.gif")
