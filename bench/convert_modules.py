#!/usr/bin/env python3
"""convert_modules.py OUT_DIR MOD...: writes each real Protracker module again, as itself
under other tags and as Scream Tracker 3 and Impulse Tracker modules of several layouts, with
the fixtures' writer (tests/fixtures/walkers/tracker/tracker_writer.py), so that the tracker
walkers are measured on the real songs' patterns and samples. Each output is named after its
module and layout; modules that are no four-channel 31-sample mod are left out (said on
stderr)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests',
                                'fixtures', 'walkers', 'tracker'))
from tracker_writer import it, mod, mod_song, s3m  # noqa: E402

LAYOUTS = [
    ('flt4.mod', lambda song: mod(song, tag=b'FLT4')),
    ('m!k!.mod', lambda song: mod(song, tag=b'M!K!')),
    ('st3.s3m', lambda song: s3m(song)),
    ('last.s3m', lambda song: s3m(song, pattern_last=True, default_pan=False)),
    ('samples.it', lambda song: it(song)),
    ('compressed.it', lambda song: it(song, instruments=True,
                                      compressed=set(range(len(song.samples))))),
    ('message.it', lambda song: it(song, message=song.title or 'untitled', history=3,
                                   names=True, sample_headers_last=True)),
    ('extended.it', lambda song: it(song, instruments=True, extensions=True)),
]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for path in sys.argv[2:]:
        data = open(path, 'rb').read()
        if len(data) < 1084 or data[1080:1084] not in (b'M.K.', b'M!K!', b'FLT4', b'4CHN'):
            print('convert_modules.py: not a four-channel mod:', path, file=sys.stderr)
            continue
        song = mod_song(data)
        base = os.path.splitext(os.path.basename(path))[0]
        for suffix, write in LAYOUTS:
            with open(os.path.join(out, base + '-' + suffix), 'wb') as f:
                f.write(write(song))


if __name__ == '__main__':
    main()
