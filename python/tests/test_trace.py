"""An event as a seismic trace in plain Python: the codes, rate, samples and stats of
kvo.trace that the ObsPy plugin's Trace is made of (with a station table too), the
coordinates ObsPy can take (kvo.positions), the notes on a trace, the refusals that name their
file, and is_format. What needs ObsPy itself is in test_obspy.py."""

import dataclasses
import io
import os
import pickle
import struct
import sys

import numpy as np
import pytest

import kvo
from conftest import EXAMPLE, HEADER, example_with, run_program
from kvo import many_files, obspy_plugin, positions, trace, xml_text

GOOD = EXAMPLE.read_bytes()
FULL = 207 + 2 * 4000
NO_STATION = (HEADER + 50, b"-\x00-\x00" + b"\x00" * 26)  # sensor location "--"
LOCATION_E9 = (HEADER + 50, b"\xe9\x00" + b"\x00" * 28)  # "\xe9": no letter, no UTF-8
ORIENTATION_X = (HEADER + 32, b"X")
END_AT_START = (HEADER + 18, b"\x15\x00\x1e\x00")
END_BEFORE = (HEADER + 18, b"\x15\x00\x14\x00")
START_SECOND_60 = (HEADER + 12, b"\x3c\x00")
END_10_22_09 = (HEADER + 18, b"\x16\x00\x09\x00")
SENSOR_LATITUDE_32766 = (HEADER + 34, struct.pack("<hh", 32766, 978))
SENSOR_LATITUDE_90 = (HEADER + 34, struct.pack("<hh", 90, 0))
EVENT_LONGITUDE_181 = (HEADER + 112, struct.pack("<hh", 181, 0))
SAC_OF_DATA = ("depmin", "depmax", "depmen")
# The example's row: codes, a nominal rate of 200 and an elevation.
TABLE = kvo.StationTable.from_text(
    "sensor_location,network,station,location,channel,sampling_rate,elevation\n"
    "PARKFIELD VINE,BK,PKV,00,HH,200,455.5\n")


@pytest.mark.parametrize("changes, codes, expected_codes, rate", [
    ((), {}, ("XX", "PARKF", "", "HNZ"), 100.0),
    ((), {"network": "KV", "station": "PY", "location": "00", "channel": "HHE"},
     ("KV", "PY", "00", "HHE"), 100.0),
    # Where kvo2mseed would ask for -t or -c, that code stays empty and the rest are made.
    ((NO_STATION,), {}, ("XX", "", "", "HNZ"), 100.0),
    ((LOCATION_E9,), {}, ("XX", "", "", "HNZ"), 100.0),
    ((ORIENTATION_X,), {"location": "10"}, ("XX", "PARKF", "10", ""), 100.0),
    ((NO_STATION, ORIENTATION_X), {}, ("XX", "", "", ""), 100.0),
    ((NO_STATION,), {"station": "ST1"}, ("XX", "ST1", "", "HNZ"), 100.0),
    # The rate exactly: 4000 samples over 39 whole seconds.
    ((END_10_22_09,), {}, ("XX", "PARKF", "", "HNZ"), 4000 / 39),
])
def test_trace_header(changes, codes, expected_codes, rate):
    event = kvo.read(example_with(*changes))
    header = trace.trace_header(event, **codes)
    assert (header["network"], header["station"], header["location"],
            header["channel"]) == expected_codes
    assert header["starttime"] == event.header.start_time
    assert header["sampling_rate"] == rate
    assert header["npts"] == 4000
    assert header["kvo"] == {**dataclasses.asdict(event.header), "truncated": False}
    assert header["coordinates"] == {"latitude": 35.815, "longitude": -120.374,
                                     "elevation": None}
    # A code that cannot be made is not written to SAC either.
    assert ("kstnm" in header["sac"], "kcmpnm" in header["sac"]) == (
        expected_codes[1] != "", expected_codes[3] != "")
    headonly = kvo.read(example_with(*changes), headonly=True)
    assert trace.trace_header(headonly, **codes) == {
        **header, "npts": 4000, "kvo": {**header["kvo"], "truncated": None},
        "sac": {name: value for name, value in header["sac"].items()
                if name not in SAC_OF_DATA}}


