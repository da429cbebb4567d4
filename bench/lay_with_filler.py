#!/usr/bin/env python3
"""lay_with_filler.py CORPUS OUT_DIR [SEED] : a corpus's files laid among filler in a tar and
an ext4 image, as a carver meets them on a disk.

CORPUS holds a folder a kind. Writes OUT_DIR/files.tar and OUT_DIR/files.ext4 (mkfs.ext4 -d)
of one folder in which each corpus file (named NNNN.EXT) follows a filler file of 1 to 64 KiB
of random bytes (every third of zeros), in a seeded order; OUT_DIR/names, the lines
"NNNN.EXT<TAB>KIND_NAME"; and OUT_DIR/files.ext4.runs, the lines "KIND_NAME<TAB>RUNS": how many
runs of blocks the image gave each file (one when its blocks follow each other on the disk
as in the file; debugfs tells the extents). Needs tar, mkfs.ext4 and debugfs (e2fsprogs).
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile


def lay(corpus, flat, seed):
    rng = random.Random(seed)
    files = [(kind, name) for kind in sorted(os.listdir(corpus))
             for name in sorted(os.listdir(os.path.join(corpus, kind)))]
    rng.shuffle(files)
    names = {}
    for n, (kind, name) in enumerate(files):
        size = rng.randrange(1024, 65536)
        filler = bytes(size) if n % 3 == 0 else rng.randbytes(size)
        with open(os.path.join(flat, f'{n:04d}_filler.bin'), 'wb') as f:
            f.write(filler)
        laid = f'{n:04d}.{name.rsplit(".", 1)[-1]}'
        shutil.copy(os.path.join(corpus, kind, name), os.path.join(flat, laid))
        names[laid] = f'{kind}_{name}'
    return names


def runs(image, names, flat):
    commands = ''.join(f'ex "/{n}"\n' for n in sorted(names))
    out = subprocess.run(['debugfs', '-f', '-', image], input=commands, capture_output=True,
                         text=True).stdout
    extents, current = {}, None
    for line in out.splitlines():
        m = re.match(r'debugfs:\s+ex "/(.*)"', line)
        if m:
            current = m.group(1)
            extents[current] = []
            continue
        m = re.match(r'\s*\d+/\s*\d+\s+\d+/\s*\d+\s+(\d+)\s*-\s*(\d+)\s+(\d+)\s*-\s*(\d+)', line)
        if m and current is not None:
            extents[current].append(tuple(int(g) for g in m.groups()))
    counted = {}
    for laid, name in names.items():
        blocks = (os.path.getsize(os.path.join(flat, laid)) + 4095) // 4096
        # Leaf extents only: those whose logical and physical ranges are as long.
        leaves = sorted(e for e in extents.get(laid, []) if e[1] - e[0] == e[3] - e[2])
        count, expected, last = 0, 0, None
        for first, end, physical, physical_end in leaves:
            if first != expected or last is None or physical != last + 1:
                count += 1
            expected, last = end + 1, physical_end
        counted[name] = count if expected >= blocks else count + 1
    return counted


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    corpus, out = sys.argv[1:3]
    seed = int(sys.argv[3]) if len(sys.argv) == 4 else 28
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=out) as flat:
        names = lay(corpus, flat, seed)
        with open(os.path.join(out, 'names'), 'w') as f:
            f.writelines(f'{laid}\t{name}\n' for laid, name in sorted(names.items()))
        subprocess.run(['tar', '--format=ustar', '-cf', os.path.join(out, 'files.tar'), '-C',
                        flat] + sorted(os.listdir(flat)), check=True)
        size = sum(os.path.getsize(os.path.join(flat, n)) for n in os.listdir(flat))
        image = os.path.join(out, 'files.ext4')
        if os.path.exists(image):
            os.remove(image)
        subprocess.run(['mkfs.ext4', '-q', '-F', '-b', '4096', '-d', flat, image,
                        f'{size * 13 // 10 // 1024 + 16384}k'], check=True)
        with open(image + '.runs', 'w') as f:
            f.writelines(f'{name}\t{count}\n'
                         for name, count in sorted(runs(image, names, flat).items()))


if __name__ == '__main__':
    main()
