"""kvo.read_headers and kvo.header_table over lists, folders and glob patterns: one row a file,
the header's fields as kvo.read_header gives them, truncated from the file's size, and the
reason of a refused or missing file instead of an exception."""

import dataclasses
import os
import sys

import pytest

import kvo
from conftest import EXAMPLE, unless_it_waits_on
from event_files import END_AT_START, WRONG_MARKER, example_with

GOOD = EXAMPLE.read_bytes()
FULL = 207 + 2 * 4000
NO_RATE = example_with(**END_AT_START)
BAD_MARKER = example_with(**WRONG_MARKER)


@pytest.fixture
def folder(tmp_path):
    """Good files named in three cases, a cut one, an invalid one, one without a rate, and
    things that are no .kvo file: a text, a folder named like an event file."""
    for name, data in [("a.kvo", GOOD), ("B.KVO", GOOD), ("c.Kvo", GOOD),
                       ("cut.kvo", GOOD[:FULL - 3001]), ("invalid.kvo", BAD_MARKER),
                       ("norate.kvo", NO_RATE), ("notes.txt", GOOD)]:
        (tmp_path / name).write_bytes(data)
    (tmp_path / "sub.kvo").mkdir()
    return tmp_path


def summary(rows):
    return [(os.path.basename(row.path), row.truncated, row.reason) for row in rows]


REFUSED = "The file does not begin with the marker byte 0xFD."
NUL_NAME = "the name holds a NUL byte, which no file name can hold"


@pytest.mark.parametrize("sources, expected", [
    # A folder: its .kvo files in any case, sorted by name.
    (lambda f: f, [("B.KVO", False, None), ("a.kvo", False, None), ("c.Kvo", False, None),
                   ("cut.kvo", True, None), ("invalid.kvo", None, REFUSED),
                   ("norate.kvo", False, None)]),
    (lambda f: str(f), [("B.KVO", False, None), ("a.kvo", False, None),
                        ("c.Kvo", False, None), ("cut.kvo", True, None),
                        ("invalid.kvo", None, REFUSED), ("norate.kvo", False, None)]),
    # A glob pattern, as glob matches it.
    (lambda f: str(f / "[a-c]*"), [("a.kvo", False, None), ("c.Kvo", False, None),
                                   ("cut.kvo", True, None)]),
    (lambda f: f / "*.txt", [("notes.txt", False, None)]),
    # A folder that a pattern matches is a file that cannot be read.
    (lambda f: f / "s*", [("sub.kvo", None, "Is a directory")]),
    (lambda f: str(f / "*.sac"), []),
    # A list, in its order, a folder in it standing for its files; a missing file is a row.
    (lambda f: [f / "cut.kvo", str(f / "gone.kvo"), f / "sub.kvo", f / "notes.txt"],
     [("cut.kvo", True, None), ("gone.kvo", None, "No such file or directory"),
      ("notes.txt", False, None)]),
    (lambda f: [], []),
    # A name no file can have is a row with its reason, and the others go on.
    (lambda f: ["a\0b", f / "a.kvo"], [("a\0b", None, NUL_NAME), ("a.kvo", False, None)]),
])
def test_rows_for_lists_folders_and_patterns(folder, sources, expected):
    assert summary(kvo.read_headers(sources(folder))) == expected


def test_a_row_holds_the_header_fields_of_read_header(folder):
    rows = {os.path.basename(row.path): row for row in kvo.read_headers(folder)}
    for name in ("a.kvo", "cut.kvo", "norate.kvo"):
        header = kvo.read_header(folder / name)
        assert rows[name]._asdict() == {"path": str(folder / name),
                                        **dataclasses.asdict(header),
                                        "truncated": name == "cut.kvo", "reason": None}
    assert rows["norate.kvo"].sampling_rate is None
    refused = rows["invalid.kvo"]
    assert [getattr(refused, name) for name in kvo.scan.HEADER_FIELDS] == [None] * 21


def test_a_path_with_pattern_characters_that_names_a_file_is_that_file(tmp_path):
    (tmp_path / "ev[1].kvo").write_bytes(GOOD)
    (tmp_path / "ev1.kvo").write_bytes(BAD_MARKER)
    assert summary(kvo.read_headers(tmp_path / "ev[1].kvo")) == [("ev[1].kvo", False, None)]


