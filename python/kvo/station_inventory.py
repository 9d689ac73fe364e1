"""The stations that recorded event files, as an obspy Inventory (kvo.inventory): networks,
stations and channels with their positions, orientations, rates and the spans of the
recordings, from the headers and a station table, which ObsPy writes as StationXML."""

import warnings

from . import ExportRefused, InvalidEventFile, read
from .many_files import id_clash, warn_left_out
from .positions import position_faults, positions
from .scan import event_files, read_start
from .stations import station_row, station_table
from .trace import export_refusal
from .xml_text import xml_text

# A channel's azimuth (degrees east of north) and dip (degrees down from the horizontal) by the
# sensor orientation the header stores, the letters the codes read (and SAC's CMPAZ and CMPINC
# are made of); another orientation gives neither.
ORIENTATIONS = {"Z": (0.0, -90.0), "N": (0.0, 0.0), "E": (90.0, 0.0)}
# Where an InstrumentSensitivity is given: the table gives one gain over the band, stated here
# at 1 Hz (StationXML asks for a frequency).
SENSITIVITY_FREQUENCY = 1.0


def inventory(sources, stations=None):
    """An obspy Inventory of the stations that recorded the event files of ``sources`` (a
    path, a folder, a glob pattern or a list of them, as kvo.read_headers takes), read from
    their headers and the station table ``stations`` (a path or a kvo.StationTable).

    Networks, stations and channels carry the codes the ObsPy plugin gives the files' traces
    (the table's, else kvo2mseed's defaults). A Station has the sensor's latitude and
    longitude, the elevation the table gives (0 m where it gives none: StationXML asks for
    one) and the sensor location as its site's name. A Channel has the same position at depth
    0, its azimuth and dip from the sensor orientation (Z up: 0 and -90; N: 0 and 0; E: 90
    and 0, as the codes and SAC's CMPAZ and CMPINC read them; none for another), the traces'
    sampling rate, and the span from the first file's start to the last one's end. Files
    that differ in one of these make channels (or stations) of their own, each with its own
    span, as StationXML's epochs.
    Where the table gives a sensitivity, the Channel's Response holds it as an
    InstrumentSensitivity (counts per the table's unit, at 1 Hz) and as one gain stage, so that
    Trace.remove_sensitivity(inventory) works on the plugin's traces.

    A file that cannot be a trace (no valid event file, no rate, a start that is no real time,
    a code that cannot be made), is missing or unreadable, or whose sensor latitude or
    longitude lies outside -90 to 90 or -180 to 180 degrees (ObsPy's Station takes no position
    of None), and a FIFO or a device that a folder or pattern found or a name holding a NUL
    byte (never opened), is left out with a kvo.FileLeftOut warning naming it and why. A
    trace id given to two sensor locations is noted with a UserWarning naming both files
    (their stations are then two epochs of one code). Raises ImportError without ObsPy,
    kvo.StationTableError for a bad station table.
    """
    from obspy.core.inventory import Inventory, Network

    table = station_table(stations)
    ids_given = {}
    epochs = {}  # station -> channel -> [first start, last end]
    for path, status, unopened in event_files(sources):
        if unopened is not None:
            warn_left_out(path, unopened)
            continue
        try:
            # Its header alone, read as the table's rows are: a Station needs no sample.
            event = read(read_start(path, status)[0], headonly=True)
            refusal = export_refusal(event, table)
            if refusal is not None:
                raise refusal
            codes = event.codes(stations=table)
        except (InvalidEventFile, ExportRefused) as refused:
            warn_left_out(path, refused.reason)
            continue
        except OSError as error:
            warn_left_out(path, error.strerror or str(error))
            continue
        header = event.header
        given, refused = positions(header)
        refused = [(field, value) for field, value in refused if field.startswith("sensor_")]
        if refused:
            warn_left_out(path, f"{position_faults(refused)}, and a station needs a position")
            continue
        clash = id_clash(ids_given, ".".join(codes), header.sensor_location, path)
        if clash is not None:
            warnings.warn(clash, UserWarning, stacklevel=2)
        row = station_row(table, header)
        elevation = 0.0 if row is None or row.elevation is None else row.elevation
        sensitivity = None if row is None else (row.sensitivity, row.unit)
        station = (codes.network, codes.station, given["sensor_latitude"],
                   given["sensor_longitude"], elevation, header.sensor_location)
        channel = (codes.location, codes.channel, header.sensor_orientation,
                   event.trace_rate(table), sensitivity)
        # A nominal rate gives a trace to an end before the start too: its span is its start.
        end = max(header.start_time, header.end_time)
        span = epochs.setdefault(station, {}).setdefault(channel, [header.start_time, end])
        span[0] = min(span[0], header.start_time)
        span[1] = max(span[1], end)

    networks = {}
    for station, channels in sorted(epochs.items(), key=lambda item: _station_order(*item)):
        networks.setdefault(station[0], []).append(_station(station, channels))
    return Inventory(networks=[Network(code, stations=members)
                               for code, members in sorted(networks.items())],
                     source="kvo")


def _station_order(station, channels):
    """Stations by network, code and first start; files in their order where these agree."""
    return station[0], station[1], min(start for start, _ in channels.values())


def _station(station, channels):
    """The obspy Station of one station's key and its channels' spans."""
    from obspy.core.inventory import Channel, Site, Station

    _, code, latitude, longitude, elevation, sensor_location = station
    made = []
    for (location, channel, orientation, rate, sensitivity), (start, end) in sorted(
            channels.items(), key=lambda item: (item[0][0], item[0][1], item[1][0])):
        azimuth, dip = ORIENTATIONS.get(orientation, (None, None))
        made.append(Channel(
            channel, location, latitude, longitude, elevation, 0.0, azimuth=azimuth, dip=dip,
            sample_rate=rate, start_date=_utc(start), end_date=_utc(end),
            response=_response(sensitivity)))
    return Station(code, latitude, longitude, elevation, site=Site(name=xml_text(
        sensor_location)), channels=made, start_date=min(c.start_date for c in made),
        end_date=max(c.end_date for c in made))


def _response(sensitivity):
    """The Response of a sensitivity the table gives (value, unit), or None for none: the
    InstrumentSensitivity and the one gain stage that ObsPy's remove_sensitivity reads. A
    StationXML stage of a gain alone names no units; the stage is made as ObsPy reads it back,
    its input the response's, its output not given."""
    if sensitivity is None or sensitivity[0] is None:
        return None
    from obspy.core.inventory import InstrumentSensitivity, Response, ResponseStage

    value, unit = sensitivity
    return Response(
        instrument_sensitivity=InstrumentSensitivity(value, SENSITIVITY_FREQUENCY, unit,
                                                     "COUNTS"),
        response_stages=[ResponseStage(1, value, SENSITIVITY_FREQUENCY, unit, None)])


def _utc(value):
    from obspy import UTCDateTime

    return UTCDateTime(value.replace(tzinfo=None))
