#!/usr/bin/env python3
"""largest_files.py REPORT SOURCE KINDS [COUNT] : the hits of some kinds in a search's report
and the files they give, the largest first, where a stray giant would head the list.

REPORT is a --report of a dry run over SOURCE; KINDS the extensions to count, comma
separated. With SOURCE.files beside it (bench/make_real_mix.py writes it), each file is
named by the real file of the mix it starts, or "inside another file"; a file that a real
file of the mix is from its first byte to its last is counted as whole.
"""
import collections
import json
import os
import sys


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    report, source, kinds = sys.argv[1], sys.argv[2], set(sys.argv[3].split(','))
    count = int(sys.argv[4]) if len(sys.argv) == 5 else 3
    hits, files = collections.Counter(), []
    for line in open(report):
        r = json.loads(line)
        if r.get('type') == 'hit' and r['kind'] in kinds:
            hits[r['kind']] += 1
            if r['written']:
                files.append((r['size'], r['kind'], r['offset']))
    files.sort(reverse=True)
    lies = {}
    if os.path.exists(source + '.files'):
        for row in open(source + '.files'):
            offset, size, path = row.rstrip('\n').split('\t', 2)
            lies[int(offset)] = (int(size), path)
    whole = sum(1 for size, _, offset in files if lies.get(offset, (None,))[0] == size)
    print(f'  hits: {dict(hits)}; files: {len(files)}' +
          (f', {whole} of them a whole file of the mix' if lies else ''))
    for size, kind, offset in files[:count]:
        where = lies.get(offset, (None, 'inside another file'))[1] if lies else ''
        print(f'  largest: {kind} at {offset}, {size} bytes {where}')


if __name__ == '__main__':
    main()
