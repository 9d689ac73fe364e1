"""Scanning a folder of event files: kvo.read_headers and kvo.header_table against a Python loop
that only opens each file of a list of paths and reads its first 207 bytes (the floor: no
checks, no fields), timed side by side; and what `kvo info --csv` takes a file beyond Python's
start.

    python3 bench/python_headers.py EVENT_FILE [FILES [ROUNDS [FIGURES.json]]]

Run by bench/python_headers.sh, which builds the module and makes the event file. FILES copies
of it (10000 by default; every tenth cut short, every hundredth made invalid) go into a
temporary folder; each round times one pass of each contender in turn, so that a busy machine
slows them alike; the figures are the medians over the rounds. `kvo info --csv` runs as its own
process over the folder and over one file of it, in turn; the difference of the medians over
FILES - 1 is its time a file. FIGURES.json receives the figures, for side_by_side.py.
"""

import importlib.util
import os
import statistics
import subprocess
import sys
import tempfile
import time

import kvo
import side_by_side


def floor_pass(paths):
    for path in paths:
        with open(path, "rb") as file:
            file.read(207)


def kvo_pass(sources):
    return sum(1 for _ in kvo.read_headers(sources))


def info_seconds(source):
    """One run of `python3 -m kvo info --csv SOURCE`, its output thrown away."""
    start = time.perf_counter()
    subprocess.run([sys.executable, "-m", "kvo", "info", "--csv", source],
                   stdout=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def main():
    source = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    data = open(source, "rb").read()
    has_pandas = importlib.util.find_spec("pandas") is not None  # header_table needs it
    with tempfile.TemporaryDirectory() as folder:
        for number in range(count):
            content = data
            if number % 10 == 9:
                content = data[:len(data) // 2]
            if number % 100 == 99:
                content = b"\x00" + data[1:]
            with open(os.path.join(folder, f"ev{number:05}.kvo"), "wb") as file:
                file.write(content)
        paths = kvo.scan.event_paths(folder)
        if len(paths) != count or kvo_pass(folder) != count:
            sys.exit("the folder does not hold the files made")
        contenders = [
            ("open and read 207 bytes of each path", lambda: floor_pass(paths)),
            ("kvo.read_headers(list of the paths)", lambda: kvo_pass(paths)),
            ("kvo.read_headers(folder)", lambda: kvo_pass(folder)),
        ]
        if has_pandas:
            contenders.append(("kvo.header_table(list of the paths)",
                               lambda: kvo.header_table(paths)))
        median = side_by_side.medians(contenders, rounds)
        all_runs, one_runs = [], []
        for _ in range(rounds):
            all_runs.append(info_seconds(folder))
            one_runs.append(info_seconds(paths[0]))
    figures = {f"{count} files, ratio to the floor": side_by_side.print_group(
        f"{count} files, median of {rounds} rounds per pass", contenders, median, unit="ms")}
    if not has_pandas:
        print("  (kvo.header_table not measured: pandas is not installed)")
    per_file = (statistics.median(all_runs) - statistics.median(one_runs)) / (count - 1)
    print(f"kvo info --csv: {per_file * 1e6:.1f} us a file beyond its start "
          f"({statistics.median(all_runs) * 1e3:.0f} ms for the folder, "
          f"{statistics.median(one_runs) * 1e3:.0f} ms for one file)")
    figures["kvo info --csv, us a file beyond its start"] = {
        "python3 -m kvo info --csv FOLDER": per_file * 1e6}
    if len(sys.argv) > 4:
        side_by_side.save(sys.argv[4], figures)


if __name__ == "__main__":
    main()