def test_the_sac_header_of_the_example():
    assert trace.trace_header(kvo.read(EXAMPLE))["sac"] == {
        "delta": 0.01, "depmin": -2743.0, "depmax": 2739.0, "depmen": -8.77825, "b": 0.0,
        "e": 39.99, "o": 10.3, "stla": 35.815, "stlo": -120.374, "evla": 35.818,
        "evlo": -120.366, "evdp": 7.9, "mag": 6.0, "cmpaz": 0.0, "cmpinc": 0.0,
        "nzyear": 2004, "nzjday": 272, "nzhour": 10, "nzmin": 21, "nzsec": 30, "nzmsec": 0,
        "nvhdr": 6, "npts": 4000, "iftype": 1, "iztype": 9, "imagtyp": 54, "leven": 1,
        "kstnm": "PARKF", "kcmpnm": "HNZ", "knetwk": "XX"}


@pytest.mark.parametrize("changes, options, codes, rate, delta", [
    # The table's codes (its two-letter channel completed by the orientation), rate, elevation.
    ((), {"stations": TABLE}, ("BK", "PKV", "00", "HHZ"), 200.0, 0.005),
    # A file with no rate of its own takes the table's.
    ((END_AT_START,), {"stations": TABLE}, ("BK", "PKV", "00", "HHZ"), 200.0, 0.005),
    # A rate given wins over the table's; the band letter follows the rate given.
    ((), {"stations": TABLE, "sampling_rate": 250}, ("BK", "PKV", "00", "HHZ"), 250.0, 0.004),
    ((), {"sampling_rate": "50"}, ("XX", "PARKF", "", "BNZ"), 50.0, 0.02),
])
def test_trace_header_with_a_station_table_or_a_rate(changes, options, codes, rate, delta):
    header = trace.trace_header(kvo.read(example_with(*changes)), **options)
    assert (header["network"], header["station"], header["location"],
            header["channel"]) == codes
    assert header["sampling_rate"] == rate
    elevation = 455.5 if "stations" in options else None
    assert header["coordinates"]["elevation"] == elevation
    sac = header["sac"]
    assert (sac["knetwk"], sac["kstnm"], sac.get("khole"), sac["kcmpnm"]) == (
        codes[0], codes[1], codes[2] or None, codes[3])
    assert (sac["delta"], sac.get("stel")) == (delta, elevation)


def test_trace_header_from_a_station_table_file(tmp_path):
    path = tmp_path / "stations.csv"
    path.write_text("sensor_location,network\nPARKFIELD VINE,BK\n")
    assert trace.trace_header(kvo.read(EXAMPLE), stations=path)["network"] == "BK"
    path.write_text("sensor_location,network\nPARKFIELD VINE,bk\n")
    with pytest.raises(kvo.StationTableError) as refused:
        trace.trace_header(kvo.read(EXAMPLE), stations=str(path))
    assert (refused.value.filename, refused.value.line, refused.value.field) == (
        str(path), 2, "network")


@pytest.mark.parametrize("changes, codes, error, reason", [
    ((END_AT_START,), {}, ValueError,
     "the file gives no sampling rate: its end time is its start time (a span of 0 s); give "
     "the rate with --rate"),
    ((END_BEFORE,), {"channel": "HNZ"}, ValueError,
     "the file gives no sampling rate: its end time lies before its start time; give the rate "
     "with --rate"),
    ((START_SECOND_60,), {}, ValueError, "the start 2004-09-28 10:21:60.0 is no real time"),
    ((), {"station": "abc"}, kvo.CodesRefused,
     'station code "abc" holds a character other than A-Z and 0-9'),
    ((NO_STATION,), {"channel": "HN"}, kvo.CodesRefused, 'channel code "HN" is not 3 characters'),
    ((), {"instrument": "L"}, kvo.CodesRefused, 'instrument code "L" is neither N nor H'),
])
def test_trace_header_refusals_are_the_exporters(changes, codes, error, reason):
    event = kvo.read(example_with(*changes))
    with pytest.raises(error) as refused:
        trace.trace_header(event, **codes)
    assert str(refused.value) == reason


