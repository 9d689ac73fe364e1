"""Shared by the module's tests: the programs of the build (named by ctest in the environment),
the event files made with tools/eventgen, and kvo2ascii's own view of a file. Event files with
named fields changed are built by event_files.py."""

import os
import pathlib
import re
import subprocess
import threading

import pytest

KVO2ASCII = os.environ["KVO2ASCII"]
MAKE_EVENT_SET = os.environ["KVO2ASCII_MAKE_EVENT_SET"]
MAKE_EVENT_FILE = os.environ["KVO2ASCII_MAKE_EVENT_FILE"]
SOURCE_DIR = pathlib.Path(os.environ["KVO2ASCII_SOURCE_DIR"])
EXAMPLE = SOURCE_DIR / "examples" / "synthetic_event.kvo"
FUZZ_REGRESSIONS = SOURCE_DIR / "tests" / "fuzz_regressions" / "event_file"


@pytest.fixture(scope="session")
def comparison_set(tmp_path_factory):
    """The files of make_event_set: both versions, both counts, given and missing fields."""
    folder = tmp_path_factory.mktemp("comparison_set")
    names = subprocess.run([MAKE_EVENT_SET, folder], check=True, capture_output=True,
                           text=True).stdout.split()
    assert names, "make_event_set wrote no files"
    return [folder / name for name in names]


@pytest.fixture(scope="session")
def fuzz_seeds(tmp_path_factory):
    """The event-file seed corpus of the fuzz targets (make_event_set --fuzz-seeds)."""
    root = tmp_path_factory.mktemp("seeds")
    subprocess.run([MAKE_EVENT_SET, "--fuzz-seeds", root], check=True)
    return {path.name: path for path in sorted((root / "event_file").iterdir())}


def run_program(option, path):
    """kvo2ascii OPTION PATH, run in the file's folder: a path beginning with "/" is an option."""
    path = pathlib.Path(path)
    arguments = [KVO2ASCII] + ([option] if option else []) + [path.name]
    return subprocess.run(arguments, cwd=path.parent, capture_output=True)


REPORT_LABELS = [
    "Start Date", "Start Time", "End Time", "Number of Samples", "SPS", "Comment",
    "A/D Converter Base", "A/D Converter Bits", "Data Minimum", "Data Maximum",
    "! Sensor Information:", "Sensor Location", "Sensor Latitude", "Sensor Longitude",
    "Sensor Orientation", "! Event Information:", "Event Latitude", "Event Longitude",
    "Event Time", "Event Magnitude", "Event Depth",
]
# The report's lines in order; a text value may hold any byte but zero, a newline included.
_REPORT = re.compile(
    "! KVO Ascii Event File\n"
    + "".join(re.escape(label) + "\n" if label.startswith("!") else
              re.escape(label) + ": (.*?)\n" for label in REPORT_LABELS) + r"\Z",
    re.DOTALL)


def report_values(report):
    """The values of the header report (bytes, as kvo2ascii /h prints it) by label, as text."""
    match = _REPORT.match(report.decode("latin-1"))
    assert match, f"not a header report: {report[:200]!r}"
    labels = [label for label in REPORT_LABELS if not label.startswith("!")]
    return dict(zip(labels, match.groups()))


def unless_it_waits_on(fifo, action):
    """What ``action()`` answers, run beside the test: one that opens ``fifo`` waits there for
    a writer, so one still running after 30 s fails the test (a writer then lets it end)."""
    answers, failures = [], []

    def run():
        try:
            answers.append(action())
        except BaseException as error:  # noqa: B902 - handed to the test's own thread
            failures.append(error)

    runner = threading.Thread(target=run)
    runner.start()
    runner.join(30)
    waited = runner.is_alive()
    if waited:
        try:
            os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
        except OSError:  # the run got past the FIFO after all
            pass
        runner.join()
    assert not waited, f"{fifo} was opened: the run waited for a writer"
    if failures:
        raise failures[0]
    return answers[0]
