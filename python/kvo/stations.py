"""The station table: what the event files lack (codes, nominal rate, elevation, sensitivity),
one row per sensor location, read by the library's own parser, the one kvo2mseed and kvo2sac
read ``--stations`` with.

A CSV file in UTF-8 (a byte order mark is skipped; lines end in LF or CR LF) whose first line
names the columns, in any order::

    sensor_location,network,station,location,channel,sampling_rate,elevation,sensitivity,unit
    MOUNT HAMILTON,BK,MHC,00,HN,100,1283,418000,M/S**2

Only ``sensor_location`` must be there; an empty field gives nothing. Fields are separated by
commas, blanks around a field are not part of it, and a field may be quoted as RFC 4180 has it
("..." with "" for a quote) within its line. ``sensor_location`` is the event files' text,
compared without the blanks around it; ``network`` (1 to 2), ``station`` (1 to 5),
``location`` (1 to 2) are of A-Z and 0-9, ``channel`` 3 of them or 2 (band and instrument)
that the orientation completes; ``sampling_rate`` a positive decimal number (up to 6
decimals, at most 1000000); ``elevation`` metres (-11000 to 9000); ``sensitivity`` counts
per ``unit`` (a positive number; it needs the unit, a SEED unit such as M/S**2).
"""

import os
from typing import Iterator, NamedTuple, Optional

from . import _kvo


class StationRow(NamedTuple):
    """One row of a station table; None for an empty field or a column the table lacks.

    ``sampling_rate`` (samples per second), ``elevation`` (metres) and ``sensitivity``
    (counts per ``unit``) are floats; the codes and the unit are str.
    """

    sensor_location: str
    network: Optional[str]
    station: Optional[str]
    location: Optional[str]
    channel: Optional[str]
    sampling_rate: Optional[float]
    elevation: Optional[float]
    sensitivity: Optional[float]
    unit: Optional[str]


class StationTableError(ValueError):
    """A station table is refused: ``filename``, ``line`` (from 1), ``field`` (the column, or
    None for a fault of the line as a whole) and ``reason``. Its text is
    "FILE:LINE: field: reason" (without "field: " where there is none), as kvo2mseed says it.
    """

    def __init__(self, filename: str, line: int, field: Optional[str], reason: str):
        place = f"{filename}:{line}: "
        super().__init__(place + (f"{field}: " if field else "") + reason)
        self.filename = filename
        self.line = line
        self.field = field
        self.reason = reason

    def __reduce__(self):
        return type(self), (self.filename, self.line, self.field, self.reason)


class StationTable:
    """A station table read by read_stations or StationTable.from_text: ``len(table)``, its
    rows in the file's order by iteration, ``lookup(sensor_location)``, and ``name`` (the
    file it was read from). Handed to Event.codes, write_sac and write_mseed as ``stations``.
    """

    __slots__ = ("name", "_table", "_rows")

    def __init__(self, _table, name: str):
        if not isinstance(_table, _kvo.StationTable):
            raise TypeError("a StationTable is made by kvo.read_stations or "
                            "StationTable.from_text")
        self._table = _table
        self.name = name
        self._rows = tuple(StationRow(*row[:-1]) for row in _table.rows())

    @classmethod
    def from_text(cls, text, name: str = "<text>") -> "StationTable":
        """The table of a CSV text (str, or bytes in UTF-8); ``name`` names it in errors.

        Raises StationTableError for the first fault, TypeError for text of another type.
        """
        if isinstance(text, str):
            # A lone surrogate goes on as bytes that are no UTF-8, which the parser names.
            data = text.encode("utf-8", "surrogatepass")
        elif isinstance(text, (bytes, bytearray, memoryview)):
            data = bytes(text)
        else:
            raise TypeError(f"a station table is a str or bytes, not {type(text).__name__}")
        table, fault = _kvo.StationTable.parse(data)
        if fault is not None:
            line, field, reason = fault
            raise StationTableError(name, line, field or None, reason)
        return cls(table, name)

    def lookup(self, sensor_location: str) -> Optional[StationRow]:
        """The row of a sensor location (an event's ``header.sensor_location``; the blanks
        around it are not compared), or None."""
        if not isinstance(sensor_location, str):
            raise TypeError(f"a sensor location is a str, not {type(sensor_location).__name__}")
        row = self._table.lookup(sensor_location.encode("utf-8", "surrogatepass"))
        return None if row is None else StationRow(*row[:-1])

    def __len__(self) -> int:
        return len(self._rows)

    def __iter__(self) -> Iterator[StationRow]:
        return iter(self._rows)

    def __repr__(self) -> str:
        return f"<kvo.StationTable {self.name!r}, {len(self)} rows>"


def read_stations(path) -> StationTable:
    """The station table in the file at ``path`` (str, bytes or os.PathLike).

    Raises StationTableError naming the file, line and field of the first fault, and
    FileNotFoundError and the like when the file cannot be read.
    """
    with open(path, "rb") as file:
        data = file.read()
    return StationTable.from_text(data, os.fsdecode(path))


def station_row(table: Optional[StationTable], header) -> Optional[StationRow]:
    """The row of ``table`` (a StationTable or None) for the sensor location of ``header`` (a
    kvo.Header), or None."""
    return None if table is None else table.lookup(header.sensor_location)


def library_table(table: Optional[StationTable]) -> Optional[_kvo.StationTable]:
    """The library's table of a StationTable, as the extension takes it, or None."""
    return None if table is None else table._table


def station_table(stations) -> Optional[StationTable]:
    """``stations`` as the writers take it: None, a StationTable, or the path of one."""
    if stations is None or isinstance(stations, StationTable):
        return stations
    if isinstance(stations, (str, bytes, os.PathLike)):
        return read_stations(stations)
    raise TypeError("stations is a kvo.StationTable or the path of a station table, not "
                    f"{type(stations).__name__}")
