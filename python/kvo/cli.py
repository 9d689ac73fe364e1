"""The command kvo: the headers of event files (kvo info) and a picture of each (kvo plot).

    kvo info [--csv] FILE...     the header of each file; --csv: one row a file
    kvo plot [-o DIR] FILE...    a PNG of each file's samples, named after the file

A FILE that is a folder stands for its .kvo files (any case); a quoted glob pattern for its
matches. Exit status: 0 when every file was read (and, for plot, drawn); 1 when a file was
refused, is missing, cannot be read or drawn, a folder or pattern stood for no file, or
matplotlib is missing (every other file is still listed or drawn); 2 for a bad command line.
"""

import argparse
import csv
import datetime
import io
import os
import stat
import sys

from . import __version__, _kvo, read
from .scan import HeaderRow, event_files, header_row

PROGRAM = "kvo"


def main(argv=None):
    """Run the command with ``argv`` (default: sys.argv[1:]); returns the exit status."""
    parser = _parser()
    try:
        options = parser.parse_args(sys.argv[1:] if argv is None else argv)
    except SystemExit as exit_request:  # argparse's usage message, or --help/--version
        return exit_request.code if isinstance(exit_request.code, int) else 2
    if options.command is None:
        parser.print_usage(sys.stderr)
        print(f"{PROGRAM}: name a command: info or plot", file=sys.stderr)
        return 2
    try:
        return options.run(options)
    except BrokenPipeError:
        # The reader went away (kvo info ... | head): nothing more to say, to anyone.
        sys.stdout = open(os.devnull, "w")
        return 1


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
    """The files the arguments stand for (scan.FoundFile records), and whether each argument
    stood for one at least."""
    files, complete = [], True
    for argument in arguments:
        found = event_files(argument)
        if not found:
            _note(f"{argument}: " + ("the folder holds no .kvo file" if os.path.isdir(argument)
                                     else "no file matches the pattern"))
            complete = False
        files += found
    return files, complete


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
    files, complete = _expanded(options.files)
    status = 0 if complete else 1
    writer = csv.writer(sys.stdout, lineterminator="\n") if options.csv else None
    if writer:
        writer.writerow(HeaderRow._fields)
    for found in files:
        row = header_row(found)
        if row.reason is not None:
            status = 1
        if writer:
            writer.writerow([_csv_value(value) for value in row])
            continue
        print(row.path)
        if row.reason is not None:
            print(f"  refused: {row.reason}")
            continue
        for name, value in row._asdict().items():
            if name not in ("path", "reason"):
                print(f"  {name}: {_shown(value)}")
    sys.stdout.flush()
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
            _note(f"{path}: not drawn: {refusal}")
            status = 1
            continue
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
    write their output (and Event.write_sac): an old picture replaced whole or kept, a FIFO
    written directly."""
    event = read(path)
    if _is_event_file(picture):
        raise ValueError(f"its picture {picture} would replace an event file")
    png = io.BytesIO()
    event.plot(outfile=png)
    _kvo.write_path(os.fsencode(picture), picture, png.getvalue())


def _is_event_file(path):
    """Whether ``path`` is a regular file that holds an event file, as the writer checks before
    it opens anything (a FIFO is never opened here: that would wait for a writer)."""
    try:
        if not stat.S_ISREG(os.stat(path).st_mode):
            return False
        read(path, headonly=True)
    except (OSError, ValueError):
        return False
    return True
