"""An event as a seismic trace, in plain Python: whether the exporters allow it (its rate and
start), its codes, its samples, the header (the "stats") that ObsPy's Trace is made of and the
notes on it (kvo.obspy_plugin builds the Trace from them). Nothing here needs ObsPy."""

import os
import stat

import numpy as np

from . import ExportRefused, _checked_codes, _kvo, _nominal_rate
from .header import FIELD_NAMES, Header
from .positions import position_note, positions
from .stations import library_table, station_row, station_table


def trace_codes(event, network=None, station=None, location=None, channel=None,
                instrument="N", stations=None, sampling_rate=None):
    """The codes of the event's trace (a kvo.Codes): those given, those of the event's row in
    ``stations`` (a kvo.StationTable or None), and the defaults kvo2mseed writes with the
    nominal ``sampling_rate`` (Event.codes).
    A default the exporters cannot make (they would ask for -t or -c: a sensor location
    without a letter or digit, an orientation other than Z, N and E, no rate) is left "". A
    code given that kvo2mseed refuses raises kvo.CodesRefused (a ValueError)."""
    return event._codes(network, station, location, channel, instrument, stations,
                        sampling_rate, partial=True)


def export_refusal(event, stations=None, rate=None):
    """Why the exporters refuse the event's rate or start (a kvo.ExportRefused: "the file
    gives no sampling rate ...", "the start ... is no real time"), or None when both allow a
    trace: the library's plan of an export but its codes. ``stations`` (a kvo.StationTable or
    None) and ``rate`` (a nominal rate as the library takes it, or None) may give the rate the
    span does not."""
    try:
        event._stored().check_rate_and_start(library_table(stations), rate)
    except ExportRefused as refusal:
        return refusal
    return None


def samples_in_source(source, sample_count):
    """How many of its ``sample_count`` samples the source holds, from its size, without
    reading them, as the reader counts them: a path by the size of its file, a seekable file
    object by its bytes from where it stands (just after the header, where kvo.read with
    headonly leaves it) to its end, and left where it stood. None where the size says nothing
    (a pipe, a device, a file object that cannot seek)."""
    if isinstance(source, (str, os.PathLike)):
        status = os.stat(source)
        if not stat.S_ISREG(status.st_mode):
            return None
        size = status.st_size
    else:
        try:
            if not source.seekable():
                return None
            here = source.tell()
            size = _kvo.first_sample_offset + max(source.seek(0, os.SEEK_END) - here, 0)
            source.seek(here)
        except (AttributeError, OSError, ValueError):
            return None
    return _kvo.stored_sample_count(size, sample_count)


def cut_note(name, held, sample_count):
    """The note on a cut data block, naming the file as the exporters do, or None."""
    if held >= sample_count:
        return None
    return f"{name}: the file holds {held} of its {sample_count} samples"


def trace_header(event, network=None, station=None, location=None, channel=None,
                 instrument="N", npts=None, stations=None, sampling_rate=None):
    """The header of the event's trace, as a dict of ObsPy's Stats: ``network``, ``station``,
    ``location``, ``channel`` (trace_codes), ``starttime`` (the start, a UTC datetime),
    ``sampling_rate`` (Event.trace_rate: ``sampling_rate`` where given, else the nominal rate
    of the event's row in ``stations``, else the count over the exact span), ``npts``
    (``npts`` when given, else the samples of ``data``, or the header's count for an event
    read with headonly), ``coordinates`` (the sensor's ``latitude`` and ``longitude``, each
    None where the header gives one outside its bounds, see kvo.positions, and the row's
    ``elevation`` or None), ``sac`` (the SAC header fields kvo2sac writes for the trace with
    the same table and rate, by SAC's name, those of a coordinate out of bounds left out;
    without samples no DEPMIN, DEPMAX and DEPMEN) and ``kvo`` (every kvo.Header field by
    name, as stored, and ``truncated``). ``stations`` is a kvo.StationTable, the path of one,
    or None.

    Raises kvo.ExportRefused (a ValueError) with the exporters' reason when the event has no
    rate or its start is no real time, kvo.CodesRefused for a code given that kvo2mseed
    refuses, kvo.StationTableError for a table refused, ValueError for a ``sampling_rate``
    that is no positive decimal number.
    """
    table = station_table(stations)
    rate = _nominal_rate(sampling_rate)
    given = _checked_codes(network, station, location, channel, instrument)
    npts = _npts(event) if npts is None else npts
    samples = event.data if event.data.size == npts and event.data.dtype == np.int16 else \
        _NO_SAMPLES
    # The steps of an export, once: the rate and start, the codes, the rate, the SAC fields.
    codes, trace_rate, sac = event._stored().trace_parts(
        given["network"], given["station"], given["location"], given["channel"],
        given["instrument"], samples, npts, library_table(table), rate)
    header = event.header
    if type(header) is Header:
        fields = vars(header).copy()  # its fields in their order, as the dataclass sets them
    else:
        fields = {name: getattr(header, name) for name in FIELD_NAMES}
    fields["truncated"] = event.truncated
    coordinates, _ = positions(header)
    row = station_row(table, header)
    return {
        "network": codes.network,
        "station": codes.station,
        "location": codes.location,
        "channel": codes.channel,
        "starttime": header.start_time,
        "sampling_rate": trace_rate,
        "npts": npts,
        "coordinates": {"latitude": coordinates["sensor_latitude"],
                        "longitude": coordinates["sensor_longitude"],
                        "elevation": None if row is None else row.elevation},
        "sac": _written_sac_fields(sac, codes, coordinates),
        "kvo": fields,
    }


# The SAC fields of the coordinates, left out where the coordinate is.
_SAC_POSITIONS = {"sensor_latitude": "stla", "sensor_longitude": "stlo",
                  "event_latitude": "evla", "event_longitude": "evlo"}
_NO_SAMPLES = np.empty(0, dtype=np.int16)


def _written_sac_fields(fields, codes, coordinates):
    """The SAC fields of the trace, as kvo2sac writes them: those of a code left "" (a default
    that cannot be made) and of a coordinate that ``coordinates`` (of positions()) holds as None
    taken out of ``fields``."""
    for code, name in (("station", "kstnm"), ("channel", "kcmpnm")):
        if not getattr(codes, code):
            del fields[name]
    for field, name in _SAC_POSITIONS.items():
        if coordinates[field] is None:
            fields.pop(name, None)
    return fields


def trace_notes(event, name, held):
    """The notes on the event's trace, each naming the file (``name``): a data block that holds
    ``held`` of its header's count of samples, coordinates out of bounds."""
    notes = (cut_note(name, held, event.header.sample_count),
             position_note(name, positions(event.header)[1]))
    return [note for note in notes if note is not None]


def _npts(event):
    # An event read with headonly has no samples and no truncated flag: its header's count.
    return event.header.sample_count if event.truncated is None else event.data.size


def trace_data(event):
    """The samples of the trace: int32, the type ObsPy's own readers give and its writers
    (miniSEED's Steim encodings among them) take."""
    return event.data.astype(np.int32)
