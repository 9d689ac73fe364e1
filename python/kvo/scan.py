"""Many event files at once: the header of each file of a list, a folder or a glob pattern, as
rows (read_headers) or as a pandas DataFrame (header_table). One bad file gives a row with its
reason, never an exception."""

import collections
import datetime
import glob
import operator
import os
import stat
from typing import NamedTuple, Optional

from . import InvalidEventFile, _kvo
from .header import FIELD_NAMES as HEADER_FIELDS
from .header import FIELDS

HeaderRow = collections.namedtuple("HeaderRow", ("path",) + HEADER_FIELDS + ("truncated",
                                                                              "reason"))
HeaderRow.__doc__ = """One file of read_headers: ``path``, every field of kvo.Header (all None
for a refused file), ``truncated`` (True when the file is shorter than its header's count of
samples, None where the size says nothing: a refused file, a pipe or a device) and ``reason``
(None, or why the file was refused: the InvalidEventFile reason or the system's error text)."""

# The file's prefix and header: all that is read of each file.
_HEADER_BYTES = _kvo.first_sample_offset
_SAMPLE_COUNT = HEADER_FIELDS.index("sample_count")
_OPEN_FLAGS = os.O_RDONLY | getattr(os, "O_BINARY", 0)
_NO_VALUES = (None,) * len(HEADER_FIELDS)
# A HeaderRow of its values, as HeaderRow._make makes it, without checking their number.
_row = tuple.__new__

# Why a name that holds a NUL byte is never opened (os.open raises ValueError for it).
NUL_NAME = "the name holds a NUL byte, which no file name can hold"

# What is not opened when a folder or a pattern finds it (opening a FIFO waits for a writer,
# opening a device may act on it): named alone, it is read.
_UNOPENED_KINDS = ((stat.S_ISFIFO, "a FIFO"), (stat.S_ISCHR, "a character device"),
                   (stat.S_ISBLK, "a block device"), (stat.S_ISSOCK, "a socket"))


class FoundFile(NamedTuple):
    """A file that a source of event_files stands for: ``path``; ``status``, the os.stat of it
    made while finding it (None where that failed: reading it says why); ``refusal``, None, or
    why it is not opened (a FIFO or a device that a folder or pattern found, a name holding a
    NUL byte)."""

    path: str
    status: Optional[os.stat_result]
    refusal: Optional[str]


def _stat_or_none(path):
    try:
        return os.stat(path)
    except (OSError, ValueError):  # ValueError: a NUL byte in the name
        return None


def _found_in_search(path, status):
    """A file found by a folder or a pattern: anything but a regular file or a folder (which
    reading refuses) is listed unopened."""
    refusal = None
    if status is not None:
        for is_kind, kind in _UNOPENED_KINDS:
            if is_kind(status.st_mode):
                refusal = f"{kind}, which is read only when named alone"
    return FoundFile(path, status, refusal)


def _folder_files(folder):
    """The FoundFiles of a folder's .kvo files, sorted by name. A regular file, as the folder
    tells it, is taken as it is (its size comes from the open file); anything else but a folder
    is looked at first (a link, a FIFO, a device)."""
    with os.scandir(folder) as entries:
        named = [entry for entry in entries if entry.name.lower().endswith(".kvo")]
    named.sort(key=_entry_path)
    found = []
    for entry in named:
        if entry.is_file(follow_symlinks=False):
            found.append(FoundFile(entry.path, None, None))
        elif not entry.is_dir():
            found.append(_found_in_search(entry.path, _stat_or_none(entry.path)))
    return found


_entry_path = operator.attrgetter("path")


