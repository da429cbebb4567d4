#!/usr/bin/env bash
# The real files bench/two_piece_recovery.py lays in two pieces, from Debian 12 packages'
# documentation and data: OpenCV's documentation pictures, matplotlib's and TeX Live's
# documentation, and the textures, sounds and pictures of six games (1,400 JPEG files, of
# them 286 progressive and 29 with restart markers, 978 Ogg and 5,195 PNG files, and BMP,
# WAV, GIF and Targa files as the one-piece controls' other kinds). Each file of those kinds
# of at most 4 MiB, once by its bytes, under a name of its own:
#
#   bench/two_piece_corpus.sh [WORK_DIR]     (default /tmp/two_piece_corpus; the files in
#                                             WORK_DIR/files)
#   bench/two_piece_recovery.py build/vantrelo-cli --files WORK_DIR/files --block 512
#
# Needs apt-get, dpkg-deb and python3.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=${1:-/tmp/two_piece_corpus}
source "$here/fetch_packages.sh"
fetch_packages "$work" opencv-doc python3-matplotlib texlive-pictures-doc scorched3d-data \
  neverball-data cube2-data hedgewars-data extremetuxracer-data gnome-backgrounds pingus-data
python3 - "$work/unpacked" "$work/files" <<'EOF'
import collections, hashlib, os, shutil, sys
source, target = sys.argv[1:3]
shutil.rmtree(target, ignore_errors=True)
os.makedirs(target)
kinds = {'jpg', 'jpeg', 'ogg', 'png', 'wav', 'bmp', 'gif', 'tga', 'mp3'}
seen, count = set(), collections.Counter()
for root, _, names in sorted(os.walk(source)):
    for name in sorted(names):
        kind = name.rsplit('.', 1)[-1].lower()
        path = os.path.join(root, name)
        if kind not in kinds or os.path.islink(path):
            continue
        with open(path, 'rb') as f:
            data = f.read()
        digest = hashlib.sha256(data).hexdigest()
        if len(data) > 4 << 20 or digest in seen:
            continue
        seen.add(digest)
        kind = 'jpg' if kind == 'jpeg' else kind
        count[kind] += 1
        with open(os.path.join(target, f'{digest[:12]}_{len(data)}.{kind}'), 'wb') as f:
            f.write(data)
print(', '.join(f'{n} {kind}' for kind, n in count.most_common()), 'in', target)
EOF
