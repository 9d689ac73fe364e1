"""Many event files as one obspy Stream (kvo.read_stream): a list, a folder or a pattern read in
one call, what cannot be a trace skipped with a note naming the file and why."""

import errno
import os
import warnings

from . import ExportRefused, InvalidEventFile, read
from .obspy_plugin import event_trace
from .scan import event_files
from .stations import station_table
from .many_files import id_clash, warn_left_out


def read_stream(sources, stations=None, errors="warn"):
    """The event files that ``sources`` names as one obspy Stream, a Trace a file (the Trace
    obspy.read gives for it, format KVO), sorted as Stream.sort sorts: by network, station,
    location, channel, start and end.

    ``sources`` is what kvo.read_headers takes: a path, a folder (its .kvo files, any case), a
    glob pattern, or a list of them. ``stations`` (a kvo.StationTable, the path of one, or
    None) gives each file's trace the codes, nominal rate and elevation of its sensor
    location's row, as for obspy.read's format KVO. With ``errors="warn"`` a file that cannot
    be a trace (no valid event file, no rate, a start that is no real time, missing or
    unreadable; a FIFO or a device that a folder or pattern found and a name holding a NUL
    byte, never opened) is left out
    with a kvo.FileLeftOut warning naming it and its reason, as is a folder or a pattern that
    stands for no file; with ``errors="raise"`` the first of them raises: kvo.InvalidEventFile
    or kvo.ExportRefused with the file as ``filename``, OSError, or FileNotFoundError for a
    source that stands for no file. The notes of obspy.read's format KVO are warned too,
    each naming its file: a cut data block, a coordinate out of bounds, and two sensor
    locations given one trace id in this read (both files named).

    Raises ImportError without ObsPy, kvo.StationTableError for a table refused, ValueError for
    another ``errors``.
    """
    if errors not in ("warn", "raise"):
        raise ValueError(f'errors is "warn" or "raise", not {errors!r}')
    from obspy import Stream

    table = station_table(stations)
    if isinstance(sources, (str, bytes, os.PathLike)):
        sources = [sources]
    traces, given = [], {}
    for source in sources:
        found_files = event_files(source)
        if not found_files:
            _refused(errors, FileNotFoundError(errno.ENOENT, _stands_for_nothing(source),
                                              os.fsdecode(os.fspath(source))))
        for path, _, unopened in found_files:
            if unopened is not None:
                # A FIFO or a device that a folder or pattern found: never opened.
                _refused(errors, InvalidEventFile(unopened, filename=path))
                continue
            try:
                event = read(path)
                trace = event_trace(event, name=path, stations=table)
            except (InvalidEventFile, ExportRefused) as refusal:
                refusal.filename = path
                _refused(errors, refusal)
                continue
            except OSError as error:
                _refused(errors, error)
                continue
            clash = id_clash(given, trace.id, event.header.sensor_location, path)
            if clash is not None:
                warnings.warn(clash, UserWarning, stacklevel=2)
            traces.append(trace)
    return Stream(traces).sort()


def _refused(errors, error):
    """Raises the refusal, or warns it: its file and its reason, and that it is left out."""
    if errors == "raise":
        raise error
    if isinstance(error, OSError):
        reason = error.strerror or str(error)
        name = os.fsdecode(error.filename) if error.filename is not None else "?"
    else:
        reason, name = error.reason, error.filename
    warn_left_out(name, reason, stacklevel=4)


def _stands_for_nothing(source):
    """Why a source names no file: a folder without an event file, or a pattern without a
    match (any other path stands for itself)."""
    if os.path.isdir(source):
        return "the folder holds no .kvo file"
    return "no file matches the pattern"
