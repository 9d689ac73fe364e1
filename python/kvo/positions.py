"""The sensor's and the event's coordinates as the objects made for ObsPy take them: a latitude
from -90 to 90 and a longitude from -180 to 180 degrees (the bounds of ObsPy's Latitude and
Longitude, QuakeML's and StationXML's). A header may store anything there (32766.978 is a
common mark of "none"); outside the bounds a coordinate is not given, and a note says so.
Nothing here needs ObsPy."""

import math

# The coordinate fields of kvo.Header and the bound of each (its value lies from -bound to bound).
BOUNDS = {"sensor_latitude": 90.0, "sensor_longitude": 180.0, "event_latitude": 90.0,
          "event_longitude": 180.0}


def positions(header):
    """The coordinates of ``header`` (a kvo.Header) by field name, each its value or None
    where the header gives none or one outside its bounds, and the fields refused for being
    outside them, as (name, stored value) pairs."""
    given, refused = {}, []
    for field, bound in BOUNDS.items():
        value = getattr(header, field)
        if value is not None and not (math.isfinite(value) and -bound <= value <= bound):
            refused.append((field, value))
            value = None
        given[field] = value
    return given, refused


def position_faults(refused):
    """What is wrong with the coordinates refused by positions(), in one phrase: "the sensor
    latitude 32766.978 lies outside -90 to 90 degrees"."""
    return ", ".join(f"the {field.replace('_', ' ')} {value!r} lies outside "
                     f"-{BOUNDS[field]:g} to {BOUNDS[field]:g} degrees"
                     for field, value in refused)


def position_note(name, refused):
    """The note on coordinates refused by positions(), naming the file, or None for none."""
    if not refused:
        return None
    return f"{name}: {position_faults(refused)}: taken as not given"
