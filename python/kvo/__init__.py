"""Read KVO seismic event files: typed header fields and the samples as a numpy array.

    >>> import kvo
    >>> event = kvo.read("synthetic_event.kvo")
    >>> event.header.sampling_rate, event.data.size, event.data.dtype
    (100.0, 4000, dtype('int16'))
    >>> event.header.start_time
    datetime.datetime(2004, 9, 28, 10, 21, 30, tzinfo=datetime.timezone.utc)

The file is checked as the program kvo2ascii checks it; the header fields are the values its
header report prints (None where the report prints "?"; the rate as the exporters write it,
over the exact span, and the report's SPS as ``sps``), and Event.data holds exactly the
samples that `kvo2ascii /d` lists. Event files name no time zone: their times are taken as UTC.
"""

import decimal
import errno
import math
import numbers
import os
import stat
from typing import NamedTuple, Optional

import numpy as np

from . import _kvo
from .header import Header

__version__ = _kvo.__version__

__all__ = ["read", "read_header", "read_headers", "header_table", "read_stream", "catalog",
           "inventory", "read_stations", "Event", "Header", "Codes", "CodesRefused",
           "ExportRefused", "ExportRefusal", "FileLeftOut", "InvalidEventFile", "StationRow",
           "StationTable",
           "StationTableError", "Status", "__version__"]


# The library's statuses, bound from C++: why an event file was refused (InvalidEventFile.status)
# and why an export was (ExportRefused.status).
Status = _kvo.Status
ExportRefusal = _kvo.ExportRefusal


class _NamedRefusal(ValueError):
    """A refusal whose text is its ``reason``, after the ``filename`` it concerns where one is
    named ("ev/a.kvo: the file gives no sampling rate ..."), as OSError names its file."""

    def __init__(self, reason: str, status=None, filename: Optional[str] = None):
        super().__init__(reason)
        self.reason = reason
        self.status = status
        self.filename = filename

    def __str__(self):
        return self.reason if self.filename is None else f"{self.filename}: {self.reason}"

    def __reduce__(self):
        return type(self), (self.reason, self.status, self.filename)


class InvalidEventFile(_NamedRefusal):
    """The source is not a valid KVO event file.

    ``reason`` names the check that failed, in the library's words (for example "The start
    year is outside 1960 to 2010."); it is also the text of the exception, after the
    ``filename`` where one is named (the ObsPy plugin and kvo.read_stream name it; None
    otherwise). ``status`` is the library's kvo.Status of that check
    (kvo.Status.start_year_out_of_range), or None for one made without it.
    """

    def __init__(self, reason: str, status: Optional[Status] = None,
                 filename: Optional[str] = None):
        super().__init__(reason, status, filename)


class Codes(NamedTuple):
    """The SEED codes that name an event's trace, as kvo2mseed and kvo2sac write them."""

    network: str
    station: str
    location: str
    channel: str


class ExportRefused(_NamedRefusal):
    """The event cannot be written as asked (write_sac, write_mseed, Event.to_obspy, the
    format KVO): ``reason`` is the exporters' own text (also the text of the exception, after
    the ``filename`` where one is named, as the ObsPy plugin and kvo.read_stream name it), and
    ``status`` the library's kvo.ExportRefusal (a code, a miniSEED record length or encoding,
    no rate, a start that is no real time, a default code that cannot be made), or None for a
    refusal the library gives no code (an event read with headonly).
    """

    def __init__(self, reason: str, status: Optional[ExportRefusal] = None,
                 filename: Optional[str] = None):
        super().__init__(reason, status, filename)


class CodesRefused(ExportRefused):
    """Event.codes cannot give every code: a code given is refused, or a default cannot be made.

    ``reason`` is the library's reason, as kvo2mseed prints it (also the text of the
    exception), ``status`` its kvo.ExportRefusal. ``codes`` holds the codes that could still be
    made and "" for each one that could not: where no station can be made of the sensor
    location, the network, location and channel are still there; where a given code is
    refused, every code is "".
    """

    def __init__(self, reason: str, codes: "Codes", status: Optional[ExportRefusal] = None,
                 filename: Optional[str] = None):
        super().__init__(reason, status, filename)
        self.codes = codes

    def __reduce__(self):
        return type(self), (self.reason, self.codes, self.status, self.filename)


