"""The exporters' refusals, one table for every way the module meets them: Event.write_sac and
Event.write_mseed (test_export.py), Event.codes (test_export.py) and the trace's stats
(test_trace.py). A row: the example's fields changed (event_files.py), the options, the reason
said, the library's refusal code, the
codes CodesRefused carries when Event.codes meets the refusal too (None when it makes them), and
the error trace.trace_header raises (None when it leaves the code empty instead)."""

import collections

import pytest

import kvo
from event_files import END_AT_START, END_BEFORE, NO_STATION, ORIENTATION_X, START_SECOND_60

Refusal = kvo.ExportRefusal
Row = collections.namedtuple("Row", "name change options reason status codes trace_error")
NO_CODES = ("", "", "", "")

REFUSALS = [
    Row("station too long", {}, {"station": "PARKFIELD"},
        'station code "PARKFIELD" is longer than 5 characters', Refusal.station_too_long,
        NO_CODES, kvo.CodesRefused),
    Row("station character", {}, {"station": "abc"},
        'station code "abc" holds a character other than A-Z and 0-9', Refusal.station_character,
        NO_CODES, kvo.CodesRefused),
    Row("network character", {}, {"network": "x1"},
        'network code "x1" holds a character other than A-Z and 0-9', Refusal.network_character,
        NO_CODES, kvo.CodesRefused),
    Row("network too long", {}, {"network": "KVO"},
        'network code "KVO" is longer than 2 characters', Refusal.network_too_long, NO_CODES, kvo.CodesRefused),
    Row("location character", {}, {"location": "a"},
        'location code "a" holds a character other than A-Z and 0-9', Refusal.location_character,
        NO_CODES, kvo.CodesRefused),
    Row("channel too short", {}, {"channel": "HN"}, 'channel code "HN" is not 3 characters',
        Refusal.channel_too_short, NO_CODES, kvo.CodesRefused),
    Row("channel too short, no station to make", NO_STATION, {"channel": "HN"},
        'channel code "HN" is not 3 characters', Refusal.channel_too_short, NO_CODES,
        kvo.CodesRefused),
    Row("channel too long", {}, {"channel": "HNZZ"},
        'channel code "HNZZ" is longer than 3 characters', Refusal.channel_too_long, NO_CODES, kvo.CodesRefused),
    Row("instrument unknown", {}, {"instrument": "L"}, 'instrument code "L" is neither N nor H',
        Refusal.instrument_unknown, NO_CODES, kvo.CodesRefused),
    # The start never touches the codes.
    Row("start second 60", START_SECOND_60, {}, "the start 2004-09-28 10:21:60.0 is no real time",
        Refusal.start_no_real_time, None, ValueError),
    # No rate leaves no band letter to make, whichever way it is missing; a channel given needs
    # none.
    Row("no rate, a span of zero", END_AT_START, {},
        "the file gives no sampling rate: its end time is its start time (a span of 0 s); give "
        "the rate with --rate", Refusal.no_rate_zero_span, ("XX", "PARKF", "", ""), ValueError),
    Row("no rate, the end before the start", END_BEFORE, {},
        "the file gives no sampling rate: its end time lies before its start time; give the "
        "rate with --rate", Refusal.no_rate_end_before_start, ("XX", "PARKF", "", ""),
        ValueError),
    Row("no rate, the end before the start, a channel given", END_BEFORE, {"channel": "HNZ"},
        "the file gives no sampling rate: its end time lies before its start time; give the "
        "rate with --rate", Refusal.no_rate_end_before_start, None, ValueError),
    # Where kvo2mseed would ask for -t or -c, the trace leaves that code empty.
    Row("no station to make", NO_STATION, {},
        'the sensor location "--" holds no letter or digit to make a station code of; '
        "give one with -t", Refusal.no_station_to_make, ("XX", "", "", "HNZ"), None),
    # A byte that no UTF-8 holds and a line break, quoted by their escapes.
    Row("no station to make, bytes quoted by their escapes", {"sensor_location": "\xe9\n"}, {},
        'the sensor location "\\xe9\\n" holds no letter or digit to make a station code of; '
        "give one with -t", Refusal.no_station_to_make, ("XX", "", "", "HNZ"), None),
    Row("no channel to make", ORIENTATION_X, {},
        'the sensor orientation "X" is none of Z, N and E, so no channel code can be made of it; '
        "give one with -c", Refusal.no_channel_to_make, ("XX", "PARKF", "", ""), None),
    Row("no channel to make, a station given", ORIENTATION_X, {"station": "ABC"},
        'the sensor orientation "X" is none of Z, N and E, so no channel code can be made of it; '
        "give one with -c", Refusal.no_channel_to_make, ("XX", "ABC", "", ""), None),
    # The record format: miniSEED only.
    Row("record length", {}, {"record_length": 1000},
        "record length 1000 is not a power of 2 from 256 to 8192", Refusal.record_length_invalid,
        None, None),
    Row("encoding", {}, {"encoding": 3},
        "encoding 3 is none of 1 (16-bit integers), 10 (Steim-1) and 11 (Steim-2)",
        Refusal.encoding_unknown, None, None),
]


def format_only(row):
    """A refusal of the record format, which only Event.write_mseed has."""
    return "record_length" in row.options or "encoding" in row.options


def rows(which, format_marks=()):
    """The rows `which` keeps, as pytest parameters named by the row; those of the record format
    with `format_marks`."""
    return [pytest.param(row, id=row.name, marks=format_marks if format_only(row) else ())
            for row in REFUSALS if which(row)]
