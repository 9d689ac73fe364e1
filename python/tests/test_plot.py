"""Event.plot: the samples against UTC time, the codes, start and rate in the title, the event
time marked, the samples at the A/D converter's full scale marked as clipped; saved as a PNG on
a figure of its own, or drawn into the caller's axes."""

import subprocess
import sys

import numpy as np
import pytest

import kvo
from conftest import EXAMPLE, MAKE_EVENT_FILE
from event_files import END_AT_START, example_with

matplotlib = pytest.importorskip("matplotlib")
from matplotlib import dates  # noqa: E402
from matplotlib.figure import Figure  # noqa: E402

AD_BITS_12 = dict(ad_bits=12)
AD_BITS_0 = dict(ad_bits=0)
NO_EVENT_TIME = dict(event_time_flag=-1)


@pytest.fixture(scope="module")
def clipped_file(tmp_path_factory):
    path = tmp_path_factory.mktemp("clipped") / "clipped.kvo"
    subprocess.run([MAKE_EVENT_FILE, "--clipped", path, "3000"], check=True)
    return path


def lines_by_label(figure):
    (ax,) = figure.axes
    return ax, {line.get_label(): line for line in ax.get_lines()}


@pytest.mark.parametrize("source, low, high", [
    ("clipped", -32768, 32767),            # 16 bits: the int16 limits
    (AD_BITS_12, -2048, 2047),          # the example's peaks pass 12 bits
    ({}, None, None),                      # 16 bits, far from full scale
    (AD_BITS_0, None, None),            # no bits given: nothing is known to be clipped
])
def test_clipped_samples_are_marked(tmp_path, clipped_file, source, low, high):
    event = kvo.read(clipped_file if source == "clipped" else example_with(**source))
    picture = tmp_path / "ev.png"
    figure = event.plot(outfile=picture)
    assert picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    ax, lines = lines_by_label(figure)
    marked = [line for label, line in lines.items() if label.startswith("clipped")]
    if low is None:
        assert marked == []
        return
    expected = np.flatnonzero((event.data <= low) | (event.data >= high))
    assert expected.size > 0
    (line,) = marked
    np.testing.assert_array_equal(line.get_ydata(), event.data[expected])
    np.testing.assert_array_equal(line.get_xdata(), event.times("datetime64")[expected])
    assert f"({expected.size} at the {event.header.ad_bits}-bit full scale)" in line.get_label()


def test_samples_against_utc_time_with_title_and_event_time():
    event = kvo.read(EXAMPLE)
    figure = event.plot(ax=Figure().add_subplot())
    ax, lines = lines_by_label(figure)
    samples = ax.get_lines()[0]
    np.testing.assert_array_equal(samples.get_ydata(), event.data)
    np.testing.assert_array_equal(samples.get_xdata(), event.times("datetime64"))
    assert ax.get_title() == "XX.PARKF..HNZ  2004-09-28T10:21:30.0Z  100 samples/s"
    assert ax.get_xlabel() == "UTC"
    (marker,) = [line for label, line in lines.items() if label.startswith("event time")]
    assert marker.get_label() == "event time 10:21:40.3"
    x = marker.get_xdata()[0]
    assert dates.date2num(x) == pytest.approx(
        dates.date2num(np.datetime64("2004-09-28T10:21:40.3")), abs=1e-9)


@pytest.mark.parametrize("event_hour, text", [
    # 2 h before the start 10:21:30.0, and 10 h after it: past the last sample, 10:22:09.99.
    (8, "\u25c0 event time 08:21:40.3, 1 h 59 min 49.7 s before the start"),
    (20, "event time 20:21:40.3, 9 h 59 min 30.3 s after the end \u25b6"),
])
def test_an_event_time_outside_the_samples_is_named_at_their_edge(event_hour, text):
    event = kvo.read(example_with(event_hour=event_hour))
    ax, lines = lines_by_label(event.plot(ax=Figure().add_subplot()))
    assert not [label for label in lines if label.startswith("event time")]
    assert [note.get_text() for note in ax.texts] == [text]
    # The axis keeps to the samples (and matplotlib's margins of 5 %).
    first, last = dates.date2num(event.times("datetime64")[[0, -1]])
    low, high = ax.get_xlim()
    assert first - 0.06 * (last - first) < low < first < last < high < last + 0.06 * (
        last - first)


def test_no_event_time_no_marker_and_no_rate_the_sample_numbers():
    figure = kvo.read(example_with(**NO_EVENT_TIME)).plot(ax=Figure().add_subplot())
    _, lines = lines_by_label(figure)
    assert not [label for label in lines if label.startswith("event time")]

    event = kvo.read(example_with(**END_AT_START))
    ax, _ = lines_by_label(event.plot(ax=Figure().add_subplot()))
    np.testing.assert_array_equal(ax.get_lines()[0].get_xdata(), np.arange(4000))
    assert ax.get_xlabel().startswith("sample number (the event gives no sampling rate")
    assert ax.get_title() == "XX.PARKF..  2004-09-28T10:21:30.0Z  no rate"


def test_saving_leaves_no_pyplot_figure_and_errors(tmp_path, monkeypatch):
    kvo.read(EXAMPLE).plot(outfile=str(tmp_path / "ev.png"))
    pyplot = sys.modules.get("matplotlib.pyplot")
    assert pyplot is None or pyplot.get_fignums() == []
    with pytest.raises(ValueError, match="headonly"):
        kvo.read(EXAMPLE, headonly=True).plot(outfile=tmp_path / "none.png")
    assert not (tmp_path / "none.png").exists()
    monkeypatch.setitem(sys.modules, "matplotlib", None)
    with pytest.raises(ImportError, match="python3-matplotlib"):
        kvo.read(EXAMPLE).plot(outfile=tmp_path / "none.png")