class FileLeftOut(UserWarning):
    """The warning of kvo.read_stream, kvo.catalog and kvo.inventory for a file they leave out
    (no valid event file, no rate, missing, unreadable, ...): its text names the file and
    why, "ev/b.kvo: left out: the file gives no sampling rate ..."."""


# The extension raises these and makes Codes from here on.
_kvo.use_package_types(InvalidEventFile, ExportRefused, CodesRefused, Codes)


class Event:
    """One event file read by kvo.read: ``header``, ``data`` and ``truncated``.

    ``data`` is a numpy int16 array of the samples, exactly those kvo2ascii lists: all
    ``header.sample_count`` of them, or those the data block holds when it is shorter, in which
    case ``truncated`` is True. After ``read(..., headonly=True)`` ``data`` is empty and
    ``truncated`` is None (the samples were not read).

    An Event pickles and copies (copy.copy, copy.deepcopy) whole: its header, its samples and
    the stored header the writers write, so a copy writes the same bytes.
    """

    # _stored_header: the file's prefix and header as stored and the library's one decode of
    # them (a _kvo.StoredHeader), which the codes and the writers read.
    # _header: Event.header; None until it is first asked for, when a read made the event: it
    # is made of the stored header then, so that a read that wants only the samples pays
    # nothing for it.
    # _header_read: the header as read, which the writers compare with Event.header, since they
    # write the stored one.
    # _source_name: what the event was read from, for the notes of Event.to_obspy (the path, a
    # file object's name), or None.
    __slots__ = ("_header", "data", "truncated", "_stored_header", "_header_read",
                 "_source_name")

    def __init__(self, header: Optional[Header], data: np.ndarray, truncated: Optional[bool],
                 _stored_header: Optional[_kvo.StoredHeader] = None,
                 _source_name: Optional[str] = None):
        self._header = header
        self.data = data
        self.truncated = truncated
        self._stored_header = _stored_header
        self._header_read = header
        self._source_name = _source_name

    @property
    def header(self) -> Header:
        """The typed header fields (a kvo.Header); it may be replaced (the writers then
        refuse, since they write the header that was read)."""
        if self._header is None and isinstance(self._stored_header, _kvo.StoredHeader):
            self._header = self._header_read = self._stored_header.header(Header)
        return self._header

    @header.setter
    def header(self, header: Header):
        self._header = header

    def __setstate__(self, state):
        """The slots of a pickle or a copy. An Event pickled by kvo 1.0.0 named its header
        ``header``, had no source name, and its Header lacks the fields added since: that header
        is made again of the stored one, unless it had been replaced."""
        _, slots = state
        if "header" in slots:
            slots = dict(slots)
            header = slots.pop("header")
            if header is slots.get("_header_read"):
                header = slots["_header_read"] = None
            slots["_header"] = header
            slots.setdefault("_source_name", None)
        for name, value in slots.items():
            object.__setattr__(self, name, value)

    def times(self, kind: str = "relative") -> np.ndarray:
        """The time of each sample in ``data``, as ObsPy's Trace.times gives it.

        ``kind`` is "relative" (seconds from the start time, float64: index / rate),
        "timestamp" (POSIX seconds, float64) or "datetime64" (numpy datetime64[ns], UTC,
        exact to the nanosecond).

        The rate is ``header.sampling_rate``, the count over the exact span from start to
        end, as the exporters write it.

        Raises ValueError for another kind, when the header gives no sampling rate (start and
        end the same time, or an end time before the start time) and, for the absolute kinds,
        when the start is no real time.
        """
        if kind not in ("relative", "timestamp", "datetime64"):
            raise ValueError(f'times() takes the kind "relative", "timestamp" or '
                             f'"datetime64", not {kind!r}')
        rate = self.header.sampling_rate
        if rate is None:
            raise ValueError("the event gives no sampling rate (its start and end are the same "
                             "time), so its samples have no times")
        if rate < 0:
            raise ValueError("the event gives no sampling rate (its end time lies before its "
                             "start time), so its samples have no times")
        seconds = np.arange(self.data.size, dtype=np.float64) / rate
        if kind == "relative":
            return seconds
        start = self.header.start_time
        if start is None:
            raise ValueError("the event's start is no real time, so its samples have no "
                             "absolute times")
        if kind == "timestamp":
            return start.timestamp() + seconds
        # numpy takes no time zone: the naive datetime is the UTC time.
        origin = np.datetime64(start.replace(tzinfo=None), "ns")
        offsets = np.rint(np.arange(self.data.size) * (1e9 / rate)).astype(np.int64)
        return origin + offsets.astype("timedelta64[ns]")

    def codes(self, network: Optional[str] = None, station: Optional[str] = None,
              location: Optional[str] = None, channel: Optional[str] = None,
              instrument: str = "N", stations=None, sampling_rate=None) -> Codes:
        """The codes kvo2mseed (and kvo2sac) would write for this event, as a Codes named tuple
        (network, station, location, channel).

        The arguments are those of write_mseed: a code given is checked and kept (never cut);
        None takes the default: network XX, the station from the first five letters and digits
        of the sensor location (upper case), location "", the channel of the rate's band
        letter, ``instrument`` (N accelerometer, H seismometer) and the orientation Z, N or E.
        ``stations`` (a kvo.StationTable or the path of one, as kvo2mseed's --stations) gives
        the codes of the row of the event's sensor location where no code is given here: a
        channel of two letters there is completed by the orientation; an event without a row
        keeps the defaults. The band letter is that of the rate the writers write: the
        nominal ``sampling_rate`` (as write_sac takes it), else the row's, else the count over
        the exact span (trace_rate gives it).

        Raises CodesRefused (a ValueError) where kvo2mseed would refuse the codes: a code given
        that is too long or holds a character other than A-Z and 0-9, an instrument other than
        N and H, a sensor location without a letter or digit (no station to make), an
        orientation other than Z, N and E or no sampling rate (no channel to make). Its
        ``reason`` is kvo2mseed's, its ``status`` the kvo.ExportRefusal, and its ``codes``
        those that could be made ("" where not).
        A start that is no real time does not touch the codes (write_* refuses it).
        """
        return self._codes(network, station, location, channel, instrument, stations,
                           sampling_rate, partial=False)

    def _codes(self, network, station, location, channel, instrument, stations, sampling_rate,
               partial):
        """Event.codes; with ``partial`` a default that cannot be made is "" instead (only a
        code given that is refused raises), as the plugin's trace takes it."""
        codes = _checked_codes(network, station, location, channel, instrument)
        table = station_table(stations)
        return self._stored().codes(codes["network"], codes["station"], codes["location"],
                                    codes["channel"], codes["instrument"], library_table(table),
                                    _nominal_rate(sampling_rate), partial)

    def trace_rate(self, stations=None, sampling_rate=None) -> Optional[float]:
        """The samples per second that write_sac, write_mseed (and kvo2sac, kvo2mseed) give
        the trace: ``sampling_rate`` where given, else the nominal rate of the event's row in
        ``stations`` (a kvo.StationTable or its path), else the count over the exact span from
        start to end (``header.sampling_rate``). None where there is none (start and end the
        same time, or the end before the start, and no nominal rate).

        ``sampling_rate`` is a positive decimal number (an int, a float such as 100.0 or 0.5,
        or its text), of up to 6 decimals and at most 1000000: ValueError otherwise.
        """
        table = station_table(stations)
        return self._stored().trace_rate(library_table(table), _nominal_rate(sampling_rate))

    def _stored(self):
        """The stored header that the codes and the writers read."""
        if not isinstance(self._stored_header, _kvo.StoredHeader):
            raise ValueError("the event holds no valid stored header (kvo.read makes one)")
        return self._stored_header

    def write_sac(self, path, network: Optional[str] = None, station: Optional[str] = None,
                  location: Optional[str] = None, channel: Optional[str] = None,
                  instrument: str = "N", stations=None, sampling_rate=None) -> None:
        """Write the event as a SAC file (header version 6, little-endian, float32 samples), as
        the program kvo2sac does.

        ``path`` is a path (str, bytes or os.PathLike) or a binary file object, written to from
        where it stands until its ``write`` has taken every byte (a non-blocking one that would
        block raises BlockingIOError, whose ``characters_written`` says how far it got); a file
        object whose descriptor (``fileno()``) holds an event file, the one read among them, or
        one whose start cannot be read, is refused with ValueError before a byte is written. A
        path is written as the program writes its output: an existing event file, or one whose
        first 207 bytes cannot be read to tell, is never overwritten (ValueError, the file
        unchanged); an existing file is replaced whole, the new file written under a temporary
        name in the folder of the file the path reaches (a symbolic link followed only as the
        system lets this process follow it), with that file's owner, group and mode, and
        renamed over it only when every byte is on the disk, so that a failure (a full disk, an
        I/O error: OSError with its errno and filename) or a signal (KeyboardInterrupt) keeps
        the old file and leaves no partial one; a file with other hard links, or one whose
        owner, group or folder forbids that, is written in place, as the shell's > writes it;
        a file the user may not write (read-only) is refused with PermissionError and kept; a
        FIFO or a device is written directly. The codes are those of kvo2sac's -n, -t, -l, -c and
        -i: None takes the default (network XX, the station from the first five letters and
        digits of the sensor location, no location, the channel from the rate's band letter,
        ``instrument`` (N accelerometer, H seismometer) and the orientation Z, N or E). Codes
        are checked, never cut. ``stations`` (a kvo.StationTable or its path, kvo2sac's
        --stations) gives, for the row of the event's sensor location, the codes not given
        here, the nominal rate and the elevation (STEL). ``sampling_rate`` (kvo2sac's --rate)
        is the nominal rate, which wins over the table's; without either the rate is the count
        over the exact span from start to end (trace_rate gives it).

        The header keeps the times (the start as UTC), the rate, the codes, the orientation,
        the sensor's and the event's coordinates, the station's elevation where the table gives
        it, the event's depth, magnitude and time (O, the seconds from header.start_time to
        header.event_time, negative before it); every other field is SAC's undefined value.

        Raises ValueError with the reason, before anything is created or written, when the
        event cannot be written (the library's refusals as ExportRefused, a ValueError with
        ``reason`` and ``status``): a code too long or with a character other than A-Z and
        0-9, no sampling rate, a start that is no real time (never rolled over), no station or
        channel to make, no samples (an event read with headonly), ``data`` that int16
        samples cannot hold exactly (a fraction, a value outside -32768 to 32767), an
        ``Event.header`` replaced since the read (the stored header is what is written), a
        ``sampling_rate`` that is no positive decimal number; StationTableError for a table
        refused. TypeError names an argument of the wrong type (a code that is no str,
        ``instrument`` None).
        """
        self._write(path, "sac", network, station, location, channel, instrument, 4096, 11,
                    stations, sampling_rate)

    def write_mseed(self, path, network: Optional[str] = None, station: Optional[str] = None,
                    location: Optional[str] = None, channel: Optional[str] = None,
                    record_length: int = 4096, encoding: int = 11,
                    instrument: str = "N", stations=None, sampling_rate=None) -> None:
        """Write the event as miniSEED 2 data records, as the program kvo2mseed does.

        ``path``, the codes, ``stations``, ``sampling_rate`` and the errors are those of
        write_sac; ``record_length`` is a power
        of 2 from 256 to 8192, ``encoding`` 1 (16-bit integers), 10 (Steim-1) or 11 (Steim-2),
        each an int (TypeError otherwise: 512.9 is not taken as 512); any other number is
        refused as kvo2mseed refuses it (ExportRefused, its ``status``
        kvo.ExportRefusal.record_length_invalid or encoding_unknown).
        The rate is kept exactly (the reduced fraction in each record's rate factor and
        multiplier, or a Blockette 100), and each record starts at its first sample's time to the
        microsecond (with a Blockette 1001), so readers join the records into one trace at
        every rate up to 250000 per second.
        miniSEED holds the samples, codes, start and rate only.

        Raises NotImplementedError when this module was built without libmseed.
        """
        if not _kvo.has_mseed:
            raise NotImplementedError("this kvo module was built without libmseed, so it writes "
                                      "no miniSEED (write_sac needs nothing)")
        self._write(path, "mseed", network, station, location, channel, instrument,
                    record_length, encoding, stations, sampling_rate)

    def _write(self, path, kind, network, station, location, channel, instrument,
               record_length, encoding, stations, sampling_rate):
        is_path = isinstance(path, (str, bytes, os.PathLike))
        if not (is_path or callable(getattr(path, "write", None))):
            raise TypeError("the output is a path or a binary file object, "
                            f"not {type(path).__name__}")
        if self._header is not None and self._header is not self._header_read:
            raise ValueError("Event.header has been replaced: write_sac and write_mseed write "
                             "the header that was read, so read the file again instead")
        codes = _checked_codes(network, station, location, channel, instrument)
        formats = {}
        for name, value in (("record_length", record_length), ("encoding", encoding)):
            if isinstance(value, bool) or not isinstance(value, numbers.Integral):
                raise TypeError(f"{name} is an int, not {type(value).__name__}")
            value = int(value)
            try:
                formats[name] = _kvo.whole_number(str(value))
            except ValueError as refusal:
                raise ValueError(f"{name} {value} {refusal}") from None
        rate = _nominal_rate(sampling_rate)
        table = station_table(stations)
        data = self._stored().export(
            kind, _samples(self.data), codes["network"], codes["station"], codes["location"],
            codes["channel"], codes["instrument"], formats["record_length"],
            formats["encoding"], library_table(table), rate)
        # The whole output is made before the file is opened: a refusal creates nothing.
        if is_path:
            _kvo.write_path(os.fsencode(path), os.fspath(path), data)
        else:
            _check_file_object(path)
            _write_all(path, data)

    def plot(self, ax=None, outfile=None):
        """A quick look with matplotlib: the samples against UTC time (against their number
        where the event has no rate or no real start), the codes, start and rate in the
        title, the event time where the file gives one (a dashed line where it falls within
        the samples; otherwise named at the edge it lies beyond, with how far before the start
        or after the end, the axis spanning the samples only), and the samples at the A/D
        converter's full scale (from ``ad_bits``) marked red as clipped.

        Draws into ``ax`` (a matplotlib Axes) when given; saves to ``outfile`` (a path or a
        file object; the type from its extension, PNG by default, written as write_sac writes
        its output) on a figure of its own (Agg) when given without ``ax``; otherwise on a new
        pyplot figure. Returns the Figure. Raises ImportError without matplotlib, ValueError
        for an event without samples (read with headonly, or of a file cut right after its
        header).
        """
        from .plot import plot_event
        return plot_event(self, ax, outfile)

    def to_obspy(self, network: Optional[str] = None, station: Optional[str] = None,
                 location: Optional[str] = None, channel: Optional[str] = None,
                 instrument: str = "N", stations=None, sampling_rate=None):
        """The event as an obspy Trace, the one obspy.read gives for its file (format KVO,
        with the same arguments): the samples as int32, the codes (those given, else the
        station table's, else kvo2mseed's; a default it cannot make left ""), starttime, the
        sampling_rate (trace_rate), npts, stats.coordinates (the sensor's position), stats.sac
        (the header kvo2sac writes) and stats.kvo with every header field and ``truncated``.
        ``stations`` and ``sampling_rate`` are those of write_sac.

        Warns as the plugin does (a UserWarning naming the file the event was read from): a
        data block that held fewer samples than the header's count, a coordinate outside its
        bounds (then None in stats.coordinates and left out of stats.sac).

        Raises ImportError when ObsPy is not installed, kvo.ExportRefused (a ValueError) with
        the exporters' reason when the event has no rate or a start that is no real time, or
        for a code given that kvo2mseed refuses.
        """
        from .obspy_plugin import event_trace
        return event_trace(self, network, station, location, channel, instrument,
                           stations=stations, sampling_rate=sampling_rate)

    def __repr__(self) -> str:
        start = self.header.start_time
        return (f"<kvo.Event version {self.header.version}, "
                f"{start.isoformat() if start else 'no start time'}, "
                f"{self.data.size} of {self.header.sample_count} samples"
                f"{', truncated' if self.truncated else ''}>")


