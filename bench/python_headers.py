"""Scanning a folder of event files: kvo.read_headers against a Python loop that only opens each
file of a list of paths and reads its first 207 bytes (the floor: no checks, no fields), timed
side by side.

    python3 bench/python_headers.py EVENT_FILE [FILES [ROUNDS]]

Run by bench/python_headers.sh, which builds the module and makes the event file. FILES copies
of it (10000 by default; every tenth cut short, every hundredth made invalid) go into a
temporary folder; each round times one pass of each contender in turn, so that a busy machine
slows them alike; the figures are the medians over the rounds.
"""

import os
import sys
import tempfile

import kvo
from python_rounds import median_times


def floor_pass(paths):
    for path in paths:
        with open(path, "rb") as file:
            file.read(207)


def kvo_pass(sources):
    return sum(1 for _ in kvo.read_headers(sources))


def main():
    source = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    data = open(source, "rb").read()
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
        median = median_times(contenders, rounds)
    floor = median[contenders[0][0]]
    print(f"{count} files, median of {rounds} rounds per pass")
    for name, _ in contenders:
        print(f"  {name:40} {median[name] * 1e3:8.1f} ms {median[name] / floor:6.2f}x the floor")


if __name__ == "__main__":
    main()
