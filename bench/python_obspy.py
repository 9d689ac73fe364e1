"""Many event files into ObsPy's objects, timed side by side in one run:

- kvo.read_stream of STREAM_FILES event files against obspy.read(format="MSEED") of the same
  files written as miniSEED (by Event.write_mseed, one file each), and obspy.read of the event
  files through the plugin (format="KVO");
- kvo.catalog and kvo.inventory of TABLE_FILES event files against kvo.header_table of them.

    python bench/python_obspy.py EVENT_FILE [ROUNDS [STREAM_FILES [TABLE_FILES]]]

Run by bench/python_obspy.sh, which builds the module and makes the event file, with the
interpreter of ObsPy's venv. The copies of EVENT_FILE (defaults 200 and 2000) go into a
temporary folder, each with a station of its own among 20 (its sensor location) and one of 5
origins (its event hour), so that the Stream holds 20 ids and the Catalog 5 events. Each round
times one call of each contender in turn, so that a busy machine slows them alike; the figures
are the medians over the rounds (21 by default). No thresholds: the figures are for reading
beside the goals (read_stream at most 0.5x ObsPy's miniSEED read, catalog and inventory at
most 2x header_table).
"""

import os
import sys
import tempfile
import warnings

import obspy

import kvo
import side_by_side

HEADER = 7  # the prefix before the header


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


def show(title, contenders, median, base):
    print(title)
    for name, _ in contenders:
        print(f"  {name:52} {median[name] * 1e3:8.1f} ms {median[name] / median[base]:6.2f}x")


def main():
    source = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    stream_files = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    table_files = int(sys.argv[4]) if len(sys.argv) > 4 else 2000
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
    show(f"{stream_files} files of {len(data)} bytes into one Stream, median of {rounds} rounds "
         "(goal: read_stream at most 0.50x)", stream_contenders, stream_median,
         stream_contenders[0][0])
    show(f"{table_files} files into a Catalog and an Inventory, median of {max(1, rounds // 4)} "
         "rounds (goal: at most 2.00x)", table_contenders, table_median,
         table_contenders[0][0])


if __name__ == "__main__":
    main()