def _samples(data):
    """Event.data as int16, refused where the conversion would change a value (a float with a
    fraction, an int64 outside int16, NaN)."""
    data = np.asarray(data)
    if data.dtype.kind not in "biuf":
        raise TypeError(f"Event.data holds numbers, not {data.dtype}")
    with np.errstate(invalid="ignore"):
        samples = np.ascontiguousarray(data, dtype=np.int16)
    if data.dtype != np.int16 and not np.array_equal(samples, data):
        raise ValueError("Event.data holds values that int16 samples cannot hold exactly "
                         "(a fraction, or a value outside -32768 to 32767)")
    return samples


def _check_file_object(file):
    """A file object whose descriptor holds an event file (the input among them), or cannot be
    read to tell, is refused with ValueError before a byte is written, as the programs refuse
    such a standard output."""
    try:
        fd = file.fileno()
    except (AttributeError, OSError, ValueError):  # io.UnsupportedOperation is both
        return
    if isinstance(fd, numbers.Integral) and not isinstance(fd, bool) and fd >= 0:
        _kvo.check_descriptor(int(fd), file)


def _write_all(file, data):
    """Every byte to a binary file object, in as many calls of its write as it takes."""
    view = memoryview(data)
    done = 0
    while done < len(view):
        taken = file.write(view[done:])
        if taken is None:
            # A non-blocking file that takes nothing now: the rest is not written.
            error = BlockingIOError(errno.EAGAIN, "the file object took "
                                    f"{done} of {len(view)} bytes and would block")
            error.characters_written = done
            raise error
        if isinstance(taken, bool) or not isinstance(taken, numbers.Integral):
            raise TypeError("the file object's write answers the count of bytes it took, "
                            f"not {type(taken).__name__}")
        if not 0 < taken <= len(view) - done:
            raise OSError(errno.EIO, f"the file object's write took {taken} of the "
                          f"{len(view) - done} bytes given it")
        done += int(taken)