def test_samples_and_the_cut_note(tmp_path):
    cut = tmp_path / "cut.kvo"
    cut.write_bytes(GOOD[:FULL - 3001])  # 2499 whole samples and an odd byte
    event = kvo.read(cut)
    data = trace.trace_data(event)
    assert data.dtype == np.int32
    listing = run_program("/d", cut).stdout.split()
    np.testing.assert_array_equal(data, np.array(listing, dtype=np.int64))
    assert trace.cut_note(str(cut), 2499, 4000) == (
        f"{cut}: the file holds 2499 of its 4000 samples")
    assert trace.cut_note(str(cut), 4000, 4000) is None


class Unseekable(io.RawIOBase):
    def seekable(self):
        return False


def test_samples_in_a_path_or_a_file_object_from_its_size(tmp_path):
    cut = tmp_path / "cut.kvo"
    cut.write_bytes(GOOD[:FULL - 3001])
    assert trace.samples_in_source(cut, 4000) == 2499
    assert trace.samples_in_source(str(EXAMPLE), 4000) == 4000
    assert trace.samples_in_source(os.devnull, 4000) is None  # a size that says nothing
    for data, held in ((GOOD[:FULL - 3001], 2499), (GOOD, 4000), (GOOD[:207], 0)):
        # From where the file stands (just after the header), and left there.
        stream = io.BytesIO(b"junk" + data)
        stream.seek(4 + 207)
        assert trace.samples_in_source(stream, 4000) == held
        assert stream.tell() == 4 + 207
        with open(cut if held == 2499 else EXAMPLE, "rb") as file:
            file.seek(207)
            assert trace.samples_in_source(file, 4000) == (2499 if held == 2499
                                                                 else 4000)
    assert trace.samples_in_source(Unseekable(), 4000) is None


@pytest.mark.parametrize("changes, given, note", [
    ((), {"sensor_latitude": 35.815, "sensor_longitude": -120.374,
          "event_latitude": 35.818, "event_longitude": -120.366}, None),
    ((SENSOR_LATITUDE_32766, EVENT_LONGITUDE_181),
     {"sensor_latitude": None, "sensor_longitude": -120.374, "event_latitude": 35.818,
      "event_longitude": None},
     "ev.kvo: the sensor latitude 32766.978 lies outside -90 to 90 degrees, the event "
     "longitude 181.0 lies outside -180 to 180 degrees: taken as not given"),
    # The bound itself is a position.
    ((SENSOR_LATITUDE_90,), {"sensor_latitude": 90.0, "sensor_longitude": -120.374,
                             "event_latitude": 35.818, "event_longitude": -120.366}, None),
])
def test_positions_out_of_bounds_are_not_given(changes, given, note):
    event = kvo.read(example_with(*changes))
    assert positions.positions(event.header)[0] == given
    assert positions.position_note("ev.kvo", positions.positions(event.header)[1]) == note
    header = trace.trace_header(event)
    assert header["coordinates"] == {"latitude": given["sensor_latitude"],
                                     "longitude": given["sensor_longitude"], "elevation": None}
    for field, name in (("sensor_latitude", "stla"), ("event_longitude", "evlo")):
        assert header["sac"].get(name) == given[field]
    # stats.kvo keeps what is stored.
    assert header["kvo"]["sensor_latitude"] == event.header.sensor_latitude
    assert trace.trace_notes(event, "ev.kvo", 4000) == ([] if note is None else [note])


