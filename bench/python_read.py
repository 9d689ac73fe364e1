"""Reading an event file into numpy: kvo.read against np.fromfile of the samples (the floor:
the bytes straight into an array, no header, no checks) and against np.loadtxt of the
`kvo2ascii /d` listing (the text route), timed side by side in one run.

    python3 bench/python_read.py EVENT_FILE LISTING [ROUNDS]

Run by bench/python_read.sh, which builds the module and makes the files. Each round times a
batch of calls of every contender in turn, so that a busy machine slows them all alike; the
figures are the medians over the rounds, per call.
"""

import statistics
import sys
import time

import numpy as np

import kvo


def per_call_seconds(function, calls):
    start = time.perf_counter()
    for _ in range(calls):
        function()
    return (time.perf_counter() - start) / calls


def main():
    path, listing = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 21
    event = kvo.read(path)

    def read_file_object():
        with open(path, "rb") as file:
            return kvo.read(file)

    floor = ("np.fromfile(path, '<i2', offset=207)",
             lambda: np.fromfile(path, "<i2", offset=207))
    contenders = [
        floor,
        ("kvo.read(path)", lambda: kvo.read(path)),
        ("kvo.read(open(path, 'rb'))", read_file_object),
        ("kvo.read_header(path)", lambda: kvo.read_header(path)),
        ("np.loadtxt(listing, dtype=np.int16)", lambda: np.loadtxt(listing, dtype=np.int16)),
    ]
    # Everyone must read the same samples, or the figures compare different work.
    for name, function in contenders:
        result = function()
        if isinstance(result, kvo.Event):
            result = result.data
        if isinstance(result, np.ndarray) and not np.array_equal(result, event.data):
            sys.exit(f"{name} reads other samples than kvo.read")
    if event.data.size != event.header.sample_count or event.truncated:
        sys.exit(f"{path} is not a complete event file")

    # Batches of about 20 ms each, sized by one call of every contender.
    calls = {name: max(1, int(0.02 / per_call_seconds(function, 3)))
             for name, function in contenders}
    times = {name: [] for name, _ in contenders}
    for _ in range(rounds):
        for name, function in contenders:
            times[name].append(per_call_seconds(function, calls[name]))
    median = {name: statistics.median(values) for name, values in times.items()}

    print(f"{path}: {event.data.size} samples ({event.data.nbytes} bytes), "
          f"median of {rounds} rounds per call")
    print(f"  {'':40} {'time':>11} {'ratio to the floor':>20}")
    for name, _ in contenders:
        print(f"  {name:40} {median[name] * 1e6:8.1f} us {median[name] / median[floor[0]]:19.2f}x")
    read = median["kvo.read(path)"]
    from_file = median["kvo.read(open(path, 'rb'))"]
    print(f"kvo.read(path) takes {read / median[floor[0]]:.2f}x the time of np.fromfile "
          f"(from an open file {from_file / median[floor[0]]:.2f}x) "
          f"and is {median['np.loadtxt(listing, dtype=np.int16)'] / read:.0f}x faster than "
          "np.loadtxt of the listing")


if __name__ == "__main__":
    main()