def _nominal_rate(rate):
    """A nominal rate as the library takes it, (samples, seconds), or None: an int, a float
    (by its shortest decimal text, so 0.1 is 1/10), a decimal.Decimal or a str as typed."""
    if rate is None:
        return None
    if isinstance(rate, bool) or not isinstance(rate, (numbers.Real, decimal.Decimal, str)):
        raise TypeError(f"sampling_rate is a number or its text, not {type(rate).__name__}")
    if isinstance(rate, str):
        text = rate
    elif isinstance(rate, numbers.Integral):
        text = str(int(rate))
    else:
        if not isinstance(rate, decimal.Decimal):
            rate = float(rate)
            if not math.isfinite(rate):
                raise ValueError(f"sampling_rate {rate} is no positive decimal number")
            rate = decimal.Decimal(repr(rate))
        if not rate.is_finite():
            raise ValueError(f"sampling_rate {rate} is no positive decimal number")
        text = format(rate, "f")
    try:
        return _kvo.nominal_rate(text)
    except ValueError as error:
        raise ValueError(f"sampling_rate {error}") from None


def _checked_codes(network, station, location, channel, instrument):
    """The codes by name: each a str or None (its default), the instrument letter a str. A
    character outside ASCII (a lone surrogate too, which no UTF-8 holds) is passed on by its
    escape (\\xc9, \\udcff), as Python's own repr shows it, so that a refusal quotes it."""
    codes = {}
    for name, code in (("network", network), ("station", station), ("location", location),
                       ("channel", channel), ("instrument", instrument)):
        if code is None and name != "instrument":
            codes[name] = None
            continue
        if not isinstance(code, str):
            raise TypeError(f"the {name} code is a str, not {type(code).__name__}")
        codes[name] = code.encode("ascii", "backslashreplace").decode("ascii")
    return codes


