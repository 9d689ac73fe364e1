"""The command kvo: the headers of event files (kvo info), a picture of each (kvo plot), and
their events and stations for ObsPy's formats (kvo quakeml, kvo stationxml).

    kvo info [--csv] FILE...                      the header of each file; --csv: one row a file
    kvo plot [-o DIR] FILE...                     a PNG of each file's samples, named after it
    kvo quakeml SOURCE... -o FILE                 the events, as QuakeML (kvo.catalog)
    kvo stationxml SOURCE... [--stations TABLE] -o FILE   the stations (kvo.inventory)

A FILE or SOURCE that is a folder stands for its .kvo files (any case); a quoted glob pattern
for its matches. Exit status: 0 when every file was read (and, for plot, drawn); 1 when a file
was refused, is missing, cannot be read or drawn (or left out of the XML), a folder or pattern
stood for no file, matplotlib is missing, the output or the station table cannot be used
(every other file is still listed, drawn or written), or standard output is a file of the
command line or an event file; 2 for a bad command line, and for quakeml and stationxml
without ObsPy; 255 when a write failed (to standard output, of a picture or of the XML).
"""

import argparse
import csv
import datetime
import errno
import io
import os
import sys
import warnings

from . import FileLeftOut, StationTableError, __version__, _kvo, read
from .scan import HeaderRow, event_files, header_row

PROGRAM = "kvo"


def main(argv=None):
    """Run the command with ``argv`` (default: sys.argv[1:]); returns the exit status."""
    arguments = sys.argv[1:] if argv is None else list(argv)
    saved = sys.stdout, sys.stderr
    # As the programs do: no byte goes into a file that the command line names or that holds an
    # event file (kvo info a.kvo >> b.kvo). Messages go where standard error may take them;
    # help and the version, to standard error where standard output is barred.
    stdout_refusal = _refusal(sys.stdout, "standard output", arguments)
    if _refusal(sys.stderr, "standard error", arguments):
        sys.stderr = open(os.devnull, "w")
    if stdout_refusal:
        sys.stdout = sys.stderr
    try:
        return _run(arguments, stdout_refusal)
    except _OutputFailed as failure:
        _note(f"standard output: write error: {os.strerror(failure.errno)}")
        return 255
    finally:
        sys.stdout, sys.stderr = saved


def _run(arguments, stdout_refusal):
    parser = _parser()
    try:
        options = parser.parse_args(arguments)
    except SystemExit as exit_request:  # argparse's usage message, or --help/--version
        return exit_request.code if isinstance(exit_request.code, int) else 2
    if options.command is None:
        parser.print_usage(sys.stderr)
        print(f"{PROGRAM}: name a command: info, plot, quakeml or stationxml", file=sys.stderr)
        return 2
    if options.command == "info" and stdout_refusal:
        _note(f"{stdout_refusal}; nothing is written there")
        return 1
    return options.run(options)


def _refusal(stream, name, arguments):
    """Why nothing may be written to ``stream`` (a file of the command line, an event file, a
    start that cannot be read to tell), as the host layer of the programs says it; "" when it
    may be written, and for a stream with no descriptor."""
    try:
        fd = stream.fileno()
    except (AttributeError, OSError, ValueError):  # None (closed at the start), no descriptor
        return ""
    return _kvo.descriptor_refusal(fd, name, [os.fsencode(argument) for argument in arguments])


class _OutputFailed(Exception):
    """A write to standard output failed, with its errno: the command ends with 255."""

    def __init__(self, error):
        super().__init__(error)
        self.errno = error


class _Output:
    """Standard output as kvo info writes it: every failure (a full disk, a closed standard
    output, a reader gone) ends the command with one line and 255, as the programs end, and the
    text left in the stream's buffer goes nowhere at exit."""

    def __init__(self, stream):
        self.stream = stream

    def write(self, text):
        return self._do(lambda: self.stream.write(text))

    def flush(self):
        return self._do(lambda: self.stream.flush())

    def _do(self, step):
        if self.stream is None:  # closed at the start (>&-)
            raise _OutputFailed(errno.EBADF)
        try:
            return step()
        except OSError as error:
            self._discard()
            if isinstance(error, BrokenPipeError):  # the reader's choice: nothing to say
                raise _ReaderGone() from None
            raise _OutputFailed(error.errno or errno.EIO) from None

    def _discard(self):
        try:
            fd = self.stream.fileno()
        except (AttributeError, OSError, ValueError):
            return
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, fd)
        os.close(devnull)


class _ReaderGone(Exception):
    """The reader of standard output went away (kvo info ... | head)."""


