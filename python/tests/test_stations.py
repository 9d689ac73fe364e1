"""kvo.read_stations and kvo.StationTable: the library's own parser of the station table (the
one kvo2mseed --stations reads; its table of good and refused CSV is the C++ tests'), its rows
as kvo.StationRow, the lookup by an event's sensor location, and StationTableError naming the
file, line and field."""

import pickle
import subprocess

import pytest

import kvo
from conftest import EXAMPLE, MAKE_EVENT_SET, SOURCE_DIR
from event_files import example_with

TABLE = ("sensor_location,network,station,location,channel,sampling_rate,elevation,"
         "sensitivity,unit\n"
         "MOUNT HAMILTON,BK,MHC,00,HN,100,1283,4.18e5,M/S**2\n"
         "\"Z\u00fcrich, Vault\",,ZUR,,,0.5,,,\n")


def test_rows_in_order_with_none_for_empty_fields(tmp_path):
    path = tmp_path / "st.csv"
    path.write_bytes(TABLE.encode("utf-8"))
    table = kvo.read_stations(path)
    assert (len(table), table.name) == (2, str(path))
    assert list(table) == [
        kvo.StationRow("MOUNT HAMILTON", "BK", "MHC", "00", "HN", 100.0, 1283.0, 418000.0,
                       "M/S**2"),
        kvo.StationRow("Z\u00fcrich, Vault", None, "ZUR", None, None, 0.5, None, None, None),
    ]
    row = table.lookup("  MOUNT HAMILTON ")
    assert (row.sensitivity, row.unit, row.elevation) == (418000.0, "M/S**2", 1283.0)
    assert table.lookup("MOUNT DIABLO") is None
    assert kvo.StationTable.from_text(TABLE.encode("utf-8"), "b").lookup("Z\u00fcrich, Vault")
    assert repr(table) == f"<kvo.StationTable {str(path)!r}, 2 rows>"
    assert list(kvo.StationTable.from_text("sensor_location\n")) == []


def test_the_row_of_an_event_s_sensor_location():
    """The header's Latin-1 text finds the row the table writes in UTF-8."""
    event = kvo.read(EXAMPLE)
    table = kvo.StationTable.from_text(
        "station,sensor_location\nPKD,PARKFIELD VINE\nZUR,Z\u00fcrich\n")
    assert table.lookup(event.header.sensor_location).station == "PKD"
    assert event.codes(stations=table) == ("XX", "PKD", "", "HNZ")
    zurich = kvo.read(example_with(sensor_location="Z\u00fcrich"))
    assert zurich.header.sensor_location == "Z\u00fcrich"
    assert zurich.codes(stations=table).station == "ZUR"


@pytest.mark.parametrize("text, line, field, reason", [
    ("", 1, None, "no header row: the table is empty (its first line names the columns, "
                  "sensor_location among them)"),
    ("station\nA\n", 1, "sensor_location",
     "the header row names no sensor_location column, which every table needs"),
    ("sensor_location,channel\nA,HN\nB,H\n", 3, "channel", '"H" is not 2 or 3 characters'),
    ("sensor_location\nA,B\n", 2, None, "2 fields where the header row names 1"),
    # A lone surrogate is no UTF-8: the parser says so.
    ("sensor_location\nA\udcff\n", 2, "sensor_location", "not UTF-8 text"),
])
def test_a_refusal_names_the_file_line_and_field(text, line, field, reason):
    with pytest.raises(kvo.StationTableError) as refused:
        kvo.StationTable.from_text(text, "st.csv")
    error = refused.value
    assert isinstance(error, ValueError)
    assert (error.filename, error.line, error.field, error.reason) == ("st.csv", line, field,
                                                                       reason)
    assert str(error) == f"st.csv:{line}: " + (f"{field}: " if field else "") + reason
    again = pickle.loads(pickle.dumps(error))
    assert (type(again), str(again), again.field) == (kvo.StationTableError, str(error), field)


def test_the_default_name_and_what_is_no_table(tmp_path):
    with pytest.raises(kvo.StationTableError, match=r"^<text>:1: "):
        kvo.StationTable.from_text("")
    with pytest.raises(TypeError, match="a station table is a str or bytes, not int"):
        kvo.StationTable.from_text(5)
    with pytest.raises(TypeError, match="a sensor location is a str, not bytes"):
        kvo.StationTable.from_text("sensor_location\n").lookup(b"A")
    with pytest.raises(TypeError, match="made by kvo.read_stations"):
        kvo.StationTable(None, "x")
    with pytest.raises(FileNotFoundError):
        kvo.read_stations(tmp_path / "none.csv")
    with pytest.raises(IsADirectoryError):
        kvo.read_stations(tmp_path)


def test_the_example_table_fits_the_example_and_the_event_set(tmp_path):
    """examples/stations.csv has a row for the shipped example and for every sensor location
    of make_event_set's files, and each of them exports with it."""
    table = kvo.read_stations(SOURCE_DIR / "examples" / "stations.csv")
    names = subprocess.run([MAKE_EVENT_SET, tmp_path], check=True, capture_output=True,
                           text=True).stdout.split()
    events = [kvo.read(EXAMPLE)]
    for name in names:
        try:
            events.append(kvo.read(tmp_path / name))
        except kvo.InvalidEventFile:
            continue
    located = [event for event in events if event.header.sensor_location.strip()]
    assert len(located) >= 4
    for event in located:
        row = table.lookup(event.header.sensor_location)
        assert row is not None, event.header.sensor_location
        codes = event.codes(stations=table)
        assert (codes.network, codes.station) == (row.network, row.station)
