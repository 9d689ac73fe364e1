"""Reading an event file into numpy: kvo.read against np.fromfile of the samples (the floor:
the bytes straight into an array, no header, no checks) and against np.loadtxt of the
`kvo2ascii /d` listing (the text route), and the fixed cost of a read: kvo.read of a small
file's bytes against np.frombuffer(...).copy() of its samples, timed side by side in one run.

    python3 bench/python_read.py EVENT_FILE LISTING SMALL_EVENT_FILE [ROUNDS [FIGURES.json]]

Run by bench/python_read.sh, which builds the module and makes the files. Each round times a
batch of calls of every contender in turn, so that a busy machine slows them all alike; the
figures are the medians over the rounds, per call. FIGURES.json receives the ratios, for
side_by_side.py.
"""

import sys

import numpy as np

import kvo
import side_by_side


def main():
    path, listing, small = sys.argv[1:4]
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 21
    event = kvo.read(path)
    small_bytes = open(small, "rb").read()
    small_event = kvo.read(small)

    def read_file_object():
        with open(path, "rb") as file:
            return kvo.read(file)

    whole_file = [
        ("np.fromfile(path, '<i2', offset=207)", lambda: np.fromfile(path, "<i2", offset=207)),
        ("kvo.read(path)", lambda: kvo.read(path)),
        ("kvo.read(open(path, 'rb'))", read_file_object),
        ("kvo.read_header(path)", lambda: kvo.read_header(path)),
        ("np.loadtxt(listing, dtype=np.int16)", lambda: np.loadtxt(listing, dtype=np.int16)),
    ]
    fixed_cost = [
        ("np.frombuffer(bytes, '<i2', offset=207).copy()",
         lambda: np.frombuffer(small_bytes, "<i2", offset=207).copy()),
        ("kvo.read(bytes)", lambda: kvo.read(small_bytes)),
        ("kvo.read(bytes).header", lambda: kvo.read(small_bytes).header),
    ]
    # Everyone must read the same samples, or the figures compare different work.
    for contenders, expected in ((whole_file, event.data), (fixed_cost, small_event.data)):
        for name, function in contenders:
            result = function()
            if isinstance(result, kvo.Event):
                result = result.data
            if isinstance(result, np.ndarray) and not np.array_equal(result, expected):
                sys.exit(f"{name} reads other samples than kvo.read")
    for checked in (event, small_event):
        if checked.data.size != checked.header.sample_count or checked.truncated:
            sys.exit("the event files are not complete")

    figures = {}
    title = (f"{path}: {event.data.size} samples ({event.data.nbytes} bytes), "
             f"median of {rounds} rounds per call")
    median = side_by_side.medians(whole_file, rounds)
    figures["whole file, ratio to np.fromfile"] = side_by_side.print_group(
        title, whole_file, median)
    read = median["kvo.read(path)"]
    floor = median[whole_file[0][0]]
    print(f"kvo.read(path) takes {read / floor:.2f}x the time of np.fromfile "
          f"(from an open file {median[whole_file[2][0]] / floor:.2f}x) "
          f"and is {median[whole_file[4][0]] / read:.0f}x faster than np.loadtxt of the listing")
    print()
    title = (f"{small}: {small_event.data.size} samples, the fixed cost of a read, "
             f"median of {rounds} rounds per call")
    figures["fixed cost, ratio to the copy"] = side_by_side.print_group(
        title, fixed_cost, side_by_side.medians(fixed_cost, rounds))
    if len(sys.argv) > 5:
        side_by_side.save(sys.argv[5], figures)


if __name__ == "__main__":
    main()
