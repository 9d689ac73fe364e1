"""An event as a seismic trace in plain Python: the codes, rate, samples and stats of
kvo.trace that the ObsPy plugin's Trace is made of (with a station table too), the
coordinates ObsPy can take (kvo.positions), the notes on a trace, the refusals that name their
file, and is_format. What needs ObsPy itself is in test_obspy.py."""

import datetime
import io
import os
import pickle
import sys

import numpy as np
import pytest

import kvo
from conftest import EXAMPLE, run_program
from event_files import (END_10_22_09, END_AT_START, NO_STATION, ORIENTATION_X, WRONG_MARKER,
                         example_with)
from refusals import rows
from kvo import many_files, obspy_plugin, positions, trace, xml_text

GOOD = EXAMPLE.read_bytes()
FULL = 207 + 2 * 4000
LOCATION_E9 = dict(sensor_location="\xe9")  # no letter, and no UTF-8
SENSOR_LATITUDE_32766 = dict(sensor_latitude=(32766, 978))
SENSOR_LATITUDE_90 = dict(sensor_latitude=(90, 0))
EVENT_LONGITUDE_181 = dict(event_longitude=(181, 0))
SAC_OF_DATA = ("depmin", "depmax", "depmen")
# The example's row: codes, a nominal rate of 200 and an elevation.
TABLE = kvo.StationTable.from_text(
    "sensor_location,network,station,location,channel,sampling_rate,elevation\n"
    "PARKFIELD VINE,BK,PKV,00,HH,200,455.5\n")


def utc(*fields):
    return datetime.datetime(*fields, tzinfo=datetime.timezone.utc)


# The example's header fields (tests/golden/synthetic_event_header.txt), as stats.kvo holds them.
EXAMPLE_FIELDS = {
    "start_time": utc(2004, 9, 28, 10, 21, 30), "end_time": utc(2004, 9, 28, 10, 22, 10),
    "sample_count": 4000, "sampling_rate": 100.0, "sps": 100.0,
    "comment": "Synthetic test event made by make_event_file", "ad_base": 0, "ad_bits": 16,
    "data_minimum": -2743, "data_maximum": 2739, "sensor_location": "PARKFIELD VINE",
    "sensor_latitude": 35.815, "sensor_longitude": -120.374, "sensor_orientation": "Z",
    "event_latitude": 35.818, "event_longitude": -120.366,
    "event_time": utc(2004, 9, 28, 10, 21, 40, 300000), "magnitude_type": "ML",
    "magnitude": 6.0, "depth": 7.9, "version": 3,
}


@pytest.mark.parametrize("changes, codes, expected_codes, fields", [
    ({}, {}, ("XX", "PARKF", "", "HNZ"), {}),
    ({}, {"network": "KV", "station": "PY", "location": "00", "channel": "HHE"},
     ("KV", "PY", "00", "HHE"), {}),
    # Where kvo2mseed would ask for -t or -c, that code stays empty and the rest are made.
    (NO_STATION, {}, ("XX", "", "", "HNZ"), {"sensor_location": "--"}),
    (LOCATION_E9, {}, ("XX", "", "", "HNZ"), {"sensor_location": "\xe9"}),
    (ORIENTATION_X, {"location": "10"}, ("XX", "PARKF", "10", ""), {"sensor_orientation": "X"}),
    ({**NO_STATION, **ORIENTATION_X}, {}, ("XX", "", "", ""),
     {"sensor_location": "--", "sensor_orientation": "X"}),
    (NO_STATION, {"station": "ST1"}, ("XX", "ST1", "", "HNZ"), {"sensor_location": "--"}),
    # The rate exactly: 4000 samples over 39 whole seconds.
    (END_10_22_09, {}, ("XX", "PARKF", "", "HNZ"),
     {"end_time": utc(2004, 9, 28, 10, 22, 9), "sampling_rate": 4000 / 39, "sps": 4000 / 39}),
])
def test_trace_header(changes, codes, expected_codes, fields):
    event = kvo.read(example_with(**changes))
    header = trace.trace_header(event, **codes)
    assert (header["network"], header["station"], header["location"],
            header["channel"]) == expected_codes
    assert header["starttime"] == utc(2004, 9, 28, 10, 21, 30)
    assert header["sampling_rate"] == fields.get("sampling_rate", 100.0)
    assert header["npts"] == 4000
    assert header["kvo"] == {**EXAMPLE_FIELDS, **fields, "truncated": False}
    assert header["coordinates"] == {"latitude": 35.815, "longitude": -120.374,
                                     "elevation": None}
    # A code that cannot be made is not written to SAC either.
    assert ("kstnm" in header["sac"], "kcmpnm" in header["sac"]) == (
        expected_codes[1] != "", expected_codes[3] != "")
    headonly = kvo.read(example_with(**changes), headonly=True)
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
    ({}, {"stations": TABLE}, ("BK", "PKV", "00", "HHZ"), 200.0, 0.005),
    # A file with no rate of its own takes the table's.
    (END_AT_START, {"stations": TABLE}, ("BK", "PKV", "00", "HHZ"), 200.0, 0.005),
    # A rate given wins over the table's; the band letter follows the rate given.
    ({}, {"stations": TABLE, "sampling_rate": 250}, ("BK", "PKV", "00", "HHZ"), 250.0, 0.004),
    ({}, {"sampling_rate": "50"}, ("XX", "PARKF", "", "BNZ"), 50.0, 0.02),
])
def test_trace_header_with_a_station_table_or_a_rate(changes, options, codes, rate, delta):
    header = trace.trace_header(kvo.read(example_with(**changes)), **options)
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


# Every refusal of the exporters' table (refusals.py) that the trace meets: the same reason.
@pytest.mark.parametrize("row", rows(lambda row: row.trace_error is not None))
def test_trace_header_refusals_are_the_exporters(row):
    event = kvo.read(example_with(**row.change))
    with pytest.raises(row.trace_error) as refused:
        trace.trace_header(event, **row.options)
    assert str(refused.value) == row.reason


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
    ({}, {"sensor_latitude": 35.815, "sensor_longitude": -120.374,
          "event_latitude": 35.818, "event_longitude": -120.366}, None),
    ({**SENSOR_LATITUDE_32766, **EVENT_LONGITUDE_181},
     {"sensor_latitude": None, "sensor_longitude": -120.374, "event_latitude": 35.818,
      "event_longitude": None},
     "ev.kvo: the sensor latitude 32766.978 lies outside -90 to 90 degrees, the event "
     "longitude 181.0 lies outside -180 to 180 degrees: taken as not given"),
    # The bound itself is a position.
    (SENSOR_LATITUDE_90, {"sensor_latitude": 90.0, "sensor_longitude": -120.374,
                             "event_latitude": 35.818, "event_longitude": -120.366}, None),
])
def test_positions_out_of_bounds_are_not_given(changes, given, note):
    event = kvo.read(example_with(**changes))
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
    event = kvo.read(example_with(size=FULL - 2000, **SENSOR_LATITUDE_32766))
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
    event = kvo.read(example_with(**NO_STATION))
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
    ("norate.kvo", lambda p: p.write_bytes(example_with(**END_AT_START)), True),
    ("invalid.kvo", lambda p: p.write_bytes(example_with(**WRONG_MARKER)), False),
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
