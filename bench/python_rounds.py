"""What the Python benchmarks that time whole passes share: each round times one call of each
contender in turn, so that a busy machine slows them all alike."""

import statistics
import time


def median_times(contenders, rounds):
    """The median seconds of one call of each (name, function) of ``contenders`` over
    ``rounds`` rounds, by name."""
    times = {name: [] for name, _ in contenders}
    for _ in range(rounds):
        for name, function in contenders:
            start = time.perf_counter()
            function()
            times[name].append(time.perf_counter() - start)
    return {name: statistics.median(values) for name, values in times.items()}
