#!/usr/bin/env python3
"""naming_recovery.py CLI CONTAINER... : of the files each CONTAINER holds (unpacked with
bsdtar), type by type (the extension of its name), how many come back byte for byte from
`CLI --all` (with --catalogue MEASURE_CATALOGUE when set), and how many of those carry the
extension they had. Prints one line per type and the total; the exit status is 1 when a
type that comes back has fewer than 95 % of its exact files named so.
"""
import collections
import os
import subprocess
import sys
import tempfile

# Names a file of one type may rightly take: Matroska of sound alone is mka whatever its
# name says, an OpenDocument template is its template extension.
SAME = {'mkv': {'mkv', 'mka'}, 'webm': {'webm'}}


def files_under(folder):
    for root, _, names in os.walk(folder):
        for name in sorted(names):
            yield os.path.join(root, name)


def extension(name):
    base = os.path.basename(name)
    return base.rsplit('.', 1)[-1].lower() if '.' in base else ''


def measure(cli, container, tmp, totals):
    unpack = os.path.join(tmp, 'unpack')
    os.makedirs(unpack)
    subprocess.run(['bsdtar', '-xf', container, '-C', unpack], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    originals = {}
    for path in files_under(unpack):
        originals.setdefault(open(path, 'rb').read(), extension(path))
    out = os.path.join(tmp, 'out')
    command = [cli]
    if os.environ.get('MEASURE_CATALOGUE'):
        command += ['--catalogue', os.environ['MEASURE_CATALOGUE']]
    subprocess.run(command + ['--all', container, out], check=True, stdout=subprocess.DEVNULL)
    names = collections.defaultdict(set)
    for path in files_under(out):
        data = open(path, 'rb').read()
        if data in originals:
            names[data].add(extension(path))
    for data, ext in originals.items():
        row = totals[ext]
        row[0] += 1
        if data in names:
            row[1] += 1
            if names[data] & SAME.get(ext, {ext}):
                row[2] += 1
            else:
                row[3][tuple(sorted(names[data]))] += 1


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip())
        return 2
    cli = os.path.abspath(sys.argv[1])
    totals = collections.defaultdict(lambda: [0, 0, 0, collections.Counter()])
    for container in sys.argv[2:]:
        with tempfile.TemporaryDirectory() as tmp:
            measure(cli, container, tmp, totals)
    print('%-6s %9s %6s %13s  %s' % ('type', 'originals', 'exact', 'named so', 'named otherwise'))
    failing = 0
    sums = [0, 0, 0]
    for ext, (count, exact, named, other) in sorted(totals.items()):
        share = 100.0 * named / exact if exact else 0.0
        if exact and share < 95:
            failing += 1
        sums = [sums[0] + count, sums[1] + exact, sums[2] + named]
        print('%-6s %9d %6d %6d %5.1f %%  %s' % (
            ext, count, exact, named, share,
            ', '.join('%s %d' % ('/'.join(k), n) for k, n in other.most_common())))
    print('%-6s %9d %6d %6d %5.1f %%' % ('all', sums[0], sums[1], sums[2],
                                          100.0 * sums[2] / sums[1] if sums[1] else 0.0))
    return 1 if failing else 0


if __name__ == '__main__':
    sys.exit(main())
