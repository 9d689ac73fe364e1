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

import os
import warnings

from . import read, read_header
from .trace_stats import cut_note, samples_in_file, trace_data, trace_header

FORMAT = "KVO"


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
                channel=None, instrument="N", **kwargs):
    """Read an event file as an obspy Stream of one Trace (ObsPy calls it for format KVO):
    ``filename`` is a path (str, bytes or os.PathLike) or a binary file object.

    The Trace holds the samples (int32, those `kvo2ascii /d` lists) and the stats: the codes
    (the network, station, location and channel given, else those kvo2mseed writes with
    ``instrument``, N or H, as its -i; a default kvo2mseed cannot make, where it would ask for
    -t or -c, is left empty), ``starttime`` (the start, UTC), ``sampling_rate`` (exact),
    ``npts`` and ``stats.kvo`` (every kvo.Header field, times as UTCDateTime, and
    ``truncated``). ``headonly``: no samples, ``npts`` the samples the file holds and
    ``stats.kvo.truncated`` whether it holds fewer than its header's count (both from its
    size, as kvo.read_headers gives them). A data block shorter than the header's count gives
    the samples there are and a UserWarning naming the file. Other keyword arguments (ObsPy's
    own: starttime, endtime, nearest_sample, check_compression) are ignored: obspy.read trims
    the Stream itself.

    Raises kvo.InvalidEventFile for a file that is no valid event file, kvo.ExportRefused (a
    ValueError) with the exporters' reason for one without a rate or with a start that is no
    real time (and for a code given that kvo2mseed refuses), OSError when the file cannot be
    read, ImportError without ObsPy.
    """
    from obspy import Stream

    filename = _path_or_file(filename)
    event = read(filename, headonly=bool(headonly))
    is_path = isinstance(filename, (str, os.PathLike))
    name = os.fspath(filename) if is_path else repr(filename)
    count = event.header.sample_count
    held, in_file = event.data.size, None
    if headonly:
        in_file = samples_in_file(filename, count) if is_path else None
        held = count if in_file is None else in_file
    trace = event_trace(event, network, station, location, channel, instrument, npts=held)
    if headonly and in_file is not None:
        # As kvo.read_headers gives it: from the file's size, the samples unread.
        trace.stats.kvo.truncated = in_file < count
    note = cut_note(name, held, count)
    if note is not None:
        warnings.warn(note, UserWarning, stacklevel=2)
    return Stream([trace])


def event_trace(event, network=None, station=None, location=None, channel=None,
                instrument="N", npts=None):
    """The obspy Trace of an event (see read_format; Event.to_obspy calls it)."""
    try:
        from obspy import Trace, UTCDateTime
        from obspy.core.util import AttribDict
    except ImportError as error:
        raise ImportError("an ObsPy Trace needs ObsPy (pip install obspy; Debian does not "
                          "package it)") from error
    header = trace_header(event, network, station, location, channel, instrument, npts)
    header["starttime"] = _utc(UTCDateTime, header["starttime"])
    header["kvo"] = AttribDict({key: _utc(UTCDateTime, value) if hasattr(value, "tzinfo")
                                else value for key, value in header["kvo"].items()})
    header["_format"] = FORMAT
    if event.data.size == 0:
        return Trace(header=header)
    return Trace(data=trace_data(event), header=header)


def _utc(UTCDateTime, value):
    """A UTC datetime as ObsPy's UTCDateTime, exactly (None stays None)."""
    return None if value is None else UTCDateTime(value.replace(tzinfo=None))
