"""What the readers of many files note (ObsPy's format KVO over a pattern, kvo.read_stream,
kvo.catalog, kvo.inventory), each note naming its files: one trace id given to two sensor
locations, a file left out."""

import warnings

from . import FileLeftOut


def id_clash(given, trace_id, sensor_location, name):
    """The note when ``trace_id`` was given before to another sensor location, or None.
    ``given`` maps each trace id given so far to the sensor location and the file it was
    given to first; the id is recorded there."""
    first_location, first_name = given.setdefault(trace_id, (sensor_location, name))
    if first_location == sensor_location:
        return None
    return (f"{name}: the trace id {trace_id} of the sensor location {sensor_location!r} is "
            f"also that of {first_name} (sensor location {first_location!r}): merged, the two "
            f"would be one trace; a station table (stations=) gives each its own codes")


def warn_left_out(name, reason, stacklevel=3):
    """Warns (kvo.FileLeftOut) of a file that a reader of many leaves out, naming it and
    why; ``stacklevel`` as warnings.warn takes it, from the caller."""
    warnings.warn(f"{name}: left out: {reason}", FileLeftOut, stacklevel=stacklevel)
