#!/usr/bin/env python3
"""Writes a source made of real files: the regular files of at most 8 MiB under /usr/bin,
/usr/lib and /usr/share, concatenated in a seeded random order and cut at SIZE bytes.

    bench/make_real_mix.py OUT SIZE [SEED]

SIZE takes the suffixes K, M and G (powers of 1024). The same machine and seed give the same
bytes; the list of files is printed to OUT.files (offset, length, path), so that a figure can
be traced to the file a hit lies in.
"""
import os
import random
import sys

ROOTS = ("/usr/bin", "/usr/lib", "/usr/share")
MOST = 8 * 1024 * 1024


def parse_size(text):
    scale = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    if text[-1:].upper() in scale:
        return int(text[:-1]) * scale[text[-1:].upper()]
    return int(text)


def regular_files():
    found = []
    for root in ROOTS:
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                try:
                    if os.path.islink(path) or not os.path.isfile(path):
                        continue
                    size = os.path.getsize(path)
                except OSError:
                    continue
                if 0 < size <= MOST:
                    found.append(path)
    return sorted(found)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    out, size = sys.argv[1], parse_size(sys.argv[2])
    seed = int(sys.argv[3]) if len(sys.argv) == 4 else 1
    files = regular_files()
    random.Random(seed).shuffle(files)
    written = 0
    with open(out, "wb") as sink, open(out + ".files", "w") as listing:
        for path in files:
            if written >= size:
                break
            try:
                with open(path, "rb") as f:
                    data = f.read(size - written)
            except OSError:
                continue
            listing.write(f"{written}\t{len(data)}\t{path}\n")
            sink.write(data)
            written += len(data)
    if written < size:
        sys.exit(f"make_real_mix.py: only {written} bytes of files under {', '.join(ROOTS)}")


if __name__ == "__main__":
    main()
