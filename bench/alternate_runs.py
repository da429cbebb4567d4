#!/usr/bin/env python3
"""Times commands taking turns, so that a machine whose load drifts slows each alike, and
prints each one's median and spread of wall-clock seconds as JSON.

    bench/alternate_runs.py RUNS NAME=COMMAND...

Each command runs once first, untimed (a warm page cache), then RUNS times in turn with the
others; its output goes to /dev/null. A command that fails stops the script.
"""
import json
import shlex
import statistics
import subprocess
import sys
import time


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    runs = int(sys.argv[1])
    commands = [argument.split("=", 1) for argument in sys.argv[2:]]
    times = {name: [] for name, _ in commands}
    for turn in range(runs + 1):
        for name, command in commands:
            start = time.perf_counter()
            subprocess.run(shlex.split(command), check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            if turn > 0:
                times[name].append(time.perf_counter() - start)
    print(json.dumps({name: {"median": statistics.median(seconds),
                             "low": min(seconds), "high": max(seconds)}
                      for name, seconds in times.items()}))


if __name__ == "__main__":
    main()
