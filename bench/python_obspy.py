"""Many event files into ObsPy's objects, timed side by side in one run:

- kvo.read_stream of STREAM_FILES event files against obspy.read(format="MSEED") of the same
  files written as miniSEED (by Event.write_mseed, one file each), and obspy.read of the event
  files through the plugin (format="KVO");
- kvo.catalog and kvo.inventory of TABLE_FILES event files against kvo.header_table of them.

    python bench/python_obspy.py EVENT_FILE [ROUNDS [FIGURES.json]]

Run by bench/python_obspy.sh, which builds the module and makes the event file, with the
interpreter of ObsPy's venv. The copies of EVENT_FILE (STREAM_FILES and TABLE_FILES of them)
go into a temporary folder, each with a station of its own among 20 (its sensor location) and
one of 5 origins (its event hour), so that the Stream holds 20 ids and the Catalog 5 events.
Each round times one call of each contender in turn, so that a busy machine slows them alike;
the figures are the medians over the rounds (21 by default). No thresholds: the figures are
for reading beside the goals (read_stream at most 0.5x ObsPy's miniSEED read, catalog and
inventory at most 2x header_table). FIGURES.json receives the ratios, for side_by_side.py.
"""

import os
import sys
import tempfile
import warnings

import obspy

import kvo
import side_by_side

HEADER = 7  # the prefix before the header
STREAM_FILES = 200
TABLE_FILES = 2000


def varied(data, number):
    """The event file's bytes with the station and the origin of copy ``number``."""
    data = bytearray(data)
    location = f"STA{number % 20:02d} BENCH".ljust(15, "\0")
    data[HEADER + 50:HEADER + 80] = b"".join(bytes([ord(c), 0]) for c in location)
    data[HEADER + 95] = 6 + number % 5  # the event hour: 5 origins
    return bytes(data)


def make_files(folder, data, count, mseed):
    """``count`` varied copies in ``folder`` (and each as miniSEED, when ``mseed``)."""
    os.makedirs(folder)
    for number in range(count):
        path = os.path.join(folder, f"ev{number:05}.kvo")
        with open(path, "wb") as file:
            file.write(varied(data, number))
        if mseed:
            kvo.read(path).write_mseed(path[:-4] + ".mseed")


def main():
    source = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    stream_files, table_files = STREAM_FILES, TABLE_FILES
    data = open(source, "rb").read()
    warnings.simplefilter("error")  # a note would mean the files are not what they should be
    with tempfile.TemporaryDirectory() as top:
        streams, tables = os.path.join(top, "streams"), os.path.join(top, "tables")
        make_files(streams, data, stream_files, mseed=True)
        make_files(tables, data, table_files, mseed=False)
        kvo_pattern = os.path.join(streams, "*.kvo")
        mseed_pattern = os.path.join(streams, "*.mseed")

        # Everyone must read the same traces, or the figures compare different work.
        ours, theirs = kvo.read_stream(streams), obspy.read(mseed_pattern, format="MSEED")
        theirs.sort()
        if len(ours) != stream_files or [t.id for t in ours] != [t.id for t in theirs] or \
                any((a.data != b.data).any() for a, b in zip(ours, theirs)):
            sys.exit("read_stream and ObsPy's miniSEED read give other traces")
        if len(kvo.catalog(tables)) != 5 or len(kvo.inventory(tables).get_contents()[
                "channels"]) != 20 or len(kvo.header_table(tables)) != table_files:
            sys.exit("the catalog, the inventory or the table is not of the files made")

        stream_contenders = [
            ('obspy.read(pattern, format="MSEED")',
             lambda: obspy.read(mseed_pattern, format="MSEED")),
            ("kvo.read_stream(folder)", lambda: kvo.read_stream(streams)),
            ('obspy.read(pattern, format="KVO")', lambda: obspy.read(kvo_pattern, format="KVO")),
        ]
        table_contenders = [
            ("kvo.header_table(folder)", lambda: kvo.header_table(tables)),
            ("kvo.catalog(folder)", lambda: kvo.catalog(tables)),
            ("kvo.inventory(folder)", lambda: kvo.inventory(tables)),
        ]
        stream_median = side_by_side.medians(stream_contenders, rounds)
        table_median = side_by_side.medians(table_contenders, max(1, rounds // 4))

    print(f"ObsPy {obspy.__version__}, kvo {kvo.__version__}; medians per call")
    figures = {}
    figures[f"{stream_files} files into one Stream, ratio to ObsPy's miniSEED read"] = \
        side_by_side.print_group(
            f"{stream_files} files of {len(data)} bytes into one Stream, median of {rounds} "
            "rounds (goal: read_stream at most 0.50x)", stream_contenders, stream_median, "ms")
    figures[f"{table_files} files into a Catalog and an Inventory, ratio to header_table"] = \
        side_by_side.print_group(
            f"{table_files} files into a Catalog and an Inventory, median of "
            f"{max(1, rounds // 4)} rounds (goal: at most 2.00x)", table_contenders,
            table_median, "ms")
    if len(sys.argv) > 3:
        side_by_side.save(sys.argv[3], figures)


if __name__ == "__main__":
    main()
