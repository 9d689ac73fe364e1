"""A quick look at an event with matplotlib: the samples against UTC time, the codes, start and
rate in the title, the event time and the samples at the A/D converter's full scale marked."""

import io
import os

import numpy as np

from .trace import trace_codes


def full_scale(ad_bits):
    """The smallest and largest sample an A/D converter of ``ad_bits`` bits gives, or None when
    the file gives no bits or more than the 16 its samples hold (none of them is then at the
    converter's full scale)."""
    if ad_bits is None or not 1 <= ad_bits <= 16:
        return None
    return -(1 << (ad_bits - 1)), (1 << (ad_bits - 1)) - 1


def clipped_samples(event):
    """The indices of the samples at the converter's full scale (see full_scale)."""
    limits = full_scale(event.header.ad_bits)
    if limits is None:
        return np.empty(0, dtype=np.intp)
    return np.flatnonzero((event.data <= limits[0]) | (event.data >= limits[1]))


def title(event):
    """The codes (NET.STA.LOC.CHA), start and rate of an event, in one line."""
    header = event.header
    start = header.start_time
    start_text = start.strftime("%Y-%m-%dT%H:%M:%S.%f")[:-5] + "Z" if start else "no start"
    rate = header.sampling_rate
    rate_text = "no rate" if rate is None or rate <= 0 else f"{rate:g} samples/s"
    return f"{'.'.join(trace_codes(event))}  {start_text}  {rate_text}"


def event_time_place(event_time, first, last):
    """Where the event time lies against the trace's first and last sample (numpy
    datetime64): ("in", 0.0) within them, else ("before", seconds before the first) or
    ("after", seconds after the last)."""
    time = np.datetime64(event_time.replace(tzinfo=None), "ns")
    if time < first:
        return "before", (first - time) / np.timedelta64(1, "s")
    if time > last:
        return "after", (time - last) / np.timedelta64(1, "s")
    return "in", 0.0


def duration_text(seconds):
    """A span in hours, minutes and seconds to the tenth: "2 h 0 min 0.0 s", "5 min 3.5 s",
    "12.3 s"."""
    tenths = round(seconds * 10)
    hours, rest = divmod(tenths, 36000)
    minutes, tenths = divmod(rest, 600)
    text = f"{tenths / 10:.1f} s"
    if hours or minutes:
        text = f"{minutes} min {text}"
    if hours:
        text = f"{hours} h {text}"
    return text


def _mark_event_time(ax, event_time, x):
    """The event time as a dashed line where it falls in the trace; outside it, named at the
    edge it lies beyond, with how far, so that the axis keeps to the samples."""
    label = f"event time {event_time.strftime('%H:%M:%S.%f')[:-5]}"
    place, seconds = event_time_place(event_time, x[0], x[-1])
    if place == "in":
        ax.axvline(np.datetime64(event_time.replace(tzinfo=None), "ns"), color="tab:blue",
                   linestyle="--", linewidth=1, label=label)
        return
    if place == "before":
        text = f"\u25c0 {label}, {duration_text(seconds)} before the start"
        edge, align = 0, "left"
    else:
        text = f"{label}, {duration_text(seconds)} after the end \u25b6"
        edge, align = 1, "right"
    ax.annotate(text, xy=(edge, 1), xycoords="axes fraction", xytext=(4 - 8 * edge, -4),
                textcoords="offset points", ha=align, va="top", color="tab:blue")


def plot_event(event, ax=None, outfile=None):
    """Draw an event's samples (see kvo.Event.plot); returns the matplotlib Figure."""
    if event.data.size == 0:
        # As the export programs say it of a file cut right after its header.
        raise ValueError("the event holds no samples (it was read with headonly), so there is "
                         "nothing to plot" if event.truncated is None
                         else "the file holds no samples")
    try:
        import matplotlib  # noqa: F401 - said here, once, when it is missing
    except ImportError as error:
        raise ImportError("Event.plot needs matplotlib (Debian: apt-get install "
                          "python3-matplotlib; pip: pip install matplotlib)") from error
    if ax is not None:
        figure = ax.figure
    elif outfile is not None:
        # Saved, never shown: a figure of its own on the Agg canvas, whatever pyplot's
        # backend is, and nothing left open in pyplot.
        from matplotlib.backends.backend_agg import FigureCanvasAgg
        from matplotlib.figure import Figure
        figure = Figure(figsize=(10, 4), layout="constrained")
        FigureCanvasAgg(figure)
        ax = figure.add_subplot()
    else:
        import matplotlib.pyplot as pyplot
        figure, ax = pyplot.subplots(figsize=(10, 4), layout="constrained")

    header = event.header
    try:
        x = event.times("datetime64")
        ax.set_xlabel("UTC")
    except ValueError as no_times:
        # Without a rate or a start the samples still show, against their number.
        x = np.arange(event.data.size)
        ax.set_xlabel(f"sample number ({no_times})")
    ax.plot(x, event.data, color="black", linewidth=0.6)
    clipped = clipped_samples(event)
    if clipped.size:
        ax.plot(x[clipped], event.data[clipped], linestyle="none", marker="o", markersize=3,
                color="red", label=f"clipped ({clipped.size} at the {header.ad_bits}-bit "
                                   f"full scale)")
    if header.event_time is not None and np.issubdtype(x.dtype, np.datetime64):
        _mark_event_time(ax, header.event_time, x)
    ax.set_ylabel("counts")
    ax.set_title(title(event))
    if ax.get_legend_handles_labels()[0]:
        ax.legend(loc="upper right")
    if outfile is not None:
        save(figure, outfile)
    return figure


def save(figure, outfile):
    """The figure into ``outfile`` as the export programs write their output: a path through the
    host layer's guarded output (never over an event file, an old file replaced whole), a file
    object refused where it holds an event file; the type from the path's extension, PNG by
    default."""
    from . import _check_file_object, _kvo
    if not isinstance(outfile, (str, bytes, os.PathLike)):
        _check_file_object(outfile)
        figure.savefig(outfile)
        return
    path = os.fspath(outfile)
    extension = os.path.splitext(os.fsdecode(path))[1][1:].lower()
    picture = io.BytesIO()
    figure.savefig(picture, format=extension or None)
    _kvo.write_path(os.fsencode(path), path, picture.getvalue())
