#!/usr/bin/env python3
"""kind_recovery.py CLI CONTAINER... : the recovery measure kind by kind, for every kind the
shipped catalogue has.

Like ../shared/recovery/measure.py (each CONTAINER unpacked with bsdtar to find its members,
then carved with `CLI --all`, or with --catalogue MEASURE_CATALOGUE), but it counts the
originals of each kind apart (by file-name extension: jar, docx, odt, epub... are zip, mka
is mkv, m4v mp4) and says which ones did not come back byte for byte, and how each written
file of that kind compares (exact, over: an original and more, short: the start of one,
other). Prints one line per kind over all containers, then the total. MEASURE_ARGS adds
options to the search (MEASURE_ARGS=--decompress: the media inside compressed containers).
"""
import collections
import os
import shutil
import subprocess
import sys
import tempfile

FAMILY = {'oga': 'ogg', 'jpeg': 'jpg', 'tiff': 'tif', 'aiff': 'aif', 'aifc': 'aif',
          'midi': 'mid', 'wma': 'asf', 'wmv': 'asf', 'asf': 'asf', 'bk2': 'bik',
          'jar': 'zip', 'whl': 'zip', 'apk': 'zip', 'docx': 'zip', 'xlsx': 'zip', 'pptx': 'zip',
          'odt': 'zip', 'ods': 'zip', 'odp': 'zip', 'odg': 'zip', 'epub': 'zip',
          'm4v': 'mp4', '3g2': '3gp', 'mka': 'mkv', 'sqlite': 'db', 'sqlite3': 'db',
          'xls': 'doc', 'ppt': 'doc', 'msi': 'doc', 'msg': 'doc', 'so': 'elf', 'o': 'elf',
          'dll': 'exe', 'sys': 'exe', 'efi': 'exe', 'woff2': 'wof2',
          'tgz': 'gz', 'svgz': 'gz', 'tbz2': 'bz2', 'txz': 'xz', 'tzst': 'zst',
          'vob': 'mpg', 'mpeg': 'mpg', 'mts': 'm2ts', 'heif': 'heic', 'jpx': 'jp2', 'j2c': 'j2k',
          'jpc': 'j2k'}
KINDS = {'bmp', 'jpg', 'png', 'gif', 'pcx', 'tga', 'tif', 'dds', 'wav', 'ogg', 'au', 'aif',
         'asf', 'voc', 'mid', 'mp3', 'xm', 'avi', 'smk', 'bik', 'webp', 'zip', 'pdf', 'mp4',
         'm4a', 'mov', '3gp', 'flac', 'mkv', 'webm', 'psd', 'psb', 'ico', 'cur', 'it', 'mod',
         's3m', 'db', '7z', 'doc', 'rar', 'elf', 'exe', 'ttf', 'otf', 'ttc', 'woff', 'wof2',
         'cab', 'chm', 'icns', 'lnk', 'gz', 'bz2', 'xz', 'lzma', 'zst', 'lz4', 'zlib',
         'ts', 'm2ts', 'mpg', 'flv', 'swf', 'heic', 'avif', 'jp2', 'j2k'}


def family(name):
    base = os.path.basename(name)
    ext = base.rsplit('.', 1)[-1].lower() if '.' in base else ''
    return FAMILY.get(ext, ext)


def files_under(folder):
    for root, _, names in os.walk(folder):
        for name in sorted(names):
            yield os.path.join(root, name)


def measure(cli, container, tmp, originals_by_kind, written_by_kind, missed):
    unpack = os.path.join(tmp, 'unpack')
    os.makedirs(unpack)
    subprocess.run(['bsdtar', '-xf', container, '-C', unpack], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    originals = {}
    for path in files_under(unpack):
        kind = family(path)
        if kind in KINDS:
            originals.setdefault(open(path, 'rb').read(), (kind, os.path.relpath(path, unpack)))
    for data, (kind, _) in originals.items():
        originals_by_kind[kind][0] += 1
    out = os.path.join(tmp, 'out')
    command = [cli]
    if os.environ.get('MEASURE_CATALOGUE'):
        command += ['--catalogue', os.environ['MEASURE_CATALOGUE']]
    command += os.environ.get('MEASURE_ARGS', '').split()
    subprocess.run(command + ['--all', container, out], check=True, stdout=subprocess.DEVNULL)
    got = set()
    for path in files_under(out):
        data = open(path, 'rb').read()
        kind = family(path)
        if data in originals:
            got.add(data)
            written_by_kind[kind]['exact'] += 1
            continue
        verdict = 'other'
        for original in originals:
            if len(data) > len(original) and data.startswith(original):
                verdict = 'over'
                break
            if 0 < len(data) < len(original) and original.startswith(data):
                verdict = 'short'
        written_by_kind[kind][verdict] += 1
    for data, (kind, name) in originals.items():
        if data in got:
            originals_by_kind[kind][1] += 1
        else:
            missed[kind].append(f'{os.path.basename(container)}:{name}')


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    if not shutil.which('bsdtar'):
        sys.exit('kind_recovery.py needs bsdtar (Debian package libarchive-tools)')
    cli = os.path.abspath(sys.argv[1])
    originals_by_kind = collections.defaultdict(lambda: [0, 0])
    written_by_kind = collections.defaultdict(collections.Counter)
    missed = collections.defaultdict(list)
    for container in sys.argv[2:]:
        with tempfile.TemporaryDirectory() as tmp:
            measure(cli, os.path.abspath(container), tmp, originals_by_kind, written_by_kind,
                    missed)
    print('kind\toriginals\texact\tshare\twritten: exact/over/short/other')
    total = [0, 0]
    for kind in sorted(set(originals_by_kind) | set(written_by_kind)):
        count, exact = originals_by_kind[kind]
        w = written_by_kind[kind]
        share = f'{100 * exact / count:.1f} %' if count else '-'
        print(f"{kind}\t{count}\t{exact}\t{share}\t{w['exact']}/{w['over']}/{w['short']}/{w['other']}")
        total[0] += count
        total[1] += exact
    print(f'total\t{total[0]}\t{total[1]}\t{100 * total[1] / max(total[0], 1):.1f} %')
    for kind in sorted(missed):
        print(f'not exact, {kind}: ' + ' '.join(missed[kind][:12]) +
              (f' ... ({len(missed[kind])})' if len(missed[kind]) > 12 else ''))


if __name__ == '__main__':
    main()
