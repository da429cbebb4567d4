#!/usr/bin/env python3
"""office_program_recovery.py CLI DETECT CORPUS CONTAINER[:EXTENTS]... : the recovery of the
office, archive, program, font, icon and link kinds from containers, and the types their
walkers name.

CORPUS is the folder bench/make_office_program_corpus.sh made: a folder a kind, each file
named with the extension of the type it is. Each CONTAINER (a tar or a file system image
holding those files among filler) is carved with `CLI --all` (the shipped catalogue); an
original is exact when a written file has its bytes. For an image, EXTENTS names a file of
lines "NAME<TAB>RUNS" (how many runs of blocks the file system gave each file): only the
originals that lie in one run count, as a carver without the file system can only get
those. DETECT is bench's vantrelo-detected-types: it walks every original with its kind's
walker, and the type it names must be the original's extension. Prints a line a kind:
exact of those in one run per container, and the typed share.
"""
import collections
import hashlib
import os
import subprocess
import sys
import tempfile

WALKERS = {'doc': 'ole', 'rar': 'rar', 'elf': 'elf', 'exe': 'pe', 'ttf': 'sfnt', 'otf': 'sfnt',
           'ttc': 'ttc', 'woff': 'woff', 'woff2': 'woff2', 'cab': 'cab', 'chm': 'chm',
           'icns': 'icns', 'lnk': 'lnk'}
# Walkers that name no type: their row's extension is the type.
UNNAMED = {'rar', 'cab', 'chm', 'icns', 'lnk'}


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


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    cli, detect, corpus = sys.argv[1:4]
    known = originals(corpus)
    rows = collections.defaultdict(list)
    missed = collections.defaultdict(list)
    for argument in sys.argv[4:]:
        container, _, extents = argument.partition(':')
        runs = {}
        if extents:
            for line in open(extents):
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
                missed[kind].append(f'{os.path.basename(container)}:{name}')
        for kind in sorted(WALKERS):
            rows[kind].append(counts[kind])
    print('kind\t' + '\t'.join(os.path.basename(a.partition(':')[0]) for a in sys.argv[4:]) +
          '\ttyped')
    for kind in sorted(WALKERS):
        folder = os.path.join(corpus, kind)
        files = sorted(os.path.join(folder, n) for n in os.listdir(folder))
        typed = 0
        if files:
            lines = subprocess.run([detect, WALKERS[kind]] + files, capture_output=True,
                                   text=True).stdout.splitlines()
            for line in lines:
                status, _, named, path = line.split('\t', 3)
                expected = path.rsplit('.', 1)[-1]
                if status == 'holds' and (named == expected or
                                          (kind in UNNAMED and named == '-')):
                    typed += 1
                elif status == 'holds':
                    missed[kind].append(f'typed {named}: {os.path.basename(path)}')
        cells = [f'{exact} of {total}' + (f' ({100 * exact / total:.1f} %)' if total else '')
                 for total, exact in rows[kind]]
        share = f'{typed} of {len(files)}' + (f' ({100 * typed / len(files):.1f} %)'
                                               if files else '')
        print(f'{kind}\t' + '\t'.join(cells) + f'\t{share}')
    for kind in sorted(missed):
        for what in missed[kind][:12]:
            print(f'  {kind} missed: {what}')


if __name__ == '__main__':
    main()
