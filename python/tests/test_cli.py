"""The command kvo: kvo info (the header of each file, --csv one row a file as header_table),
kvo plot (a PNG per file, named after it), their messages and exit statuses: 0 every file done,
1 a file refused, missing or not drawn (the others still done), 2 a bad command line."""

import csv
import importlib.util
import io
import os
import stat
import subprocess
import sys
import threading

import pytest

import kvo
from conftest import EXAMPLE, unless_it_waits_on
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
    assert len(lines) == 22  # every Header field and truncated
    for line in ["  start_time: 2004-09-28T10:21:30+00:00", "  sample_count: 4000",
                 "  sampling_rate: 100.0", "  sps: 100.0",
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
        f"kvo: {folder / 'cut.kvo'}: the output {str(folder / 'cut.png')!r} is an event file, "
        "which is never overwritten"]
    assert (folder / "cut.png").read_bytes() == GOOD
    assert not [name for name in os.listdir(folder) if name.startswith(".kvo-")]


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


def test_a_fifo_in_a_folder_is_listed_and_never_opened(capsys, folder):
    os.mkfifo(folder / "b.kvo")
    unopened = "a FIFO, which is read only when named alone"
    status, out, err = unless_it_waits_on(folder / "b.kvo", lambda: run(capsys, "info", folder))
    assert (status, err) == (1, "")
    assert f"{folder / 'b.kvo'}\n  refused: {unopened}\n{folder / 'cut.kvo'}\n" in out
    if importlib.util.find_spec("matplotlib") is None:
        return
    pictures = folder / "pictures"
    pictures.mkdir()
    status, _, err = unless_it_waits_on(folder / "b.kvo",
                                        lambda: run(capsys, "plot", "-o", pictures, folder))
    assert status == 1
    assert f"kvo: {folder / 'b.kvo'}: not drawn: {unopened}\n" in err
    assert sorted(os.listdir(pictures)) == ["B.png", "a.png", "cut.png"]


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


def locale_installed(name):
    return subprocess.run([sys.executable, "-c", f"import locale; locale.setlocale("
                                                 f"locale.LC_ALL, {name!r})"]).returncode == 0


@pytest.mark.parametrize("environment, location", [
    # A UTF-8 locale: standard output refuses what UTF-8 cannot hold (a name's byte 0xE9 that
    # the locale did not decode).
    ({"LC_ALL": "de_DE.UTF-8"}, "Café"),
    # An output of ASCII only cannot hold "é" either.
    ({"LC_ALL": "C.UTF-8", "PYTHONIOENCODING": "ascii"}, "'Caf\\xe9'"),
])
def test_info_escapes_names_and_texts_and_lists_every_file(tmp_path, environment, location):
    if not locale_installed(environment["LC_ALL"]):
        pytest.skip(f"the locale {environment['LC_ALL']} is not installed")
    data = example_with(sensor_location="Caf\xe9" + " " * 11)
    folder = os.fsencode(tmp_path)
    for name in (b"caf\xe9.kvo", b"a\nb.kvo", b"\x1b[31mred.kvo", b"good.kvo"):
        with open(os.path.join(folder, name), "wb") as file:
            file.write(data)
    run = subprocess.run([sys.executable, "-m", "kvo", "info", tmp_path], capture_output=True,
                         env=dict(os.environ, **environment))
    assert (run.returncode, run.stderr) == (0, b"")
    lines = run.stdout.decode("utf-8").split("\n")
    assert [line for line in lines if line and not line.startswith("  ")] == [
        f"'{tmp_path}/\\x1b[31mred.kvo'", f"'{tmp_path}/a\\nb.kvo'",
        f"'{tmp_path}/caf\\udce9.kvo'", f"{tmp_path}/good.kvo"]
    assert len(lines) == 4 * 23 + 1  # each file: its name and 22 fields; the final newline
    assert lines.count(f"  sensor_location: {location}") == 4
    assert b"\x1b" not in run.stdout


def test_info_csv_gives_one_line_a_file_whatever_its_texts_hold(capsys, tmp_path):
    # A sensor location "P\rQ" (a lone carriage return, which csv leaves unquoted), the
    # orientation byte 0 and a name holding a carriage return.
    data = example_with(sensor_location="P\rQ" + " " * 12, sensor_orientation=0)
    for name in ("r\rs.kvo", "t.kvo"):
        (tmp_path / name).write_bytes(data)
    status, out, _ = run(capsys, "info", "--csv", tmp_path)
    assert status == 0
    assert out.count("\n") == 3 and "\r" not in out and "\0" not in out
    rows = list(csv.reader(io.StringIO(out)))
    assert len(rows) == 3
    columns = rows[0]
    for row, path in zip(rows[1:], [f"'{tmp_path}/r\\rs.kvo'", f"{tmp_path}/t.kvo"]):
        values = dict(zip(columns, row))
        assert (values["path"], values["sensor_location"], values["sensor_orientation"]) == (
            path, "'P\\rQ'", "'\\x00'")
    pandas = pytest.importorskip("pandas")
    table = pandas.read_csv(io.StringIO(out), keep_default_na=False)
    assert list(table["sensor_orientation"]) == ["'\\x00'", "'\\x00'"]


@pytest.mark.parametrize("picture, size, status, message", [
    # The picture cannot be written: it is named, with the cause, and the write error ends
    # the command with 255, as the programs end.
    ("/dev/full", None, 255, "{input}: its picture {pictures}/a.png: No space left on device"),
    # A file cut right after its header, as the export programs say it.
    (None, 207, 1, "{input}: the file holds no samples"),
])
def test_plot_names_the_file_that_failed(capsys, tmp_path, picture, size, status, message):
    pytest.importorskip("matplotlib")
    pictures = tmp_path / "pictures"
    pictures.mkdir()
    if picture is not None:
        os.symlink(picture, pictures / "a.png")
    (tmp_path / "a.kvo").write_bytes(GOOD[:size])
    ended, out, err = run(capsys, "plot", "-o", pictures, tmp_path / "a.kvo")
    assert (ended, out) == (status, "")
    assert err == "kvo: " + message.format(input=tmp_path / "a.kvo", pictures=pictures) + "\n"


@pytest.mark.parametrize("command", [["quakeml"], ["stationxml", "--stations", "st.csv"]])
def test_xml_without_obspy_says_so_in_one_line(capsys, folder, tmp_path, monkeypatch, command):
    monkeypatch.setitem(sys.modules, "obspy", None)
    status, out, err = run(capsys, *command, folder / "a.kvo", "-o", tmp_path / "out.xml")
    assert (status, out) == (2, "")
    assert err == (f"kvo: {command[0]} writes through ObsPy, which is not installed (pip "
                   "install obspy; Debian does not package it)\n")
    assert not (tmp_path / "out.xml").exists()
    # -o is asked for, as any option of the command line.
    status, _, err = run(capsys, command[0], folder / "a.kvo")
    assert status == 2 and "the following arguments are required: -o" in err