def read(source, headonly: bool = False) -> Event:
    """Read an event file: its header and, unless ``headonly``, its samples.

    ``source`` is a path (str or os.PathLike), a bytes-like object holding the file's bytes
    (bytes, bytearray, memoryview, mmap, a numpy array, ...; a strided or reversed view is read
    in its items' order; a bytes object is never taken for a path), or a binary file object
    (anything with ``readinto``, or else a ``read`` that returns a bytes-like object), which is
    read from its current position and left just after the last byte read: after the header
    with ``headonly``, after the last sample otherwise (after an error its position is not
    defined). All three give the same Event. The samples are read straight into the array:
    one ``readinto`` call for the whole data block where the object gives all of it at once.
    A file object is only ever handed memory that Python owns (a view of the samples' array,
    or a new bytearray), so one that keeps a view of it cannot harm the interpreter; where it
    does, the event gets a copy of the samples that the view cannot change. Reads interrupted
    by a signal whose handler returns are retried, as Python's own reads are (a FIFO included);
    a handler's exception (KeyboardInterrupt) ends the read.

    Raises InvalidEventFile (a ValueError) with ``.reason`` and ``.status`` when the bytes are
    no valid event file; FileNotFoundError, PermissionError, IsADirectoryError and the like
    when a path cannot be opened; OSError when reading fails (an I/O error, in the header or
    in the samples; with the path as ``filename``); a file object's own exception when its
    read raises one (BlockingIOError when it has no data ready); TypeError when its
    ``readinto`` or ``read`` answers something other than a byte count or bytes (a float, a
    str: text mode) and ValueError when the count is outside the buffer it was given;
    TypeError for any other kind of source.
    """
    if isinstance(source, bytes):
        # Bytes, the read whose fixed cost shows most: taken at once, their name known.
        held, data, truncated = _kvo.read_buffer(source, bool(headonly))
        name = _BYTES_NAME
    else:
        held, data, truncated = _read_source(source, bool(headonly))
        name = source_name(source)
    return Event(None, data, truncated, held, name)


