"""An event as a seismic trace, in plain Python: the codes, the samples and the header (the
"stats") that ObsPy's Trace is made of (kvo.obspy_plugin builds the Trace from them). Nothing here
needs ObsPy."""

import os
import stat

import numpy as np

from . import CodesRefused, ExportRefused, _kvo
from .scan import HEADER_FIELDS

# Codes that kvo2mseed takes, put in for the defaults when only the codes given are checked,
# and for asking the exporters whether the rate and the start allow a trace.
_ANY_STATION = "X"
_ANY_CHANNEL = "XXX"


def trace_codes(event, network=None, station=None, location=None, channel=None,
                instrument="N"):
    """The codes of the event's trace (a kvo.Codes): those given, and the defaults kvo2mseed
    writes (Event.codes). A default the exporters cannot make (they would ask for -t or -c: a
    sensor location without a letter or digit, an orientation other than Z, N and E, no rate)
    is left "". A code given that kvo2mseed refuses raises kvo.CodesRefused (a ValueError)."""
    try:
        return event.codes(network, station, location, channel, instrument)
    except CodesRefused as refusal:
        # The codes given alone, with acceptable codes for the defaults: a refusal now is the
        # caller's, and it stands.
        event.codes(network, _ANY_STATION if station is None else station, location,
                    _ANY_CHANNEL if channel is None else channel, instrument)
        return refusal.codes


def export_refusal(event):
    """Why the exporters refuse the event's rate or start (a kvo.ExportRefused: "the file
    gives no sampling rate ...", "the start ... is no real time"), or None when both allow a
    trace: the library's plan of an export, with codes it takes for the defaults."""
    try:
        event._held().check_export(None, _ANY_STATION, None, _ANY_CHANNEL, "N")
    except ExportRefused as refusal:
        return refusal
    return None


def samples_in_file(path, sample_count):
    """How many of its ``sample_count`` samples the file at ``path`` holds, from its size
    (without reading them), or None where the size says nothing (not a regular file)."""
    status = os.stat(path)
    if not stat.S_ISREG(status.st_mode):
        return None
    held = max(status.st_size - _kvo.first_sample_offset, 0) // 2
    return min(held, sample_count)


def cut_note(name, held, sample_count):
    """The note on a cut data block, naming the file as the exporters do, or None."""
    if held >= sample_count:
        return None
    return f"{name}: the file holds {held} of its {sample_count} samples"


def trace_header(event, network=None, station=None, location=None, channel=None,
                 instrument="N", npts=None):
    """The header of the event's trace, as a dict of ObsPy's Stats: ``network``, ``station``,
    ``location``, ``channel`` (trace_codes), ``starttime`` (the start, a UTC datetime),
    ``sampling_rate`` (the exact rate: the count over the whole seconds), ``npts`` (``npts``
    when given, else the samples of ``data``, or the header's count for an event read with
    headonly) and
    ``kvo`` (every kvo.Header field by name, and ``truncated``).

    Raises kvo.ExportRefused (a ValueError) with the exporters' reason when the event has no
    rate or its start is no real time, and kvo.CodesRefused for a code given that kvo2mseed refuses.
    """
    refusal = export_refusal(event)
    if refusal is not None:
        raise refusal
    codes = trace_codes(event, network, station, location, channel, instrument)
    header = event.header
    fields = {name: getattr(header, name) for name in HEADER_FIELDS}
    fields["truncated"] = event.truncated
    return {
        "network": codes.network,
        "station": codes.station,
        "location": codes.location,
        "channel": codes.channel,
        "starttime": header.start_time,
        "sampling_rate": header.sampling_rate,
        "npts": _npts(event) if npts is None else npts,
        "kvo": fields,
    }


def _npts(event):
    # An event read with headonly has no samples and no truncated flag: its header's count.
    return event.header.sample_count if event.truncated is None else event.data.size


def trace_data(event):
    """The samples of the trace: int32, the type ObsPy's own readers give and its writers
    (miniSEED's Steim encodings among them) take."""
    return event.data.astype(np.int32)
