"""kvo.read agrees with the program: Event.data is the `kvo2ascii /d` listing and every header
field is its line of `kvo2ascii /h`, on the comparison set, the fuzz seed corpus and regression
files, and on headers changed to times that are no real date or time; the module's docstring
example shows what it prints."""

import datetime
import decimal
import re
import subprocess
import sys

import numpy as np
import pytest

import kvo
from conftest import EXAMPLE, FUZZ_REGRESSIONS, report_values, run_program
from event_files import field_value, with_fields

ONE_DAY = datetime.timedelta(days=1)


def fixed6(value):
    """A double as the report prints it: 16 significant digits, then six decimals rounded half
    away from zero."""
    digits = decimal.Decimal(f"{value:.15e}")
    return f"{digits.quantize(decimal.Decimal('0.000001'), rounding=decimal.ROUND_HALF_UP):f}"


def clock_text(time):
    return f"{time:%H:%M:%S}.{time.microsecond // 100000}"


_CLOCK = re.compile(r"(-?\d+):(-?\d+):(-?\d+)\.(-?\d+)\Z")


def is_real_clock(text):
    hour, minute, second, tenths = map(int, _CLOCK.match(text).groups())
    return 0 <= hour <= 23 and 0 <= minute <= 59 and 0 <= second <= 59 and 0 <= tenths <= 9


def is_real_date(text):
    """The report's month/day/two-digit year; the file's years lie in 1960 to 2010."""
    month, day, year = map(int, text.split("/"))
    try:
        datetime.date(year + (1900 if year >= 60 else 2000), month, day)
    except ValueError:
        return False
    return True


def check_dated_clock(time, line, start, what):
    """A time stored without a date: its clock is the report's; the end on the start date or
    the next day, the next day exactly when its hour is before the start's hour; the event on
    the day that puts it within 12 hours of the start (12 hours before counts as after)."""
    if time is None:
        assert start is None or not is_real_clock(line), f"{what}: None for {line}"
        return
    assert clock_text(time) == line, what
    assert time.tzinfo is datetime.timezone.utc
    if what == "event time":
        assert -12 * 3600 < (time - start).total_seconds() <= 12 * 3600, what
        return
    next_day = time.hour < start.hour
    assert time.date() == start.date() + (ONE_DAY if next_day else datetime.timedelta()), what


def check_header(header, report, file_bytes):
    """Each field of the header against its line of the report."""
    line = report_values(report)
    assert header.version == field_value(file_bytes, "header_version")

    start = header.start_time
    if start is None:
        assert not (is_real_date(line["Start Date"]) and is_real_clock(line["Start Time"]))
    else:
        assert start.strftime("%m/%d/%y") == line["Start Date"]
        assert clock_text(start) == line["Start Time"]
        assert start.tzinfo is datetime.timezone.utc
    check_dated_clock(header.end_time, line["End Time"], start, "end time")
    assert str(header.sample_count) == line["Number of Samples"]

    if header.sps is None:
        assert line["SPS"] == "?"
    else:
        assert fixed6(header.sps) == line["SPS"]
    # SPS's duration is the one between the dated start and end in whole seconds; the exports'
    # rate, sampling_rate, takes the tenths too.
    if header.end_time is not None:
        tenths = round((header.end_time - start).total_seconds() * 10)
        seconds = int(tenths / 10)
        assert header.sps == (header.sample_count / seconds if seconds else None)
        assert header.sampling_rate == (header.sample_count * 10 / tenths if tenths else None)

    assert (header.comment or "null") == line["Comment"]
    assert str(header.ad_base) == line["A/D Converter Base"]
    assert ("?" if header.ad_bits is None else str(header.ad_bits)) == line["A/D Converter Bits"]
    assert str(header.data_minimum) == line["Data Minimum"]
    assert str(header.data_maximum) == line["Data Maximum"]

    assert (header.sensor_location or "null") == line["Sensor Location"]
    assert fixed6(header.sensor_latitude) == line["Sensor Latitude"]
    assert fixed6(header.sensor_longitude) == line["Sensor Longitude"]
    assert header.sensor_orientation == line["Sensor Orientation"]

    for value, label in ((header.event_latitude, "Event Latitude"),
                         (header.event_longitude, "Event Longitude")):
        assert ("?" if value is None else fixed6(value)) == line[label]
    if line["Event Time"] == "?":
        assert header.event_time is None
    else:
        check_dated_clock(header.event_time, line["Event Time"], start, "event time")
    if header.magnitude is None:
        assert header.magnitude_type is None and line["Event Magnitude"] == "?"
    else:
        assert f"{header.magnitude_type} {header.magnitude:.1f}" == line["Event Magnitude"]
    assert ("?" if header.depth is None else f"{header.depth:.1f}") == line["Event Depth"]