def event_files(sources) -> list:
    """The files that ``sources`` names, in order, as FoundFile records: a path (str, bytes or
    os.PathLike), or a list of them. A folder stands for its files ending in .kvo in any case
    (sorted by name); a path that names nothing but holds *, ? or [ is a glob pattern, standing
    for its matches (sorted); any other path stands for itself, whether it exists or not. A
    pattern that matches nothing and a folder that holds no event file stand for nothing. A
    FIFO, device or socket that a folder or pattern finds, and a path holding a NUL byte, has a
    refusal and is never opened."""
    if isinstance(sources, (str, bytes, os.PathLike)):
        sources = [sources]
    found = []
    for source in sources:
        path = os.fspath(source)
        if isinstance(path, bytes):
            path = os.fsdecode(path)
        if "\0" in path:
            found.append(FoundFile(path, None, NUL_NAME))
            continue
        status = _stat_or_none(path)
        if status is not None and stat.S_ISDIR(status.st_mode):
            found += _folder_files(path)
        elif status is None and glob.has_magic(path) and not os.path.lexists(path):
            found += [_found_in_search(match, _stat_or_none(match))
                      for match in sorted(glob.glob(path))]
        else:
            found.append(FoundFile(path, status, None))
    return found


def event_paths(sources) -> list:
    """The paths of event_files(sources), in order."""
    return [found.path for found in event_files(sources)]


def read_header_row(path, status=None) -> HeaderRow:
    """The HeaderRow of one file: its header read from its first 207 bytes, its size from
    ``status`` (an os.stat of it) or else from the open file; a refusal or an error opening or
    reading it becomes the row's reason."""
    try:
        stored, status = read_start(path, status)
        values = _kvo.header_values(stored)
    except InvalidEventFile as refusal:
        return _refused(path, refusal.reason)
    except OSError as error:
        return _refused(path, error.strerror or str(error))
    except ValueError:  # os.open: a NUL byte in the name
        return _refused(path, NUL_NAME)
    truncated = None
    if stat.S_ISREG(status.st_mode):
        truncated = status.st_size < _HEADER_BYTES + 2 * values[_SAMPLE_COUNT]
    return _row(HeaderRow, (path, *values, truncated, None))


def read_start(path, status=None):
    """The prefix and header of the file at ``path``: its first 207 bytes (fewer only where it
    ends sooner), and its os.stat (``status`` where given, else the open file's). All that the
    many-file readers read of a file: raises OSError as os.open and os.read do."""
    descriptor = os.open(path, _OPEN_FLAGS)
    try:
        if status is None:
            status = os.fstat(descriptor)
        stored = os.read(descriptor, _HEADER_BYTES)
        if 0 < len(stored) < _HEADER_BYTES:
            stored = _read_up_to(descriptor, stored)
    finally:
        os.close(descriptor)
    return stored, status


def header_row(found) -> HeaderRow:
    """The HeaderRow of a FoundFile: its refusal, or read_header_row."""
    if found.refusal is not None:
        return _refused(found.path, found.refusal)
    return read_header_row(found.path, found.status)


def _read_up_to(descriptor, stored):
    """The rest of the header after ``stored``, fewer bytes only at the file's end (a pipe may
    hand them out in parts)."""
    parts = [stored]
    size = _HEADER_BYTES - len(stored)
    while size > 0:
        part = os.read(descriptor, size)
        if not part:
            break
        parts.append(part)
        size -= len(part)
    return b"".join(parts)


def _refused(path, reason):
    return _row(HeaderRow, (path, *_NO_VALUES, None, reason))


def read_headers(sources):
    """Yield a HeaderRow for each file that ``sources`` names (see event_files): a list of
    paths, a folder (its *.kvo files, any case) or a glob pattern. Only each file's header is
    read; ``truncated`` comes from the file's size. A file that is missing, unreadable or no
    valid event file gives a row with its ``reason``, as does a FIFO or device that a folder or
    pattern found, which is never opened (named alone, it is read); the other files go on."""
    for found in event_files(sources):
        yield header_row(found)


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
            # Without the cache of distinct values, which costs more than it saves here.
            table[name] = pandas.to_datetime(table[name], utc=True, cache=False)
        elif kind is bool:
            table[name] = table[name].astype("boolean")
        elif kind is float:
            table[name] = table[name].astype("float64")
    return table


def column_kinds():
    """The type of each column of a HeaderRow, None left out: int, float, str, bool or
    datetime.datetime."""
    kinds = {"path": str}
    kinds.update((name, kind) for name, kind, _ in FIELDS)
    kinds["truncated"] = bool
    kinds["reason"] = str
    return kinds
