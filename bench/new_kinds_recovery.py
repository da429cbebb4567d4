#!/usr/bin/env python3
"""new_kinds_recovery.py CLI CONTAINER... : how many real files of the kinds walked by the
zip, pdf, isobmff, flac and matroska walkers vantrelo-cli gets back byte for byte, kind by
kind.

The shared recovery measure counts only the older kinds; this one counts these, in the
same way: each CONTAINER (tar, zip, cpio, ISO 9660: anything bsdtar unpacks) is unpacked to
find its members, then carved with `CLI --all CONTAINER OUT` (the catalogue beside CLI, or
MEASURE_CATALOGUE). A member counts by its file-name extension (jar, docx, odt, epub, ...
are zip; mka is mkv; m4v is mp4). A written file is exact when it is a member byte for
byte, over when it is a member followed by other bytes, short when it is a member's start.
Prints a line per container and kind, and the written files that are none of these.
Needs bsdtar (Debian: libarchive-tools).
"""
import collections
import os
import shutil
import subprocess
import sys
import tempfile

FAMILY = {
    'zip': 'zip', 'jar': 'zip', 'whl': 'zip', 'apk': 'zip', 'docx': 'zip', 'xlsx': 'zip',
    'pptx': 'zip', 'odt': 'zip', 'ods': 'zip', 'odp': 'zip', 'epub': 'zip', 'pdf': 'pdf',
    'mp4': 'mp4', 'm4v': 'mp4', 'm4a': 'm4a', 'mov': 'mov', '3gp': '3gp', '3g2': '3gp',
    'flac': 'flac', 'mkv': 'mkv', 'mka': 'mkv', 'webm': 'webm',
}


def kind_of(path):
    name = os.path.basename(path)
    return FAMILY.get(name.rsplit('.', 1)[-1].lower()) if '.' in name else None


def files_under(directory):
    for root, _, names in os.walk(directory):
        for name in sorted(names):
            yield os.path.join(root, name)


def measure(cli, container, tmp):
    unpack = os.path.join(tmp, 'unpack')
    os.makedirs(unpack)
    subprocess.run(['bsdtar', '-xf', container, '-C', unpack], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    originals = {}
    for path in files_under(unpack):
        kind = kind_of(path)
        if kind:
            with open(path, 'rb') as f:
                originals.setdefault(f.read(), kind)
    out = os.path.join(tmp, 'out')
    command = [cli]
    if os.environ.get('MEASURE_CATALOGUE'):
        command += ['--catalogue', os.environ['MEASURE_CATALOGUE']]
    subprocess.run(command + ['--all', container, out], capture_output=True, check=True)
    got = set()
    classes = collections.Counter()
    for path in files_under(out) if os.path.isdir(out) else []:
        if path.rsplit('.', 1)[-1] not in FAMILY:
            continue
        with open(path, 'rb') as f:
            data = f.read()
        if data in originals:
            got.add(data)
            classes['exact'] += 1
            continue
        for original in originals:
            if len(data) > len(original) and data.startswith(original):
                classes['over'] += 1
                break
            if 0 < len(data) < len(original) and original.startswith(data):
                classes['short'] += 1
                break
        else:
            classes['other'] += 1
    per_kind = collections.defaultdict(lambda: [0, 0])
    for data, kind in originals.items():
        per_kind[kind][1] += 1
        if data in got:
            per_kind[kind][0] += 1
    return per_kind, classes


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    if not shutil.which('bsdtar'):
        sys.exit('new_kinds_recovery.py needs bsdtar (Debian package libarchive-tools)')
    cli = os.path.abspath(sys.argv[1])
    total = collections.defaultdict(lambda: [0, 0])
    for container in sys.argv[2:]:
        with tempfile.TemporaryDirectory() as tmp:
            per_kind, classes = measure(cli, os.path.abspath(container), tmp)
        kinds = '  '.join(f'{kind} {got}/{all}' for kind, (got, all) in sorted(per_kind.items()))
        print(f'{os.path.basename(container)}: {kinds}; written of these kinds: '
              + ', '.join(f'{k} {v}' for k, v in sorted(classes.items())))
        for kind, (got, all) in per_kind.items():
            total[kind][0] += got
            total[kind][1] += all
    for kind, (got, all) in sorted(total.items()):
        print(f'total {kind}: {got} of {all} exact ({100.0 * got / all:.1f} %)')


if __name__ == '__main__':
    main()
