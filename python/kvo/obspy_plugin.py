"""ObsPy's waveform format KVO: obspy.read("ev.kvo") and obspy.read("data/*.kvo") read event
files as Streams of one Trace each.

The package registers this module under ObsPy's entry points: ``obspy.plugin.waveform`` names
the format KVO, and ``obspy.plugin.waveform.KVO`` gives ``isFormat`` (is_format) and
``readFormat`` (read_format). ObsPy itself is optional: this module imports it only when a
Trace is made.

A path is a str, bytes or an os.PathLike here, as for ObsPy's own readers, which open what they
are given: a bytes object is a file's name (os.fsdecode), never its contents (unlike kvo.read,
which takes a bytes-like object for the file's bytes).
"""

import datetime
import os
import warnings

from . import ExportRefused, InvalidEventFile, read, read_header, source_name
from .header import FIELDS
from .many_files import id_clash
from .trace import samples_in_source, trace_data, trace_header, trace_notes

FORMAT = "KVO"

# The trace ids read_format has given in this process, each with the sensor location and the
# file it was given to first. ObsPy hands the plugin one file at a time (obspy.read of a
# pattern calls read_format once a file), so the files of one read are known to it only as
# those read before; a later file that gets an id already given to another sensor location is
# noted, whichever read it comes in.
_IDS_GIVEN = {}


def _path_or_file(filename):
    """``filename`` with a path of bytes as a str (kvo.read takes bytes for the file's bytes)."""
    return os.fsdecode(filename) if isinstance(filename, bytes) else filename


def is_format(filename):
    """True when ``filename`` (a path: str, bytes or os.PathLike; or a binary file object, left
    where it stood) is a valid event file; False for anything else. Never raises."""
    try:
        filename = _path_or_file(filename)
        position = filename.tell() if hasattr(filename, "tell") else None
        try:
            read_header(filename)
        finally:
            if position is not None:
                filename.seek(position)
    except Exception:  # noqa: BLE001 - ObsPy asks every format; none may raise
        return False
    return True


def read_format(filename, headonly=False, network=None, station=None, location=None,
                channel=None, instrument="N", stations=None, sampling_rate=None, **kwargs):
    """Read an event file as an obspy Stream of one Trace (ObsPy calls it for format KVO):
    ``filename`` is a path (str, bytes or os.PathLike) or a binary file object.

    The Trace holds the samples (int32, those `kvo2ascii /d` lists) and the stats: the codes
    (the network, station, location and channel given, else those of the sensor location's
    row of the station table ``stations``, a kvo.StationTable or the path of one, else those
    kvo2mseed writes with ``instrument``, N or H, as its -i; a default kvo2mseed cannot make,
    where it would ask for -t or -c, is left empty), ``starttime`` (the start, UTC),
    ``sampling_rate`` (the nominal ``sampling_rate`` given, else the row's, else the count over
    the exact span from start to end: Event.trace_rate), ``npts``, ``coordinates`` (the
    sensor's latitude and longitude and the row's elevation, for ObsPy's section plots),
    ``sac`` (the SAC header kvo2sac writes with the same table and rate, so that
    Trace.write(format="SAC") keeps the station's and the event's fields) and ``stats.kvo``
    (every kvo.Header field as stored, times as UTCDateTime, and ``truncated``).
    ``headonly``: no samples, ``npts`` the samples the file holds and ``stats.kvo.truncated``
    whether it holds fewer than its header's count (both from its size, as kvo.read_headers
    gives them, for a path and a seekable file object alike; the header's count and None for
    one that cannot seek). Other keyword arguments (ObsPy's own: starttime, endtime,
    nearest_sample, check_compression) are ignored: obspy.read trims the Stream itself.

    A UserWarning naming the file notes a data block shorter than the header's count (the
    samples there are are read), a coordinate outside -90 to 90 (latitude) or -180 to 180
    (longitude) degrees, which is then None in ``coordinates`` and left out of ``sac``
    (``stats.kvo`` keeps it), and a trace id already given in this process to another sensor
    location (``MOUNT HAMILTON`` and ``MOUNT DIABLO`` both XX.MOUNT..HNZ), naming both files.

    Raises kvo.InvalidEventFile for a file that is no valid event file, kvo.ExportRefused (a
    ValueError) with the exporters' reason for one without a rate or with a start that is no
    real time (and for a code given that kvo2mseed refuses), each with the file as its
    ``filename`` and at the start of its text; OSError when the file cannot be read,
    kvo.StationTableError for a table refused, ValueError for a ``sampling_rate`` that is no
    positive decimal number, ImportError without ObsPy.
    """
    from obspy import Stream

    filename = _path_or_file(filename)
    name = source_name(filename)
    try:
        event = read(filename, headonly=bool(headonly))
        count = event.header.sample_count
        held, in_file = event.data.size, None
        if headonly:
            in_file = samples_in_source(filename, count)
            held = count if in_file is None else in_file
        trace = event_trace(event, network, station, location, channel, instrument,
                            npts=held, name=name, stations=stations,
                            sampling_rate=sampling_rate)
    except (InvalidEventFile, ExportRefused) as refusal:
        refusal.filename = name
        raise
    except OSError as error:
        if error.filename is None:
            error.filename = name
        raise
    if in_file is not None:
        # As kvo.read_headers gives it: from the file's size, the samples unread.
        trace.stats.kvo.truncated = in_file < count
    clash = id_clash(_IDS_GIVEN, trace.id, event.header.sensor_location, name)
    if clash is not None:
        warnings.warn(clash, UserWarning, stacklevel=2)
    return Stream([trace])


