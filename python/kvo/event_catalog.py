"""The events that event files record, as an obspy Catalog (kvo.catalog): one Event per distinct
origin, from the headers alone, which ObsPy writes as QuakeML."""

import hashlib
import warnings

from .many_files import warn_left_out
from .positions import position_note, positions
from .scan import read_headers
from .xml_text import xml_text

# The header fields of an origin: a file that gives none of them records none.
ORIGIN_FIELDS = ("event_time", "event_latitude", "event_longitude", "depth", "magnitude")
# The resource ids' common part: ObsPy's own local authority, then this module's.
ID_PREFIX = "smi:local/kvo/"


def catalog(sources):
    """An obspy Catalog of the origins that the event files of ``sources`` record (a path, a
    folder, a glob pattern or a list of them, as kvo.read_headers takes), read from their
    headers alone.

    Files that give the same origin (time, latitude, longitude, depth, magnitude and its type)
    share one Event, so a Catalog holds each earthquake once however many stations recorded
    it. Each Event has one Origin: ``time`` (UTC), ``latitude``, ``longitude`` (degrees) and
    ``depth`` (in metres, as QuakeML gives it: the header's kilometres times 1000); one
    Magnitude where the header gives one (``mag`` and ``magnitude_type`` as stored, None for
    a type left empty); and a Comment for each distinct comment text of its files. An origin
    field the header does not give is None, and so is a coordinate outside -90 to 90
    (latitude) or -180 to 180 (longitude) degrees, with a UserWarning naming the file. The
    resource ids are made of the origin's values (``smi:local/kvo/event/...``), so the same
    files give the same ids in every run; Events are in the order of their origin times.

    A file that gives no origin field is not in the Catalog; one that is missing, unreadable
    or no valid event file, and a FIFO or a device that a folder or pattern found or a name
    holding a NUL byte (never opened), is left out with a kvo.FileLeftOut warning naming it
    and its reason. Raises ImportError without ObsPy.
    """
    from obspy.core.event import Catalog

    origins = {}  # the origin's values -> the comments of its files
    for row in read_headers(sources):
        if row.reason is not None:
            warn_left_out(row.path, row.reason)
            continue
        given, refused = positions(row)
        refused = [(field, value) for field, value in refused if field.startswith("event_")]
        if refused:
            warnings.warn(position_note(row.path, refused), UserWarning, stacklevel=2)
        if all(getattr(row, field) is None for field in ORIGIN_FIELDS):
            continue
        key = (row.event_time, given["event_latitude"], given["event_longitude"], row.depth,
               row.magnitude, row.magnitude_type)
        comments = origins.setdefault(key, [])
        if row.comment and row.comment not in comments:
            comments.append(row.comment)
    events = [_event(key, comments) for key, comments in
              sorted(origins.items(), key=lambda item: _time_order(item[0][0]))]
    catalog_id = _digest(" ".join(str(event.resource_id) for event in events))
    return Catalog(events, resource_id=_resource(f"catalog/{catalog_id}"))


def _time_order(time):
    """Origin times in order, those not given last (sorted is stable: in file order)."""
    return (time is None, 0.0 if time is None else time.timestamp())


def _event(key, comments):
    """The obspy Event of one origin, its ids made of the origin's values."""
    from obspy import UTCDateTime
    from obspy.core.event import Comment, Event, Magnitude, Origin

    time, latitude, longitude, depth, magnitude, magnitude_type = key
    digest = _digest(repr((time and time.isoformat(), latitude, longitude, depth, magnitude,
                           magnitude_type)))
    origin = Origin(
        resource_id=_resource(f"origin/{digest}"),
        time=None if time is None else UTCDateTime(time.replace(tzinfo=None)),
        latitude=latitude, longitude=longitude,
        # Tenths of a kilometre, exactly, in metres.
        depth=None if depth is None else float(round(depth * 10) * 100))
    event = Event(resource_id=_resource(f"event/{digest}"), origins=[origin],
                  preferred_origin_id=origin.resource_id)
    if magnitude is not None:
        event.magnitudes.append(Magnitude(
            resource_id=_resource(f"magnitude/{digest}"), mag=magnitude,
            magnitude_type=xml_text(magnitude_type) or None, origin_id=origin.resource_id))
        event.preferred_magnitude_id = event.magnitudes[0].resource_id
    for number, text in enumerate(comments, 1):
        event.comments.append(Comment(text=xml_text(text),
                                      resource_id=_resource(f"comment/{digest}/{number}")))
    return event


def _digest(text):
    """A short stable name for a text: the first 20 hex digits of its SHA-256."""
    return hashlib.sha256(text.encode("utf-8", "surrogatepass")).hexdigest()[:20]


def _resource(path):
    from obspy.core.event import ResourceIdentifier

    return ResourceIdentifier(ID_PREFIX + path)
