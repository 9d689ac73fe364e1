"""What the Python benchmarks share: contenders timed side by side in one run, each as a ratio to
its group's floor, and the ratios of two trees (this one and an earlier commit's, each measured
in a run of its own) printed beside each other.

A group is (title, contenders), its first contender the floor: (name, function) pairs. Each
round times every contender in turn, so that a busy machine slows them alike; a contender's
figure is its median over the rounds.
"""

import json
import statistics
import sys
import time


def per_call_seconds(function, calls):
    start = time.perf_counter()
    for _ in range(calls):
        function()
    return (time.perf_counter() - start) / calls


def medians(contenders, rounds, batch_seconds=0.02):
    """The median time per call of each contender, in batches of about ``batch_seconds``."""
    calls = {name: max(1, int(batch_seconds / per_call_seconds(function, 3)))
             for name, function in contenders}
    times = {name: [] for name, _ in contenders}
    for _ in range(rounds):
        for name, function in contenders:
            times[name].append(per_call_seconds(function, calls[name]))
    return {name: statistics.median(values) for name, values in times.items()}


def print_group(title, contenders, median, unit="us"):
    """The group's table: each contender's time and its ratio to the floor (the first)."""
    scale = {"us": 1e6, "ms": 1e3}[unit]
    floor = median[contenders[0][0]]
    print(title)
    print(f"  {'':48} {'time':>11} {'ratio to the floor':>20}")
    for name, _ in contenders:
        print(f"  {name:48} {median[name] * scale:8.2f} {unit} "
              f"{median[name] / floor:19.2f}x")
    return {name: median[name] / floor for name, _ in contenders}


def save(path, figures):
    """The figures ({group title: {name: ratio}}) as JSON, for compare."""
    with open(path, "w") as file:
        json.dump(figures, file)


def compare(now_path, before_path, before_name):
    """The ratios of this tree beside those of the earlier commit's, group by group."""
    with open(now_path) as file:
        now = json.load(file)
    with open(before_path) as file:
        before = json.load(file)
    print(f"Ratios side by side: before ({before_name}) and now")
    for title, figures in now.items():
        print(f"  {title}")
        for name, ratio in figures.items():
            earlier = before.get(title, {}).get(name)
            shown = "-" if earlier is None else f"{earlier:.2f}"
            print(f"    {name:48} {shown:>8} -> {ratio:.2f}")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: side_by_side.py NOW.json BEFORE.json BEFORE_NAME")
    compare(*sys.argv[1:])