def _parser():
    parser = argparse.ArgumentParser(
        prog=PROGRAM, description="The headers of KVO event files, and a picture of each.",
        epilog="A FILE that is a folder stands for its .kvo files. Exit status: 0 every file "
               "done, 1 a file refused or failed, 2 a bad command line.")
    parser.add_argument("--version", action="version", version=f"{PROGRAM} {__version__}")
    commands = parser.add_subparsers(dest="command", metavar="COMMAND")
    info = commands.add_parser("info", help="print the header of each file",
                               description="Print the header of each event file: its fields "
                                           "by name, or with --csv one row a file.")
    info.add_argument("--csv", action="store_true",
                      help="one CSV row a file, the columns of kvo.header_table")
    info.add_argument("files", nargs="+", metavar="FILE")
    info.set_defaults(run=_info)
    plot = commands.add_parser("plot", help="draw each file as a PNG",
                               description="Draw each event file's samples against UTC time "
                                           "as a PNG named after the file (ev.kvo: ev.png).")
    plot.add_argument("-o", dest="folder", default=".", metavar="DIR",
                      help="the folder for the pictures, which must exist (default: the "
                           "current folder)")
    plot.add_argument("files", nargs="+", metavar="FILE")
    plot.set_defaults(run=_plot)
    quakeml = commands.add_parser(
        "quakeml", help="write the files' events as QuakeML (needs ObsPy)",
        description="Write the events that the files record (one per distinct origin, as "
                    "kvo.catalog makes them) as QuakeML, through ObsPy's writer.")
    quakeml.add_argument("files", nargs="+", metavar="SOURCE")
    quakeml.add_argument("-o", dest="output", required=True, metavar="FILE",
                         help="the QuakeML file to write (an old one is replaced whole)")
    quakeml.set_defaults(run=_quakeml)
    stationxml = commands.add_parser(
        "stationxml", help="write the files' stations as StationXML (needs ObsPy)",
        description="Write the networks, stations and channels that recorded the files (as "
                    "kvo.inventory makes them) as StationXML, through ObsPy's writer.")
    stationxml.add_argument("files", nargs="+", metavar="SOURCE")
    stationxml.add_argument("--stations", metavar="FILE",
                            help="the station table: codes, rates, elevations, sensitivities")
    stationxml.add_argument("-o", dest="output", required=True, metavar="FILE",
                            help="the StationXML file to write (an old one is replaced whole)")
    stationxml.set_defaults(run=_stationxml)
    return parser


def _note(text):
    print(f"{PROGRAM}: {text}", file=sys.stderr)


def _expanded(arguments):
    """The files the arguments stand for (scan.FoundFile records), and whether each argument
    stood for one at least."""
    files, complete = [], True
    for argument in arguments:
        found = event_files(argument)
        if not found:
            _note(f"{_text(argument)}: " + ("the folder holds no .kvo file"
                                            if os.path.isdir(argument)
                                            else "no file matches the pattern"))
            complete = False
        files += found
    return files, complete


def _text(text):
    """A text (a header field, a file's name) as kvo prints it: as it is, or as a Python string
    literal with escapes (ascii: '\\x00', 'caf\\udce9.kvo' for a name's byte that the locale
    does not decode) where it holds a character that is not printable (a line break, a control
    byte, a terminal's escape sequence) or one that standard output's encoding cannot hold, so
    that a file's lines are its own and every file is listed."""
    if text.isprintable():
        try:
            text.encode(getattr(sys.stdout, "encoding", None) or "utf-8")
            return text
        except (UnicodeEncodeError, LookupError):
            pass
    return ascii(text)


def _shown(value):
    """A value as kvo info prints it: ? for none, times in ISO 8601, texts as _text shows
    them."""
    if value is None:
        return "?"
    if isinstance(value, datetime.datetime):
        return value.isoformat()
    if isinstance(value, str):
        return _text(value)
    return str(value)


def _csv_value(value):
    """A value of a CSV row: empty for none, times in ISO 8601, texts as _text shows them (one
    line each: csv quotes a comma or a quote, but would leave a lone carriage return or a NUL
    byte bare)."""
    if value is None:
        return ""
    return _shown(value)


def _info(options):
    out = _Output(sys.stdout)
    try:
        return _list(options, out)
    except _ReaderGone:
        return 255