def check_agrees_with_program(path):
    """kvo.read(path) against kvo2ascii /h and /d on the same file; returns the event, or None
    for a file both refuse."""
    header_run = run_program("/h", path)
    data_run = run_program("/d", path)
    try:
        event = kvo.read(path)
    except kvo.InvalidEventFile as error:
        assert isinstance(error.reason, str) and error.reason
        for run in (header_run, data_run):
            assert (run.returncode, run.stdout) == (1, b"Invalid KVO event file.\n")
        return None
    assert (header_run.returncode, data_run.returncode) == (0, 0)
    assert event.data.dtype == np.int16 and event.data.ndim == 1
    listed = np.array(data_run.stdout.split(), dtype=np.int64)
    assert np.array_equal(event.data, listed)
    assert event.truncated == (event.data.size < event.header.sample_count)
    file_bytes = path.read_bytes()
    check_header(event.header, header_run.stdout, file_bytes)
    # The held header, which the codes and the writers read, shows the same fields.
    held = event._stored_header
    check_header(held, header_run.stdout, file_bytes)
    assert held.stored == file_bytes[:kvo._kvo.first_sample_offset]
    return event


def test_the_comparison_set_reads_as_the_program_dumps_it(comparison_set):
    events = {path.name: check_agrees_with_program(path) for path in comparison_set}
    # The set holds a refused file, a truncated one and complete ones of both versions.
    assert events["v3_invalid_year.kvo"] is None
    assert events["v3_zero_duration_short_data.kvo"].truncated
    assert {event.header.version for event in events.values() if event} == {2, 3}


def test_every_fuzz_seed_and_regression_reads_as_the_program_dumps_it(fuzz_seeds):
    inputs = list(fuzz_seeds.values()) + sorted(FUZZ_REGRESSIONS.iterdir())
    results = [check_agrees_with_program(path) for path in inputs]
    assert any(result is None for result in results) and any(results)


def test_the_example_file():
    event = check_agrees_with_program(EXAMPLE)
    assert event.header.start_time == datetime.datetime(2004, 9, 28, 10, 21, 30,
                                                        tzinfo=datetime.timezone.utc)
    assert event.data.size == 4000 and not event.truncated
    assert event.times()[-1] == pytest.approx(39.99)


def utc(*fields):
    return datetime.datetime(*fields, tzinfo=datetime.timezone.utc)


# Changes to the full version 3 file, which starts 1999-12-31 23:59:50.5, ends at 00:00:10.7
# and gives the event time 23:59:55.2: the fields by name.
TIME_CASES = [
    ("as made", {}, "end_time", utc(2000, 1, 1, 0, 0, 10, 700000)),
    ("start hour 24", {"start_hour": 24}, "start_time", None),
    ("start minute 60", {"start_minute": 60}, "start_time", None),
    ("start second 60", {"start_second": 60}, "start_time", None),
    ("start tenths 10", {"start_tenths": 10}, "start_time", None),
    ("negative start hour", {"start_hour": -1}, "start_time", None),
    ("31 February", {"start_month": 2}, "start_time", None),
    ("29 February 1999", {"start_month": 2, "start_day": 29}, "start_time", None),
    ("29 February 2000", {"start_year": 2000, "start_month": 2, "start_day": 29}, "start_time",
     utc(2000, 2, 29, 23, 59, 50, 500000)),
    ("no start, no end", {"start_hour": 24}, "end_time", None),
    ("end hour 24", {"end_hour": 24}, "end_time", None),
    ("end earlier in the start's hour", {"end_hour": 23, "end_minute": 10}, "end_time",
     utc(1999, 12, 31, 23, 10, 10, 700000)),
    ("event before the start, same hour", {"event_minute": 58}, "event_time",
     utc(1999, 12, 31, 23, 58, 55, 200000)),
    ("event in an earlier hour", {"event_hour": 22}, "event_time",
     utc(1999, 12, 31, 22, 59, 55, 200000)),
    ("event past midnight", {"event_hour": 0, "event_minute": 0}, "event_time",
     utc(2000, 1, 1, 0, 0, 55, 200000)),
    ("event just under 12 hours before", {"event_hour": 11}, "event_time",
     utc(1999, 12, 31, 11, 59, 55, 200000)),
    ("negative event hour", {"event_hour": -1}, "event_time", None),
]


@pytest.mark.parametrize("case, changes, field, expected", TIME_CASES,
                         ids=[case[0] for case in TIME_CASES])
def test_times_that_are_no_real_time_are_none_and_times_are_dated_by_the_start(
        fuzz_seeds, tmp_path, case, changes, field, expected):
    path = tmp_path / "changed.kvo"
    path.write_bytes(with_fields(fuzz_seeds["v3_full.kvo"].read_bytes(), **changes))
    event = check_agrees_with_program(path)
    assert getattr(event.header, field) == expected


def test_the_module_docstring_example_runs_as_shown():
    code = "import doctest, kvo; print(tuple(doctest.testmod(kvo)))"
    run = subprocess.run([sys.executable, "-c", code], cwd=EXAMPLE.parent,
                         capture_output=True, text=True)
    assert (run.returncode, run.stdout) == (0, "(0, 4)\n"), run.stdout + run.stderr
