"""The command kvo: kvo info (the header of each file, --csv one row a file as header_table),
kvo plot (a PNG per file, named after it), their messages and exit statuses: 0 every file done,
1 a file refused, missing or not drawn (the others still done), 2 a bad command line."""

import csv
import io
import os
import stat
import subprocess
import sys
import threading

import pytest

import kvo
from conftest import EXAMPLE
from event_files import WRONG_MARKER, example_with
from kvo.cli import main

GOOD = EXAMPLE.read_bytes()
BAD_MARKER = example_with(**WRONG_MARKER)
REFUSED = "The file does not begin with the marker byte 0xFD."


def run(capsys, *argv):
    status = main([os.fspath(argument) for argument in argv])
    out, err = capsys.readouterr()
    return status, out, err


@pytest.fixture
def folder(tmp_path):
    for name, data in [("a.kvo", GOOD), ("B.KVO", GOOD), ("cut.kvo", GOOD[:2000]),
                       ("notes.txt", b"no event")]:
        (tmp_path / name).write_bytes(data)
    return tmp_path


def test_info_lists_every_file_and_fails_for_a_refused_one(capsys, folder):
    (folder / "bad.kvo").write_bytes(BAD_MARKER)
    status, out, err = run(capsys, "info", folder / "a.kvo", folder / "bad.kvo",
                           folder / "gone.kvo", folder / "cut.kvo")
    assert (status, err) == (1, "")
    blocks = out.split(str(folder) + "/")[1:]
    assert [block.splitlines()[0] for block in blocks] == ["a.kvo", "bad.kvo", "gone.kvo",
                                                           "cut.kvo"]
    assert blocks[1].splitlines()[1:] == [f"  refused: {REFUSED}"]
    assert blocks[2].splitlines()[1:] == ["  refused: No such file or directory"]
    lines = blocks[0].splitlines()[1:]
    assert len(lines) == 21  # every Header field and truncated
    for line in ["  start_time: 2004-09-28T10:21:30+00:00", "  sample_count: 4000",
                 "  sensor_location: PARKFIELD VINE", "  magnitude_type: ML",
                 "  truncated: False"]:
        assert line in lines
    assert "  truncated: True" in blocks[3]


def test_info_of_a_folder_and_of_good_files_only(capsys, folder):
    status, out, _ = run(capsys, "info", folder)
    assert status == 0
    assert [line for line in out.splitlines() if not line.startswith("  ")] == [
        str(folder / "B.KVO"), str(folder / "a.kvo"), str(folder / "cut.kvo")]


def test_info_csv_is_the_header_table(capsys, folder):
    pandas = pytest.importorskip("pandas")
    (folder / "bad.kvo").write_bytes(BAD_MARKER)
    status, out, _ = run(capsys, "info", "--csv", folder)
    assert status == 1
    rows = list(csv.reader(io.StringIO(out)))
    assert rows[0] == list(kvo.scan.HeaderRow._fields)
    assert [os.path.basename(row[0]) for row in rows[1:]] == ["B.KVO", "a.kvo", "bad.kvo",
                                                             "cut.kvo"]
    read_back = pandas.read_csv(io.StringIO(out), keep_default_na=False, na_values=[""])
    table = kvo.header_table(folder)
    for name, kind in kvo.scan.column_kinds().items():
        column = read_back[name]
        if kind.__name__ == "datetime":
            column = pandas.to_datetime(column, utc=True)
        elif kind is str:
            column = column.astype(object).where(column.notna(), None)
        pandas.testing.assert_series_equal(column, table[name], check_dtype=False,
                                           check_names=False)


@pytest.mark.parametrize("argv, status, message", [
    ([], 2, "name a command"),
    (["show", "x.kvo"], 2, "invalid choice"),
    (["info"], 2, "the following arguments are required: FILE"),
    (["info", "--tsv", "x.kvo"], 2, "unrecognized arguments: --tsv"),
    (["plot", "-o"], 2, "expected one argument"),
    (["plot", "-o", "{tmp}/nowhere", "{tmp}/a.kvo"], 2, "-o {tmp}/nowhere: no such folder"),
    (["info", "{tmp}/empty"], 1, "{tmp}/empty: the folder holds no .kvo file"),
    (["info", "{tmp}/*.sac"], 1, "{tmp}/*.sac: no file matches the pattern"),
    (["plot", "{tmp}/empty"], 1, "{tmp}/empty: the folder holds no .kvo file"),
])
def test_bad_command_lines_and_sources_that_name_nothing(capsys, folder, argv, status, message):
    (folder / "empty").mkdir()
    got, out, err = run(capsys, *[argument.format(tmp=folder) for argument in argv])
    assert got == status
    assert message.format(tmp=folder) in err
    assert out == ""


