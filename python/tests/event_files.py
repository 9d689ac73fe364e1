"""Event files built from named fields, as the C++ tests' builder (tools/eventgen) builds them:
a file's bytes with fields set by their names in the library's layout, whose encodings and
offsets the extension gives (kvo._kvo.layout), so that no offset is written down here."""

import kvo
from conftest import EXAMPLE

LAYOUT = kvo._kvo.layout
FIRST_SAMPLE = kvo._kvo.first_sample_offset  # 207: the prefix and the header


def _encoded(name, value):
    """The bytes of field ``name`` holding ``value``: an int for a number (a byte field also takes
    a one-letter text), a (whole, thousandths) pair for coordinates, a text for a text field
    (cut or padded with zeros to the field)."""
    kind, _, size = LAYOUT[name]
    if kind in ("byte", "int8") and isinstance(value, str):
        value = value.encode("latin-1")[0]
    if kind in ("byte", "uint16"):
        return value.to_bytes(size, "little")
    if kind in ("int8", "int16", "int32"):
        # A field's stored bit pattern may also be given unsigned (0xFFFF for int16).
        return value.to_bytes(size, "little", signed=value < 0)
    if kind == "coordinates":
        whole, thousandths = value
        return (whole.to_bytes(2, "little", signed=True)
                + thousandths.to_bytes(2, "little", signed=True))
    text = value.encode("latin-1")
    if kind == "word_text":  # one character a 16-bit word
        return b"".join(bytes([c, 0]) for c in text[:size // 2]).ljust(size, b"\0")
    assert kind == "swapped_text", kind  # the bytes of each pair stored swapped
    padded = text[:size].ljust(size, b"\0")
    return b"".join(padded[i + 1:i + 2] + padded[i:i + 1] for i in range(0, size, 2))


def with_fields(data, size=None, **fields):
    """``data`` (an event file's bytes) with the named fields set, cut to ``size`` bytes."""
    image = bytearray(data)
    for name, value in fields.items():
        _, offset, _ = LAYOUT[name]
        stored = _encoded(name, value)
        image[offset:offset + len(stored)] = stored
    return bytes(image[:size])


def example_with(size=None, **fields):
    """The example file's bytes with the named fields set, cut to ``size`` bytes."""
    return with_fields(EXAMPLE.read_bytes(), size, **fields)


def field_value(data, name):
    """The number stored in field ``name`` of an event file's bytes."""
    kind, offset, size = LAYOUT[name]
    assert kind in ("byte", "int8", "int16", "uint16", "int32"), kind
    return int.from_bytes(data[offset:offset + size], "little",
                          signed=kind in ("int8", "int16", "int32"))


# Changes of the example (10:21:30.0 to 10:22:10.0, 4000 samples, sensor "PARKFIELD VINE",
# orientation Z) that several tests make.
END_AT_START = dict(end_minute=21, end_second=30)  # under a second: no rate
END_BEFORE = dict(end_minute=21, end_second=20)    # ends 10 s before its start: a negative rate
END_10_22_09 = dict(end_minute=22, end_second=9)   # 39 whole seconds: 4000 / 39 per second
START_SECOND_60 = dict(start_second=60)            # passes the file's checks, no real time
NO_STATION = dict(sensor_location="--")            # no station code can be made of it
ORIENTATION_X = dict(sensor_orientation="X")       # no channel code can be made of it
WRONG_MARKER = dict(marker=0xFC)                   # no event file