def test_the_notes_on_a_cut_file_with_a_coordinate_out_of_bounds():
    event = kvo.read(example_with(SENSOR_LATITUDE_32766, size=FULL - 2000))
    assert trace.trace_notes(event, "cut.kvo", 3000) == [
        "cut.kvo: the file holds 3000 of its 4000 samples",
        "cut.kvo: the sensor latitude 32766.978 lies outside -90 to 90 degrees: taken as not "
        "given"]


def test_one_id_for_two_sensor_locations_is_noted_with_both_files():
    given = {}
    assert many_files.id_clash(given, "XX.MOUNT..HNZ", "MOUNT HAMILTON", "a.kvo") is None
    assert many_files.id_clash(given, "XX.MOUNT..HNZ", "MOUNT HAMILTON", "c.kvo") is None
    assert many_files.id_clash(given, "XX.MOUNT..HNE", "MOUNT DIABLO", "d.kvo") is None
    assert many_files.id_clash(given, "XX.MOUNT..HNZ", "MOUNT DIABLO", "b.kvo") == (
        "b.kvo: the trace id XX.MOUNT..HNZ of the sensor location 'MOUNT DIABLO' is also that "
        "of a.kvo (sensor location 'MOUNT HAMILTON'): merged, the two would be one trace; a "
        "station table (stations=) gives each its own codes")


def test_texts_for_xml():
    assert xml_text.xml_text("A\x01B\tC\x1f\xe9") == "A\\x01B\tC\\x1f\xe9"


def test_refusals_name_their_file_and_pickle_with_it():
    event = kvo.read(example_with(NO_STATION))
    with pytest.raises(kvo.CodesRefused) as refused:
        event.codes()
    made = [kvo.InvalidEventFile("The file is too short.", kvo.Status.too_short, "ev.kvo"),
            kvo.ExportRefused("the start is no real time", None, "ev.kvo"), refused.value]
    refused.value.filename = "ev.kvo"
    for error in made:
        assert str(error) == f"ev.kvo: {error.reason}"
        again = pickle.loads(pickle.dumps(error))
        assert (type(again), str(again), again.reason, again.status, again.filename) == (
            type(error), str(error), error.reason, error.status, "ev.kvo")
    assert str(kvo.ExportRefused("no rate")) == "no rate"


@pytest.mark.parametrize("name, make, expected", [
    ("good.kvo", lambda p: p.write_bytes(GOOD), True),
    ("cut.kvo", lambda p: p.write_bytes(GOOD[:300]), True),
    ("norate.kvo", lambda p: p.write_bytes(example_with(END_AT_START)), True),
    ("invalid.kvo", lambda p: p.write_bytes(example_with((0, b"\xfc"))), False),
    ("short.kvo", lambda p: p.write_bytes(GOOD[:206]), False),
    ("empty.kvo", lambda p: p.write_bytes(b""), False),
    ("folder.kvo", lambda p: p.mkdir(), False),
    ("missing.kvo", lambda p: None, False),
])
def test_is_format(tmp_path, name, make, expected):
    path = tmp_path / name
    make(path)
    assert obspy_plugin.is_format(path) is expected
    assert obspy_plugin.is_format(str(path)) is expected
    assert obspy_plugin.is_format(os.fsencode(path)) is expected  # bytes: a path, as in ObsPy


def test_is_format_of_other_things_and_file_objects():
    assert obspy_plugin.is_format(None) is False
    assert obspy_plugin.is_format(42) is False
    # Bytes name a file, as ObsPy's readers take them (kvo.read takes them for the contents).
    assert obspy_plugin.is_format(GOOD) is False
    stream = io.BytesIO(b"junk" + GOOD)
    stream.seek(4)
    assert obspy_plugin.is_format(stream) is True
    assert stream.tell() == 4  # left where it stood
    stream.seek(0)
    assert obspy_plugin.is_format(stream) is False
    assert stream.tell() == 0


def test_to_obspy_without_obspy_says_what_to_install(monkeypatch):
    monkeypatch.setitem(sys.modules, "obspy", None)
    with pytest.raises(ImportError, match="pip install obspy"):
        kvo.read(EXAMPLE).to_obspy()
