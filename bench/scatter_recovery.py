#!/usr/bin/env python3
"""scatter_recovery.py CLI [--megabytes N] [--copies K] [--seed S] [--keep DIR] FILE_OR_DIR...

Lays real files at random offsets in random bytes and carves the result with `CLI --all`
(the catalogue beside CLI, or MEASURE_CATALOGUE), then prints how many of the laid files
came back byte for byte, how many bytes were written against the bytes laid, and how many
written files are none of the laid ones (stray or inner hits). Each real file (of a shipped
kind, by its extension) is laid K times; the files never overlap, and each is cut from the
random bytes around it by at least 512 bytes so that no laid file ends where another begins.
"""
import argparse
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile

KINDS = {'bmp', 'jpg', 'jpeg', 'png', 'gif', 'pcx', 'tga', 'tif', 'tiff', 'dds', 'wav', 'ogg',
         'au', 'aif', 'aiff', 'aifc', 'wma', 'wmv', 'voc', 'mid', 'mp3', 'xm', 'avi', 'smk', 'bik'}


def real_files(paths):
    for path in paths:
        if os.path.isdir(path):
            for root, _, names in os.walk(path):
                for name in sorted(names):
                    yield os.path.join(root, name)
        else:
            yield path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('cli')
    parser.add_argument('inputs', nargs='+')
    parser.add_argument('--megabytes', type=int, default=300)
    parser.add_argument('--copies', type=int, default=4)
    parser.add_argument('--seed', type=int, default=1)
    parser.add_argument('--keep', help='leave the source and the outputs in this folder')
    args = parser.parse_args()

    files = []
    for path in real_files(args.inputs):
        ext = path.rsplit('.', 1)[-1].lower() if '.' in os.path.basename(path) else ''
        if ext in KINDS:
            with open(path, 'rb') as f:
                files.append((path, f.read()))
    if not files:
        sys.exit('scatter_recovery.py: no real files of a shipped kind given')

    rng = random.Random(args.seed)
    size = args.megabytes * 1000 * 1000
    laid = [data for _, data in files for _ in range(args.copies)]
    rng.shuffle(laid)
    embedded = sum(len(d) for d in laid)
    if embedded * 2 > size:
        sys.exit('scatter_recovery.py: too little room; give more --megabytes')
    # Random gaps that add up to the room left, each at least 512 bytes.
    room = size - embedded - 512 * (len(laid) + 1)
    cuts = sorted(rng.randrange(room) for _ in range(len(laid)))
    gaps = [b - a + 512 for a, b in zip([0] + cuts, cuts + [room])]

    work = args.keep or tempfile.mkdtemp(prefix='vantrelo-scatter-')
    os.makedirs(work, exist_ok=True)
    source = os.path.join(work, 'source.bin')
    out = os.path.join(work, 'out')
    shutil.rmtree(out, ignore_errors=True)
    wanted = {}
    with open(source, 'wb') as f:
        for gap, data in zip(gaps, laid + [b'']):
            f.write(rng.randbytes(gap))
            if data:
                h = hashlib.sha256(data).hexdigest()
                wanted[h] = wanted.get(h, 0) + 1
                f.write(data)

    command = [args.cli]
    if os.environ.get('MEASURE_CATALOGUE'):
        command += ['--catalogue', os.environ['MEASURE_CATALOGUE']]
    run = subprocess.run(command + ['--all', source, out], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f'scatter_recovery.py: {args.cli} exited {run.returncode}: {run.stderr.strip()}')

    written = 0
    count = 0
    stray = 0
    exact = 0
    for name in sorted(os.listdir(out)):
        with open(os.path.join(out, name), 'rb') as f:
            data = f.read()
        count += 1
        written += len(data)
        h = hashlib.sha256(data).hexdigest()
        if wanted.get(h, 0) > 0:
            wanted[h] -= 1
            exact += 1
        else:
            stray += 1
    print(f'source: {size} bytes, {len(laid)} real files laid ({len(files)} distinct), '
          f'{embedded} bytes of them')
    print(f'written: {count} files, {written} bytes ({written / embedded:.2f} x the bytes laid)')
    print(f'exact: {exact} of {len(laid)} ({100.0 * exact / len(laid):.1f}%); '
          f'other files: {stray}')
    missed = {}
    for path, data in files:
        h = hashlib.sha256(data).hexdigest()
        if wanted.get(h, 0) > 0:
            missed[os.path.basename(path)] = wanted[h]
    if missed:
        print('not back exact: ' + ', '.join(f'{n} x{k}' for n, k in sorted(missed.items())))
    if not args.keep:
        shutil.rmtree(work)


if __name__ == '__main__':
    main()
