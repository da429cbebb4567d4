#!/usr/bin/env python3
"""stray_report.py CLI SOURCE : the files `CLI --all --dry-run` would write from SOURCE, and
how many of them are strays.

With SOURCE.files beside it (bench/make_real_mix.py writes it: offset, length and path of
each real file in the mix), each file the search would write is classed by where it lies:
  whole    a file of the mix, from its first byte to its last
  inside   within one file of the mix, and its bytes a picture or sound that ImageMagick's
           identify or ffprobe reads (an icon in a theme cache, a sound in a game archive)
  stray    anything else: running on past the file it starts in, or bytes no reader takes
Without the list (random bytes) every file is a stray. Prints the time of the search, the
counts and bytes of each class, the largest size, the hits over 8 MiB, and each stray.
"""
import bisect
import json
import os
import subprocess
import sys
import tempfile
import time

BIG = 8 << 20
READERS = {'bmp': 'identify', 'jpg': 'identify', 'png': 'identify', 'gif': 'identify',
           'pcx': 'identify', 'tga': 'identify', 'tif': 'identify', 'dds': 'identify',
           'webp': 'identify'}


def readable(kind, data, tmp):
    path = os.path.join(tmp, 'probe.' + kind)
    with open(path, 'wb') as f:
        f.write(data)
    if READERS.get(kind) == 'identify':
        cmd = ['identify', '-regard-warnings', path]
    else:
        cmd = ['ffprobe', '-v', 'error', '-i', path]
    run = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return run.returncode == 0 and not run.stderr.strip()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    cli, source = sys.argv[1], sys.argv[2]
    listing = source + '.files'
    files = [l.rstrip('\n').split('\t') for l in open(listing)] if os.path.exists(listing) else []
    starts = [int(f[0]) for f in files]
    with tempfile.TemporaryDirectory() as tmp:
        report = os.path.join(tmp, 'report.jsonl')
        began = time.monotonic()
        subprocess.run([cli, '--all', '--dry-run', '--report', report, source,
                        os.path.join(tmp, 'out')], check=True, stdout=subprocess.DEVNULL)
        seconds = time.monotonic() - began
        hits = [json.loads(l) for l in open(report)]
        classes = {'whole': [0, 0], 'inside': [0, 0], 'stray': [0, 0]}
        strays, largest, big = [], 0, 0
        with open(source, 'rb') as f:
            for hit in hits:
                if hit.get('type') != 'hit' or not hit.get('written'):
                    continue
                offset, size, kind = hit['offset'], hit['size'], hit['kind']
                largest = max(largest, size)
                big += size > BIG
                verdict = 'stray'
                index = bisect.bisect_right(starts, offset) - 1
                if index >= 0:
                    start, length = starts[index], int(files[index][1])
                    if offset == start and size == length:
                        verdict = 'whole'
                    elif offset + size <= start + length:
                        f.seek(offset)
                        if readable(kind, f.read(size), tmp):
                            verdict = 'inside'
                if verdict == 'stray':
                    where = files[index][2] if index >= 0 else '-'
                    strays.append(f'  {offset}\t{kind}\t{size}\t{where}')
                classes[verdict][0] += 1
                classes[verdict][1] += size
    print(f'{source}: {seconds:.2f} s; ' + '; '.join(
        f'{name} {n} files, {b:,} bytes' for name, (n, b) in classes.items()) +
          f'; largest {largest:,} bytes; over 8 MiB: {big}')
    for line in strays:
        print(line)


if __name__ == '__main__':
    main()
