"""kvo.Header, the typed fields of an event file's header: a frozen dataclass made when the
package is imported, of the extension's one list of the fields (_kvo.StoredHeader.field_list).
header.pyi spells the fields out for editors and type checkers."""

import dataclasses
import datetime
from typing import Optional

from . import _kvo

_DOC = """The typed fields of an event file's header, as the header report of kvo2ascii
shows them.

A field is None where the report prints "?". Texts are the stored bytes, one character
each (Latin-1), trailing blanks removed; an empty comment or sensor location is "" (the
report prints "null").

Times are timezone-aware datetimes in UTC (the file names no zone). A time whose stored
values are no real date or time (hour 24, minute or second 60, a negative value, tenths
outside 0 to 9, 31 February: the file's own checks let these pass) is None.

The end time and the event time are stored as times of day without a date; the library
dates them once, for this module and for the writers alike. The end lies on the start date,
or on the next day when its hour is before the start's hour: the rule by which the program
reckons the recording's length for its rate. So an end earlier in the start's own hour
lies before the start (a negative duration, and the report a negative rate). The event
time lies on the day that puts it nearest the start, within 12 hours: an event at 09:59:58
before a start at 10:00:05 is 7 seconds before the start, as the SAC file's O says. Both
are None when the start time is.

Fields: ``start_time``, ``end_time``; ``sample_count`` (the count the header announces:
Event.data may hold fewer); ``sampling_rate`` (samples per second: the count over the exact
span from start to end, tenths of a second included, as kvo2mseed and kvo2sac write it; None
when start and end are the same time, negative when the end lies before the start);
``sps`` (the header report's SPS: the count over the whole seconds of that span, None where
the report prints "?"); ``comment``; ``ad_base``, ``ad_bits`` (the A/D converter's base and
resolution in bits); ``data_minimum``, ``data_maximum``; ``sensor_location``; ``sensor_latitude``,
``sensor_longitude`` (degrees); ``sensor_orientation`` (one character, the stored byte,
"\\x00" included); ``event_latitude``, ``event_longitude`` (degrees); ``event_time``;
``magnitude_type`` (as stored, "" when empty; None when no magnitude is given),
``magnitude``; ``depth``; ``version`` (the header's layout, 2 or 3: a version 2 header
has no A/D bits and no event fields).

A frozen dataclass (dataclasses.fields, asdict and replace work on it): compared, hashed,
copied and pickled by its fields.
"""

_TYPES = {"datetime": datetime.datetime, "int": int, "float": float, "str": str}

# The fields of Header in order: (name, type, may be None).
FIELDS = tuple((name, _TYPES[kind], optional) for name, kind, optional in
               _kvo.StoredHeader.field_list)
FIELD_NAMES = tuple(name for name, _, _ in FIELDS)

# Equality, repr, hash, dataclasses.asdict and pickling as a dataclass has them; a read fills it
# from the stored header's one decode. It is kvo.Header by name, which its pickles give.
Header = dataclasses.make_dataclass(
    "Header", [(name, Optional[kind] if optional else kind) for name, kind, optional in FIELDS],
    frozen=True, namespace={"__doc__": _DOC, "__module__": "kvo"})