def source_name(source) -> str:
    """The name by which notes and refusals name a source: a path as given, a file object's
    ``name`` where it is a path (an open file's), else its type in angle brackets (<BytesIO>,
    <bytes>)."""
    if isinstance(source, (str, os.PathLike)):
        return os.fsdecode(os.fspath(source))
    name = getattr(source, "name", None)
    if isinstance(name, (str, os.PathLike)):
        return os.fsdecode(os.fspath(name))
    return f"<{type(source).__name__}>"


_BYTES_NAME = source_name(b"")


def read_header(source) -> Header:
    """The header of an event file alone, without reading its samples (for scanning many files).

    ``source`` and the errors are those of kvo.read.
    """
    return read(source, headonly=True).header


def _read_source(source, headonly):
    """What the extension reads of a source other than bytes (kvo.read takes those itself)."""
    if isinstance(source, (str, os.PathLike)):
        return _read_path(source, headonly)
    if _is_bytes_like(source):
        return _kvo.read_buffer(source, headonly)
    if callable(getattr(source, "readinto", None)) or callable(getattr(source, "read", None)):
        return _kvo.read_file_object(source, headonly, -1)
    raise TypeError("kvo.read takes a path, a bytes-like object or a binary file object, "
                    f"not {type(source).__name__}")


def _read_path(path, headonly):
    """A path, opened with Python's own open (unbuffered: the samples go straight into the
    array) and read as a file object whose size is known when it is a regular file."""
    with open(path, "rb", buffering=0) as file:
        status = os.fstat(file.fileno())
        size = status.st_size if stat.S_ISREG(status.st_mode) else -1
        try:
            return _kvo.read_file_object(file, headonly, size)
        except OSError as error:
            # A failed read names no file: it is the path's.
            if error.filename is None:
                error.filename = os.fspath(path)
            raise


def _is_bytes_like(source):
    try:
        memoryview(source).release()
    except TypeError:
        return False
    return True


# The many-file readers, after everything they use.
from .scan import header_table, read_headers  # noqa: E402
from .stations import (StationRow, StationTable, StationTableError, library_table,  # noqa: E402
                       read_stations, station_table)
from .stream import read_stream  # noqa: E402
from .event_catalog import catalog  # noqa: E402
from .station_inventory import inventory  # noqa: E402
