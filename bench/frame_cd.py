#!/usr/bin/env python3
"""Frames a file's bytes as raw CD sectors of 2,352 bytes, for the sources benchmark: sync,
header with the sector's address, and 2,048 bytes of the file in each Mode 1 or Mode 2
Form 1 sector. The error codes are left zero (vantrelo does not read them).

    bench/frame_cd.py mode1|form1 IN OUT
"""
import sys


def bcd(value):
    return (value // 10) << 4 | value % 10


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("mode1", "form1"):
        sys.exit(__doc__)
    mode2 = sys.argv[1] == "form1"
    sync = b"\x00" + b"\xff" * 10 + b"\x00"
    subheader = bytes([0, 0, 0x08, 0]) * 2 if mode2 else b""
    tail = bytes(2352 - 16 - len(subheader) - 2048)
    with open(sys.argv[2], "rb") as source, open(sys.argv[3], "wb") as out:
        lba = 0
        while True:
            data = source.read(2048)
            if not data:
                break
            address = lba + 150
            header = bytes([bcd(address // 4500), bcd(address // 75 % 60), bcd(address % 75),
                            2 if mode2 else 1])
            out.write(sync + header + subheader + data.ljust(2048, b"\x00") + tail)
            lba += 1


if __name__ == "__main__":
    main()
