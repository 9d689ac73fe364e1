"""An event as a seismic trace: the codes, samples and stats of kvo.trace_stats (plain Python),
the ObsPy format KVO of kvo.obspy_plugin (is_format, read_format) and Event.to_obspy. The tests
that need ObsPy run where it imports and are skipped elsewhere."""

import datetime
import importlib.metadata
import io
import os
import warnings

import numpy as np
import pytest

import kvo
from conftest import EXAMPLE, run_program
from event_files import (END_10_22_09, END_AT_START, NO_STATION, ORIENTATION_X, START_SECOND_60,
                         WRONG_MARKER, example_with)
from refusals import rows
from kvo import obspy_plugin, trace_stats

GOOD = EXAMPLE.read_bytes()
FULL = 207 + 2 * 4000


def utc(*fields):
    return datetime.datetime(*fields, tzinfo=datetime.timezone.utc)


# The example's header fields (tests/golden/synthetic_event_header.txt), as stats.kvo holds them.
EXAMPLE_FIELDS = {
    "start_time": utc(2004, 9, 28, 10, 21, 30), "end_time": utc(2004, 9, 28, 10, 22, 10),
    "sample_count": 4000, "sampling_rate": 100.0,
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
    (ORIENTATION_X, {"location": "10"}, ("XX", "PARKF", "10", ""), {"sensor_orientation": "X"}),
    ({**NO_STATION, **ORIENTATION_X}, {}, ("XX", "", "", ""),
     {"sensor_location": "--", "sensor_orientation": "X"}),
    (NO_STATION, {"station": "ST1"}, ("XX", "ST1", "", "HNZ"), {"sensor_location": "--"}),
    # The rate exactly: 4000 samples over 39 whole seconds.
    (END_10_22_09, {}, ("XX", "PARKF", "", "HNZ"),
     {"end_time": utc(2004, 9, 28, 10, 22, 9), "sampling_rate": 4000 / 39}),
])
def test_trace_header(changes, codes, expected_codes, fields):
    event = kvo.read(example_with(**changes))
    header = trace_stats.trace_header(event, **codes)
    assert (header["network"], header["station"], header["location"],
            header["channel"]) == expected_codes
    assert header["starttime"] == utc(2004, 9, 28, 10, 21, 30)
    assert header["sampling_rate"] == fields.get("sampling_rate", 100.0)
    assert header["npts"] == 4000
    assert header["kvo"] == {**EXAMPLE_FIELDS, **fields, "truncated": False}
    headonly = kvo.read(example_with(**changes), headonly=True)
    assert trace_stats.trace_header(headonly, **codes) == {
        **header, "npts": 4000, "kvo": {**header["kvo"], "truncated": None}}


# Every refusal of the exporters' table (refusals.py) that the trace meets: the same reason.
@pytest.mark.parametrize("row", rows(lambda row: row.trace_error is not None))
def test_trace_header_refusals_are_the_exporters(row):
    event = kvo.read(example_with(**row.change))
    with pytest.raises(row.trace_error) as refused:
        trace_stats.trace_header(event, **row.options)
    assert str(refused.value) == row.reason


def test_samples_and_the_cut_note(tmp_path):
    cut = tmp_path / "cut.kvo"
    cut.write_bytes(GOOD[:FULL - 3001])  # 2499 whole samples and an odd byte
    event = kvo.read(cut)
    data = trace_stats.trace_data(event)
    assert data.dtype == np.int32
    listing = run_program("/d", cut).stdout.split()
    np.testing.assert_array_equal(data, np.array(listing, dtype=np.int64))
    assert trace_stats.samples_in_file(cut, 4000) == 2499 == data.size
    assert trace_stats.samples_in_file(EXAMPLE, 4000) == 4000
    assert trace_stats.samples_in_file(os.devnull, 4000) is None  # a size that says nothing
    assert trace_stats.cut_note(str(cut), 2499, 4000) == (
        f"{cut}: the file holds 2499 of its 4000 samples")
    assert trace_stats.cut_note(str(cut), 4000, 4000) is None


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


def test_is_format_of_other_things_and_file_objects():
    assert obspy_plugin.is_format(None) is False
    assert obspy_plugin.is_format(42) is False
    stream = io.BytesIO(b"junk" + GOOD)
    stream.seek(4)
    assert obspy_plugin.is_format(stream) is True
    assert stream.tell() == 4  # left where it stood
    stream.seek(0)
    assert obspy_plugin.is_format(stream) is False
    assert stream.tell() == 0


