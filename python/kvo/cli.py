"""The command kvo: the headers of event files (kvo info) and a picture of each (kvo plot).

    kvo info [--csv] FILE...     the header of each file; --csv: one row a file
    kvo plot [-o DIR] FILE...    a PNG of each file's samples, named after the file

A FILE that is a folder stands for its .kvo files (any case); a quoted glob pattern for its
matches. Exit status: 0 when every file was read (and, for plot, drawn); 1 when a file was
refused, is missing, cannot be read or drawn, a folder or pattern stood for no file, or
matplotlib is missing (every other file is still listed or drawn), or standard output is a
file of the command line or an event file; 2 for a bad command line; 255 when a write to
standard output failed.
"""

import argparse
import csv
import datetime
import errno
import os
import sys

from . import __version__, _kvo, read
from .scan import HeaderRow, event_paths, read_header_row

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
        print(f"{PROGRAM}: name a command: info or plot", file=sys.stderr)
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
    return parser


def _note(text):
    print(f"{PROGRAM}: {text}", file=sys.stderr)


def _expanded(arguments):
    """The files the arguments stand for, and whether each argument stood for one at least."""
    paths, complete = [], True
    for argument in arguments:
        found = event_paths(argument)
        if not found:
            _note(f"{argument}: " + ("the folder holds no .kvo file" if os.path.isdir(argument)
                                     else "no file matches the pattern"))
            complete = False
        paths += found
    return paths, complete


def _shown(value):
    """A value as kvo info prints it: ? for none, times in ISO 8601, texts escaped where they
    hold characters that are not printable."""
    if value is None:
        return "?"
    if isinstance(value, datetime.datetime):
        return value.isoformat()
    if isinstance(value, str) and not value.isprintable():
        return ascii(value)
    return str(value)


def _csv_value(value):
    if value is None:
        return ""
    if isinstance(value, datetime.datetime):
        return value.isoformat()
    return str(value)


def _info(options):
    out = _Output(sys.stdout)
    try:
        return _list(options, out)
    except _ReaderGone:
        return 255


def _list(options, out):
    paths, complete = _expanded(options.files)
    status = 0 if complete else 1
    writer = csv.writer(out, lineterminator="\n") if options.csv else None
    if writer:
        writer.writerow(HeaderRow._fields)
    for path in paths:
        row = read_header_row(path)
        if row.reason is not None:
            status = 1
        if writer:
            writer.writerow([_csv_value(value) for value in row])
            continue
        print(path, file=out)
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
    paths, complete = _expanded(options.files)
    status = 0 if complete else 1
    drawn = {}  # picture path -> the file it shows
    for path in paths:
        name = os.path.splitext(os.path.basename(path))[0] + ".png"
        picture = os.path.join(folder, name)
        key = os.path.normcase(os.path.abspath(picture))
        if key in drawn:
            _note(f"{path}: not drawn: its picture {picture} is that of {drawn[key]}")
            status = 1
            continue
        try:
            _draw(path, picture)
        except ImportError as error:
            _note(str(error))
            return 1
        except (OSError, ValueError) as error:
            reason = error.strerror if isinstance(error, OSError) and error.strerror else error
            _note(f"{path}: {reason}")
            status = 1
            continue
        drawn[key] = path
    return status


def _draw(path, picture):
    """Draws the event file at ``path`` into the PNG ``picture``, written as the export programs
    write their output (and Event.write_sac): never over an event file, an old picture replaced
    whole or kept, a FIFO written directly."""
    read(path).plot(outfile=picture)