@pytest.mark.parametrize("size, truncated", [
    (FULL + 10, False), (FULL, False), (FULL - 1, True), (FULL - 2, True), (207, True),
])
def test_truncated_comes_from_the_size(tmp_path, size, truncated):
    path = tmp_path / "ev.kvo"
    path.write_bytes((GOOD + bytes(10))[:size])
    (row,) = kvo.read_headers([path])
    assert (row.truncated, row.reason, row.sample_count) == (truncated, None, 4000)


def test_a_pipe_has_no_size_to_tell(tmp_path):
    fifo = tmp_path / "pipe.kvo"
    os.mkfifo(fifo)
    writer = os.fork()
    if writer == 0:  # the other end: the whole file, then gone
        with open(fifo, "wb") as end:
            end.write(GOOD)
        os._exit(0)
    (row,) = kvo.read_headers([fifo])
    os.waitpid(writer, 0)
    assert (row.truncated, row.reason, row.sample_count) == (None, None, 4000)


@pytest.mark.parametrize("sources", [lambda f: f, lambda f: f / "*.kvo", lambda f: [f]])
def test_a_fifo_that_a_folder_or_pattern_finds_is_listed_unopened(tmp_path, sources):
    (tmp_path / "a.kvo").write_bytes(GOOD)
    os.mkfifo(tmp_path / "b.kvo")
    (tmp_path / "c.kvo").write_bytes(GOOD)
    rows = unless_it_waits_on(tmp_path / "b.kvo",
                              lambda: list(kvo.read_headers(sources(tmp_path))))
    assert summary(rows) == [("a.kvo", False, None),
                             ("b.kvo", None, "a FIFO, which is read only when named alone"),
                             ("c.kvo", False, None)]


@pytest.mark.skipif(not os.path.exists("/dev/null"), reason="no /dev/null")
def test_a_device_is_read_only_when_named_alone():
    assert summary(kvo.read_headers("/dev/nul[l]")) == [
        ("null", None, "a character device, which is read only when named alone")]
    assert summary(kvo.read_headers("/dev/null")) == [
        ("null", None, "The file ends inside its prefix or header.")]


def test_the_table_keeps_types_and_missing_values(folder):
    pandas = pytest.importorskip("pandas")
    table = kvo.header_table(folder)
    assert list(table.columns) == list(kvo.scan.HeaderRow._fields)
    assert len(table) == 6
    for name in ("sample_count", "ad_base", "ad_bits", "data_minimum", "data_maximum",
                 "version"):
        assert table[name].dtype == pandas.Int64Dtype(), name
    for name in ("start_time", "end_time", "event_time"):
        assert str(table[name].dtype) == "datetime64[ns, UTC]", name
    assert table["truncated"].dtype == pandas.BooleanDtype()
    assert table["sampling_rate"].dtype == "float64"
    row = table.set_index(table["path"].map(os.path.basename)).loc
    assert row["a.kvo", "start_time"] == pandas.Timestamp("2004-09-28 10:21:30.0", tz="UTC")
    assert row["a.kvo", "event_time"] == pandas.Timestamp("2004-09-28 10:21:40.3", tz="UTC")
    assert (row["a.kvo", "sample_count"], row["a.kvo", "ad_bits"]) == (4000, 16)
    assert row["cut.kvo", "truncated"] and not row["a.kvo", "truncated"]
    assert row["invalid.kvo", "reason"] == REFUSED
    for name in ("sample_count", "start_time", "truncated", "sampling_rate"):
        assert pandas.isna(row["invalid.kvo", name]), name
    assert pandas.isna(row["norate.kvo", "sampling_rate"])
    assert row["norate.kvo", "sample_count"] == 4000


def test_the_table_says_what_to_install_without_pandas(folder, monkeypatch):
    monkeypatch.setitem(sys.modules, "pandas", None)  # import pandas then fails
    with pytest.raises(ImportError, match="python3-pandas"):
        kvo.header_table(folder)


@pytest.mark.parametrize("sources", [lambda f: [], lambda f: [f / "invalid.kvo", f / "gone"]])
def test_the_table_keeps_its_types_without_a_good_file(folder, sources):
    pytest.importorskip("pandas")
    assert kvo.header_table(sources(folder)).dtypes.to_dict() == (
        kvo.header_table(folder).dtypes.to_dict())
