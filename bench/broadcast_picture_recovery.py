#!/usr/bin/env python3
"""broadcast_picture_recovery.py CLI DETECT CORPUS CONTAINER[:RUNS]... : the recovery of the
transport stream, program stream, Flash, HEIF, AVIF, JPEG 2000 and old QuickTime kinds from
containers, of the ISO media and Matroska files beside them, and the types the walkers name.

CORPUS is the folder bench/make_broadcast_picture_corpus.sh made: a folder a kind, each file
named with the extension of the type it is. Each CONTAINER (a tar or a file system image that
holds those files among filler) is carved with `CLI --all` (the shipped catalogue); an
original is exact when a written file has its bytes. For an image, RUNS names a file of
lines "NAME<TAB>RUNS" (how many runs of blocks the file system gave each file): only the
originals that lie in one run count, as a carver without the file system can get only those.
DETECT is bench's vantrelo-detected-types: it walks each original with its kind's walker,
which must name the original's extension. Prints a line a kind: exact of those in one run
per container, and the share of the right type; then what was missed.
"""
import collections
import hashlib
import os
import subprocess
import sys
import tempfile

# The walker that sizes each folder's files (the mp4 folder holds m4v and 3g2 too, by brand).
WALKERS = {'ts': 'mpegts', 'm2ts': 'mpegts', 'mpg': 'mpegps', 'flv': 'flv', 'swf': 'swf',
           'mov': 'qt', 'mp4': 'isobmff', 'mka': 'mkv', 'heic': 'heic', 'avif': 'avif',
           'jp2': 'jp2', 'j2k': 'j2k'}
# The type a walker names for a file's extension, where it is not the extension itself.
TYPES = {'vob': 'mpg'}


def digest(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).digest()


def originals(corpus):
    found = {}
    for kind in sorted(os.listdir(corpus)):
        folder = os.path.join(corpus, kind)
        for name in sorted(os.listdir(folder)):
            found.setdefault(digest(os.path.join(folder, name)), (kind, name))
    return found


def carve(cli, container):
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([cli, '--all', '--quiet', container, os.path.join(out, 'out')],
                       check=True)
        got = set()
        for root, _, names in os.walk(out):
            for name in names:
                got.add(digest(os.path.join(root, name)))
        return got


def typed(detect, corpus, kind, missed):
    folder = os.path.join(corpus, kind)
    files = sorted(os.path.join(folder, n) for n in os.listdir(folder))
    right = 0
    lines = subprocess.run([detect, WALKERS[kind]] + files, capture_output=True,
                           text=True).stdout.splitlines()
    for line in lines:
        status, _, named, path = line.split('\t', 3)
        extension = path.rsplit('.', 1)[-1]
        if status == 'holds' and named == TYPES.get(extension, extension):
            right += 1
        else:
            missed[kind].append(f'typed {status} {named}: {os.path.basename(path)}')
    return right, len(files)


def share(part, whole):
    return f'{part} of {whole}' + (f' ({100 * part / whole:.1f} %)' if whole else '')


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    cli, detect, corpus = sys.argv[1:4]
    known = originals(corpus)
    cells = collections.defaultdict(list)
    missed = collections.defaultdict(list)
    containers = []
    for argument in sys.argv[4:]:
        container, _, runs_file = argument.partition(':')
        containers.append(os.path.basename(container))
        runs = {}
        if runs_file:
            for line in open(runs_file):
                name, count = line.rstrip('\n').split('\t')
                runs[name] = int(count)
        got = carve(cli, container)
        counts = collections.defaultdict(lambda: [0, 0])
        for data, (kind, name) in known.items():
            if runs and runs.get(f'{kind}_{name}', 1) != 1:
                continue
            counts[kind][0] += 1
            if data in got:
                counts[kind][1] += 1
            else:
                missed[kind].append(f'{containers[-1]}: {name}')
        for kind in sorted(WALKERS):
            cells[kind].append(share(counts[kind][1], counts[kind][0]))
    print('kind\t' + '\t'.join(containers) + '\ttype named')
    for kind in sorted(WALKERS):
        print(f'{kind}\t' + '\t'.join(cells[kind]) + '\t' +
              share(*typed(detect, corpus, kind, missed)))
    for kind in sorted(missed):
        for what in missed[kind][:12]:
            print(f'  {kind} missed: {what}')


if __name__ == '__main__':
    main()