def _list(options, out):
    files, complete = _expanded(options.files)
    status = 0 if complete else 1
    writer = csv.writer(out, lineterminator="\n") if options.csv else None
    if writer:
        writer.writerow(HeaderRow._fields)
    for found in files:
        row = header_row(found)
        if row.reason is not None:
            status = 1
        if writer:
            writer.writerow([_csv_value(value) for value in row])
            continue
        print(_shown(row.path), file=out)
        if row.reason is not None:
            print(f"  refused: {row.reason}", file=out)
            continue
        for name, value in row._asdict().items():
            if name not in ("path", "reason"):
                print(f"  {name}: {_shown(value)}", file=out)
    out.flush()
    return status


def _plot(options):
    folder = options.folder
    if not os.path.isdir(folder):
        _note(f"-o {folder}: no such folder")
        return 2
    files, complete = _expanded(options.files)
    status = 0 if complete else 1
    drawn = {}  # picture path -> the file it shows
    for path, _, refusal in files:
        if refusal is not None:
            _note(f"{_text(path)}: not drawn: {refusal}")
            status = 1
            continue
        name = os.path.splitext(os.path.basename(path))[0] + ".png"
        picture = os.path.join(folder, name)
        key = os.path.normcase(os.path.abspath(picture))
        if key in drawn:
            _note(f"{_text(path)}: not drawn: its picture {_text(picture)} is that of "
                  f"{_text(drawn[key])}")
            status = 1
            continue
        try:
            _draw(path, picture)
        except ImportError as error:
            _note(str(error))
            return 1
        except (OSError, ValueError) as error:
            _note(_not_drawn(path, picture, error))
            status = max(status, _failure_status(error, picture))
            continue
        drawn[key] = path
    return status


def _not_drawn(path, picture, error):
    """Why the file at ``path`` was not drawn: the input's error, or the picture's (a full
    disk, a folder that may not be written), which names the picture."""
    if not isinstance(error, OSError):
        return f"{_text(path)}: {_text(str(error))}"
    reason = error.strerror or str(error)
    if error.filename == picture:
        return f"{_text(path)}: its picture {_text(picture)}: {reason}"
    return f"{_text(path)}: {reason}"


def _draw(path, picture):
    """Draws the event file at ``path`` into the PNG ``picture``, written as the export programs
    write their output (and Event.write_sac): never over an event file, an old picture replaced
    whole or kept, a FIFO written directly."""
    read(path).plot(outfile=picture)


def _quakeml(options):
    from .event_catalog import catalog
    return _write_xml(options, catalog, "QUAKEML")


def _stationxml(options):
    from .station_inventory import inventory
    return _write_xml(options, lambda paths: inventory(paths, stations=options.stations),
                      "STATIONXML")


def _write_xml(options, make, xml_format):
    """Makes the ObsPy object of the files (a Catalog, an Inventory) and writes it through
    ObsPy's writer to ``-o``, as the export programs write their output. The notes on the
    files (left out, a coordinate taken as not given, one id for two sensor locations) go to
    standard error."""
    try:
        import obspy  # noqa: F401 - said here, once, when it is missing
    except ImportError:
        _note(f"{options.command} writes through ObsPy, which is not installed "
              "(pip install obspy; Debian does not package it)")
        return 2
    files, complete = _expanded(options.files)
    status = 0 if complete else 1
    paths = []
    for path, _, unopened in files:
        if unopened is None:
            paths.append(path)
        else:
            _note(f"{_text(path)}: left out: {unopened}")
            status = 1
    try:
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            made = make(paths)
    except (OSError, StationTableError) as error:
        _note(f"--stations: {_reason(error)}")
        return 1
    for caught_warning in caught:
        _note(str(caught_warning.message))
        if issubclass(caught_warning.category, FileLeftOut):
            status = 1
    xml = io.BytesIO()
    made.write(xml, format=xml_format)
    try:
        _kvo.write_path(os.fsencode(options.output), options.output, xml.getvalue())
    except (OSError, ValueError) as error:
        _note(f"-o {options.output}: {_reason(error)}")
        return _failure_status(error, options.output)
    return status


# The errors of writing an output that was opened: the programs end with 255 on these, and
# with 1 where the output could not be opened or was refused.
_WRITE_ERRORS = {errno.ENOSPC, errno.EIO, errno.EDQUOT, errno.EFBIG}


def _failure_status(error, output):
    """1 for a refusal (of the input, or of the output before a byte was written), 255 for a
    write of ``output`` that failed, as the export programs end."""
    written = isinstance(error, OSError) and error.filename == output
    return 255 if written and error.errno in _WRITE_ERRORS else 1


def _reason(error):
    """An error as a note says it: an OSError by its file and the system's text."""
    if isinstance(error, OSError) and error.strerror:
        return f"{error.filename}: {error.strerror}" if error.filename else error.strerror
    return str(error)