def test_help_and_version(capsys):
    status, out, _ = run(capsys, "--help")
    assert status == 0 and "info" in out and "plot" in out
    status, out, _ = run(capsys, "--version")
    assert (status, out) == (0, f"kvo {kvo.__version__}\n")


def test_plot_draws_a_png_per_file_named_after_it(capsys, folder, tmp_path_factory):
    pytest.importorskip("matplotlib")
    pictures = tmp_path_factory.mktemp("pictures")
    (folder / "bad.kvo").write_bytes(BAD_MARKER)
    (pictures / "a.png").write_bytes(b"an old picture")
    status, out, err = run(capsys, "plot", "-o", pictures, folder)
    assert status == 1 and out == ""
    assert err == f"kvo: {folder / 'bad.kvo'}: {REFUSED}\n"
    assert sorted(os.listdir(pictures)) == ["B.png", "a.png", "cut.png"]
    umask = os.umask(0)
    os.umask(umask)
    for name in ("B.png", "a.png", "cut.png"):
        picture = pictures / name
        assert picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
        assert picture.stat().st_mode & 0o777 == 0o666 & ~umask


def test_plot_never_replaces_an_event_file_nor_its_own_picture(capsys, folder, tmp_path):
    pytest.importorskip("matplotlib")
    other = tmp_path / "other"
    other.mkdir()
    (other / "a.kvo").write_bytes(GOOD)
    (folder / "cut.png").write_bytes(GOOD)  # an event file that happens to be named .png
    status, _, err = run(capsys, "plot", "-o", folder, folder / "a.kvo", other / "a.kvo",
                         folder / "cut.kvo")
    assert status == 1
    assert err.splitlines() == [
        f"kvo: {other / 'a.kvo'}: not drawn: its picture {folder / 'a.png'} is that of "
        f"{folder / 'a.kvo'}",
        f"kvo: {folder / 'cut.kvo'}: its picture {folder / 'cut.png'} would replace an "
        "event file"]
    assert (folder / "cut.png").read_bytes() == GOOD
    assert not [name for name in os.listdir(folder) if name.startswith(".kvo-plot-")]


def test_plot_writes_into_a_fifo_named_as_its_picture(capsys, folder, tmp_path):
    pytest.importorskip("matplotlib")
    pictures = tmp_path / "pictures"
    pictures.mkdir()
    fifo = pictures / "a.png"
    os.mkfifo(fifo)
    read_back = []
    reader = threading.Thread(target=lambda: read_back.append(fifo.read_bytes()))
    reader.start()
    try:
        status, _, err = run(capsys, "plot", "-o", pictures, folder / "a.kvo")
    finally:
        # A run that never wrote leaves the reader waiting: a writer that closes ends it.
        try:
            os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
        except OSError:  # the reader is done already
            pass
        reader.join()
    assert (status, err) == (0, "")
    assert read_back[0][:8] == b"\x89PNG\r\n\x1a\n"
    assert stat.S_ISFIFO(fifo.stat().st_mode)  # written into, not replaced


def test_python_m_kvo_runs_the_command(folder):
    run = subprocess.run([sys.executable, "-m", "kvo", "info", folder / "a.kvo",
                          folder / "gone.kvo"], capture_output=True, text=True)
    assert run.returncode == 1
    assert run.stdout.splitlines()[0] == str(folder / "a.kvo")
    assert "  refused: No such file or directory" in run.stdout


def test_plot_without_matplotlib_says_what_to_install(capsys, folder, tmp_path, monkeypatch):
    monkeypatch.setitem(sys.modules, "matplotlib", None)
    status, _, err = run(capsys, "plot", "-o", tmp_path, folder / "a.kvo", folder / "B.KVO")
    assert status == 1
    assert err.count("python3-matplotlib") == 1  # said once, not for every file
    assert not list(tmp_path.glob("*.png"))
