#!/usr/bin/env python3
"""Runs a command and prints what its reads took from files: the bytes that read, pread and
their kin returned (rchar of /proc/PID/io, all threads) and the number of those calls, and
the bytes as a multiple of SOURCE's size.

    bench/bytes_read.py SOURCE COMMAND [ARG...]

The counts are read once the command has ended, before it is reaped, so they are its whole
run (the program's own start, its catalogue and libraries included). The command's output
goes to /dev/null.
"""
import os
import subprocess
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    source = sys.argv[1]
    process = subprocess.Popen(sys.argv[2:], stdout=subprocess.DEVNULL)
    os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOWAIT)
    with open(f"/proc/{process.pid}/io") as io:
        counts = dict(line.split(": ") for line in io.read().splitlines())
    code = process.wait()
    read = int(counts["rchar"])
    size = os.path.getsize(source)
    print(f"{read} bytes in {counts['syscr']} reads: {read / size:.4f} times the source"
          f" ({size} bytes); exit {code}")


if __name__ == "__main__":
    main()
