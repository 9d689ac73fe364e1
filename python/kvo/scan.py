"""Many event files at once: the header of each file of a list, a folder or a glob pattern, as
rows (read_headers) or as a pandas DataFrame (header_table). One bad file gives a row with its
reason, never an exception."""

import collections
import datetime
import glob
import operator
import os
import stat

from . import _HEADER_FIELDS, InvalidEventFile, _kvo, read_header

HEADER_FIELDS = tuple(name for name, _, _ in _HEADER_FIELDS)

HeaderRow = collections.namedtuple("HeaderRow", ("path",) + HEADER_FIELDS + ("truncated",
                                                                              "reason"))
HeaderRow.__doc__ = """One file of read_headers: ``path``, every field of kvo.Header (all None
for a refused file), ``truncated`` (True when the file is shorter than its header's count of
samples, None where the size says nothing: a refused file, a pipe or a device) and ``reason``
(None, or why the file was refused: the InvalidEventFile reason or the system's error text)."""

# The file's prefix and header: all that is read of each file.
_HEADER_BYTES = _kvo.first_sample_offset


def event_paths(sources) -> list:
    """The files that ``sources`` names, in order: a path (str or os.PathLike), or a list of
    them. A folder stands for its files ending in .kvo in any case (sorted by name); a path
    that names nothing but holds *, ? or [ is a glob pattern, standing for its matches
    (sorted); any other path stands for itself, whether it exists or not. A pattern that
    matches nothing and a folder that holds no event file stand for nothing."""
    if isinstance(sources, (str, bytes, os.PathLike)):
        sources = [sources]
    paths = []
    for source in sources:
        path = os.fspath(source)
        if isinstance(path, bytes):
            path = os.fsdecode(path)
        try:
            is_folder = stat.S_ISDIR(os.stat(path).st_mode)
        except (OSError, ValueError):
            is_folder = False
            if glob.has_magic(path) and not os.path.lexists(path):
                paths += sorted(glob.glob(path))
                continue
        if is_folder:
            with os.scandir(path) as entries:
                paths += sorted(entry.path for entry in entries
                                if entry.name.lower().endswith(".kvo") and not entry.is_dir())
        else:
            paths.append(path)
    return paths


_header_values = operator.attrgetter(*HEADER_FIELDS)


def read_header_row(path) -> HeaderRow:
    """The HeaderRow of one file: its header read from its first 207 bytes, its size from the
    open file; a refusal or an error opening or reading it becomes the row's reason."""
    try:
        descriptor = os.open(path, os.O_RDONLY | getattr(os, "O_BINARY", 0))
        try:
            status = os.fstat(descriptor)
            stored = _read_up_to(descriptor, _HEADER_BYTES)
        finally:
            os.close(descriptor)
        header = read_header(stored)
    except InvalidEventFile as refusal:
        return _refused(path, refusal.reason)
    except OSError as error:
        return _refused(path, error.strerror or str(error))
    truncated = None
    if stat.S_ISREG(status.st_mode):
        truncated = status.st_size < _HEADER_BYTES + 2 * header.sample_count
    return HeaderRow._make((path, *_header_values(header), truncated, None))


def _read_up_to(descriptor, size):
    """Up to ``size`` bytes from the descriptor, fewer only at the file's end (a pipe may hand
    them out in parts)."""
    parts = []
    while size > 0:
        part = os.read(descriptor, size)
        if not part:
            break
        parts.append(part)
        size -= len(part)
    return b"".join(parts)


def _refused(path, reason):
    return HeaderRow._make((path, *(None,) * len(HEADER_FIELDS), None, reason))


def read_headers(sources):
    """Yield a HeaderRow for each file that ``sources`` names (see event_paths): a list of
    paths, a folder (its *.kvo files, any case) or a glob pattern. Only each file's header is
    read; ``truncated`` comes from the file's size. A file that is missing, unreadable or no
    valid event file gives a row with its ``reason`` and the other files go on."""
    for path in event_paths(sources):
        yield read_header_row(path)


def header_table(sources):
    """The rows of read_headers(sources) as a pandas DataFrame, one row a file, the columns
    those of HeaderRow: integer fields as nullable integers (Int64), times as UTC timestamps
    (datetime64[ns, UTC]), ``truncated`` as nullable booleans, missing values as <NA>/NaT/NaN.

    Raises ImportError when pandas is not installed.
    """
    try:
        import pandas
    except ImportError as error:
        raise ImportError("kvo.header_table needs pandas (Debian: apt-get install "
                          "python3-pandas; pip: pip install pandas)") from error
    rows = list(read_headers(sources))
    table = pandas.DataFrame.from_records(rows, columns=HeaderRow._fields)
    for name, kind in column_kinds().items():
        if kind is int:
            table[name] = table[name].astype("Int64")
        elif kind is datetime.datetime:
            table[name] = pandas.to_datetime(table[name], utc=True)
        elif kind is bool:
            table[name] = table[name].astype("boolean")
        elif kind is float:
            table[name] = table[name].astype("float64")
    return table


def column_kinds():
    """The type of each column of a HeaderRow, None left out: int, float, str, bool or
    datetime.datetime."""
    kinds = {"path": str}
    kinds.update((name, kind) for name, kind, _ in _HEADER_FIELDS)
    kinds["truncated"] = bool
    kinds["reason"] = str
    return kinds
