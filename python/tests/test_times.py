"""Event.times in its three kinds, as ObsPy's Trace.times gives them: seconds from the start,
POSIX seconds, and datetime64[ns] in UTC exact to the nanosecond; a file without a usable rate
(none, or an end before its start) or, for the absolute kinds, without a real start has none."""

import datetime
import warnings

import numpy as np
import pytest

import kvo
from event_files import END_10_22_09, END_AT_START, END_BEFORE, START_SECOND_60, example_with

START_TENTHS = dict(start_tenths=3)  # start 10:21:30.3

START = datetime.datetime(2004, 9, 28, 10, 21, 30, tzinfo=datetime.timezone.utc)


@pytest.mark.parametrize("changes, rate, first, last_ns", [
    ({}, 100.0, START, 3999 * 10_000_000),
    # 39.7 s to the end, tenths counted: 3999 samples at 40000/397 per second take 39.690075 s,
    # exactly in nanoseconds.
    (START_TENTHS, 40000 / 397, START + datetime.timedelta(seconds=0.3), 39_690_075_000),
    (END_10_22_09, 4000 / 39, START, 38_990_250_000),
])
def test_the_three_kinds_agree(changes, rate, first, last_ns):
    event = kvo.read(example_with(**changes))
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # numpy's time-zone deprecation among them
        relative = event.times()
        timestamp = event.times("timestamp")
        stamps = event.times("datetime64")
    np.testing.assert_array_equal(relative, np.arange(4000) / rate)
    assert relative.dtype == timestamp.dtype == np.float64
    assert stamps.dtype == np.dtype("datetime64[ns]")
    naive_first = np.datetime64(first.replace(tzinfo=None), "ns")
    assert stamps[0] == naive_first
    assert stamps[-1] - naive_first == np.timedelta64(last_ns, "ns")
    np.testing.assert_allclose(timestamp, first.timestamp() + relative, rtol=0, atol=1e-6)
    # The nanoseconds of each sample agree with its seconds to the nanosecond.
    offsets = (stamps - naive_first).astype(np.int64)
    assert np.abs(offsets - relative * 1e9).max() <= 1


@pytest.mark.parametrize("changes, kinds, message", [
    (END_AT_START, ["relative", "timestamp", "datetime64"], "start and end are the same time"),
    (END_BEFORE, ["relative", "timestamp", "datetime64"], "end time lies before its start"),
    (START_SECOND_60, ["timestamp", "datetime64"], "start is no real time"),
    ({}, ["utcdatetime", "matplotlib", "", None], "takes the kind"),
])
def test_no_times_raise_valueerror(changes, kinds, message):
    event = kvo.read(example_with(**changes))
    for kind in kinds:
        with pytest.raises(ValueError, match=message):
            event.times(kind)


def test_a_start_that_is_no_real_time_still_has_relative_times():
    event = kvo.read(example_with(**START_SECOND_60))  # 10 s to the end: 400 per second
    np.testing.assert_array_equal(event.times(), np.arange(4000) / 400)


def test_headonly_gives_empty_times_of_each_kind():
    event = kvo.read(example_with(), headonly=True)
    for kind, dtype in [("relative", "float64"), ("timestamp", "float64"),
                        ("datetime64", "datetime64[ns]")]:
        times = event.times(kind)
        assert (times.size, times.dtype) == (0, np.dtype(dtype))
