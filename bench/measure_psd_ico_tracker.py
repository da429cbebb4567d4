#!/usr/bin/env python3
"""measure_psd_ico_tracker.py BUILD_DIR CONTAINER...: how many real Photoshop, icon,
tracker, SQLite and 7z files come back byte for byte, kind by kind.

- psd, psb, ico, cur, it, db (SQLite), 7z: the shared recovery measure (../shared/recovery/measure.py, which
  carves with `vantrelo-cli --all`), with these extensions counted as kinds beside its own.
- mod, s3m: no catalogue row can say that a signature lies inside its files (1080 and 44
  bytes in), so BUILD_DIR/bench/vantrelo-tag-walk walks every place of their tags in the
  container as such a row would, and each file it gives is classed as the measure classes
  the files a search writes: exact, over (an original and more), short (the start of one),
  other.
Needs bsdtar (Debian: libarchive-tools)."""
import collections
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'shared', 'recovery'))
import measure  # noqa: E402

WALKED = ['psd', 'psb', 'ico', 'cur', 'it', 'db', '7z']
TAGGED = {'mod': (1080, 'M.K.,M!K!,M&K!,FLT4,4CHN,6CHN,8CHN,OCTA,CD81'), 's3m': (44, 'SCRM')}


def members(container, tmp):
    """The contents of the container's members of each of the kinds here, by kind."""
    unpack = os.path.join(tmp, 'members')
    os.makedirs(unpack)
    subprocess.run(['bsdtar', '-xf', container, '-C', unpack], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    found = collections.defaultdict(dict)
    for path in measure.walk(unpack):
        kind = measure.family(path)
        if kind in WALKED or kind in TAGGED:
            found[kind].setdefault(open(path, 'rb').read(), os.path.relpath(path, unpack))
    return found


def tag_kind(build, kind, container, originals):
    distance, tags = TAGGED[kind]
    walk = subprocess.run([os.path.join(build, 'bench', 'vantrelo-tag-walk'), kind,
                           str(distance), tags, container], capture_output=True, text=True,
                          check=True)
    data = open(container, 'rb').read()
    classes, got = collections.Counter(), set()
    for line in walk.stdout.splitlines():
        fields = line.split('\t')
        if fields[1] == 'no file':
            continue
        start, size = int(fields[0]), int(fields[1])
        carved = data[start:start + size]
        if carved in originals:
            classes['exact'] += 1
            got.add(carved)
        elif any(len(carved) > len(o) and carved.startswith(o) for o in originals):
            classes['over'] += 1
        elif any(len(carved) < len(o) and o.startswith(carved) for o in originals):
            classes['short'] += 1
        else:
            classes['other'] += 1
    return got, classes, walk.stderr.strip()


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    cli = os.path.join(build, 'vantrelo-cli')
    measure.KINDS |= set(WALKED)
    totals = collections.defaultdict(lambda: [0, 0])  # kind: [exact, originals]
    for container in sys.argv[2:]:
        container = os.path.abspath(container)
        with tempfile.TemporaryDirectory() as tmp:
            found = members(container, tmp)
        with tempfile.TemporaryDirectory() as tmp:
            got, orig, classes, _, rc, missed = measure.measure(cli, container, tmp)
        missed_by_kind = collections.Counter(measure.family(name) for name in missed)
        line = [f"{os.path.basename(container)}: --all exit {rc}, written {sum(classes.values())} "
                f"(exact {classes['exact']}, over {classes['over']}, short {classes['short']}, "
                f"other {classes['other']})"]
        for kind in WALKED:
            count = len(found.get(kind, {}))
            exact = count - missed_by_kind[kind]
            totals[kind][0] += exact
            totals[kind][1] += count
            line.append(f"{kind} {exact}/{count}")
        for kind in TAGGED:
            originals = found.get(kind, {})
            exact_files, tag_classes, timing = tag_kind(build, kind, container, originals)
            totals[kind][0] += len(exact_files)
            totals[kind][1] += len(originals)
            line.append(f"{kind} {len(exact_files)}/{len(originals)} (tag walk: "
                        f"over {tag_classes['over']}, short {tag_classes['short']}, "
                        f"other {tag_classes['other']})")
        print('; '.join(line))
        if missed:
            print('  not carved exactly: ' + ' '.join(missed))
    print('total: ' + '; '.join(
        f"{kind} {exact} of {count} ({100 * exact / max(count, 1):.1f} %)"
        for kind, (exact, count) in totals.items()))


if __name__ == '__main__':
    main()