def obspy_installed():
    try:
        import obspy  # noqa: F401
    except ImportError:
        return False
    return True


@pytest.mark.skipif(obspy_installed(), reason="ObsPy is installed")
def test_to_obspy_without_obspy_says_what_to_install():
    with pytest.raises(ImportError, match="pip install obspy"):
        kvo.read(EXAMPLE).to_obspy()


# Where ObsPy imports.

def test_read_format_gives_one_trace_as_to_obspy(tmp_path):
    obspy = pytest.importorskip("obspy")
    stream = obspy_plugin.read_format(str(EXAMPLE))
    assert isinstance(stream, obspy.Stream) and len(stream) == 1
    trace = stream[0]
    event = kvo.read(EXAMPLE)
    np.testing.assert_array_equal(trace.data, event.data)
    stats = trace.stats
    assert (stats.network, stats.station, stats.location, stats.channel) == (
        "XX", "PARKF", "", "HNZ")
    assert stats.starttime == obspy.UTCDateTime(2004, 9, 28, 10, 21, 30)
    assert (stats.sampling_rate, stats.npts) == (100.0, 4000)
    assert stats.kvo.event_time == obspy.UTCDateTime(2004, 9, 28, 10, 21, 40, 300000)
    assert (stats.kvo.sensor_location, stats.kvo.truncated) == ("PARKFIELD VINE", False)
    assert event.to_obspy() == trace
    given = obspy_plugin.read_format(EXAMPLE, network="KV", station="PY", instrument="H")[0]
    assert (given.stats.network, given.stats.station, given.stats.channel) == ("KV", "PY", "HHZ")
    assert given == event.to_obspy(network="KV", station="PY", instrument="H")
    # The trace goes out as miniSEED and comes back the same.
    stream.write(str(tmp_path / "ev.mseed"), format="MSEED")
    back = obspy.read(str(tmp_path / "ev.mseed"))[0]
    np.testing.assert_array_equal(back.data, trace.data)
    assert (back.id, back.stats.starttime, back.stats.sampling_rate) == (
        trace.id, trace.stats.starttime, trace.stats.sampling_rate)


@pytest.mark.parametrize("size, headonly, npts, data, truncated", [
    (FULL, True, 4000, 0, False), (FULL - 3001, False, 2499, 2499, True),
    (FULL - 3001, True, 2499, 0, True),
])
def test_read_format_headonly_and_cut_files(tmp_path, size, headonly, npts, data, truncated):
    pytest.importorskip("obspy")
    path = tmp_path / "ev.kvo"
    path.write_bytes(GOOD[:size])
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        (trace,) = obspy_plugin.read_format(str(path), headonly=headonly)
    assert (trace.stats.npts, trace.data.size) == (npts, data)
    # headonly too: from the size, as kvo.read_headers gives it.
    assert trace.stats.kvo.truncated is truncated
    notes = [str(w.message) for w in caught if issubclass(w.category, UserWarning)]
    assert notes == ([] if npts == 4000 else
                     [f"{path}: the file holds 2499 of its 4000 samples"])


@pytest.mark.parametrize("data, error", [
    (example_with(**WRONG_MARKER), kvo.InvalidEventFile),
    (example_with(**END_AT_START), ValueError),
    (example_with(**START_SECOND_60), ValueError),
])
def test_read_format_refusals(tmp_path, data, error):
    pytest.importorskip("obspy")
    path = tmp_path / "ev.kvo"
    path.write_bytes(data)
    with pytest.raises(error):
        obspy_plugin.read_format(str(path))


def test_obspy_read_finds_the_format(tmp_path):
    obspy = pytest.importorskip("obspy")
    formats = importlib.metadata.entry_points(group="obspy.plugin.waveform")
    if "KVO" not in [entry.name for entry in formats]:
        pytest.skip("the package is not installed with its entry points")
    for name in ("a.kvo", "b.kvo"):
        (tmp_path / name).write_bytes(GOOD)
    stream = obspy.read(str(tmp_path / "*.kvo"))
    assert [trace.stats._format for trace in stream] == ["KVO", "KVO"]