def event_trace(event, network=None, station=None, location=None, channel=None,
                instrument="N", npts=None, name=None, stations=None, sampling_rate=None):
    """The obspy Trace of an event (see read_format; Event.to_obspy and kvo.read_stream call
    it), the notes on it warned, naming the file as ``name`` (default: what the event was read
    from)."""
    try:
        from obspy import Trace, UTCDateTime
        from obspy.core.util import AttribDict
    except ImportError as error:
        raise ImportError("an ObsPy Trace needs ObsPy (pip install obspy; Debian does not "
                          "package it)") from error
    header = trace_header(event, network, station, location, channel, instrument, npts,
                          stations, sampling_rate)
    header["starttime"] = _utc(UTCDateTime, header["starttime"])
    fields = header["kvo"]
    for field in _TIME_FIELDS:
        fields[field] = _utc(UTCDateTime, fields[field])
    header["kvo"] = _attrib_dict(AttribDict, fields)
    header["coordinates"] = _attrib_dict(AttribDict, header["coordinates"])
    header["sac"] = _attrib_dict(AttribDict, header["sac"])
    header["_format"] = FORMAT
    if name is None:
        name = event._source_name or "<kvo.Event>"
    for note in trace_notes(event, name, header["npts"]):
        warnings.warn(note, UserWarning, stacklevel=3)
    if event.data.size == 0:
        return Trace(header=header)
    return Trace(data=trace_data(event), header=header)


# The fields of kvo.Header that are times, given to ObsPy as UTCDateTime.
_TIME_FIELDS = tuple(name for name, kind, _ in FIELDS if kind is datetime.datetime)
_EPOCH = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)
_MICROSECOND = datetime.timedelta(microseconds=1)


def _utc(UTCDateTime, value):
    """A UTC datetime as ObsPy's UTCDateTime, exactly: made of its nanoseconds since the epoch,
    which UTCDateTime takes in a sixth of the time a datetime takes (None stays None)."""
    return None if value is None else UTCDateTime(ns=(value - _EPOCH) // _MICROSECOND * 1000)


def _attrib_dict(AttribDict, values):
    """An AttribDict of plain values, none of them a mapping: what AttribDict(values) makes, an
    object whose attributes are the items, filled at once. AttribDict(values) sets each item
    through the checks of its subclasses (read-only keys, defaults, types, mappings to wrap),
    none of which AttribDict itself has: a third of a trace's time went there."""
    made = AttribDict()
    made.__dict__.update(values)
    return made
