#!/usr/bin/env bash
# Real files that other projects ship, of every shipped kind, from 93 Debian 12 packages
# (game data, sound themes, documentation, and the test data of libraries: scipy's WAVE
# files, androguard's signed Android packages, a MIME library's one file of each type),
# packed as a tar and an ISO 9660 image and measured kind by kind (bench/kind_recovery.py)
# and with the shared recovery measure:
#
#   bench/debian_corpus.sh [BUILD_DIR] [WORK_DIR]     (defaults: build, /tmp/debian_corpus)
#
# Each file of a shipped kind's extension, at most 8 MiB, once by its bytes; at most 1,500
# of an extension, drawn with a fixed seed. Needs apt-get, dpkg-deb, python3, tar, xorriso
# and bsdtar (Debian: libarchive-tools).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
work=${2:-/tmp/debian_corpus}
mkdir -p "$work/debs" "$work/unpacked"

packages=(
  python3-scipy sound-theme-freedesktop frozen-bubble-data supertux-data neverball-data
  pingus-data lbreakout2-data extremetuxracer-data tuxpaint-data chromium-bsu-data
  python3-pygame xmoto-data hedgewars-data holotz-castle-data scorched3d-data enigma-data
  lincity-ng-data gnujump-data blobby-data amoebax-data pachi-data ri-li-data
  python3-matplotlib tuxtype-data heroes-data open-invaders-data mazeofgalious-data
  pinball-data mma simutrans-data freedink-data saytime afterstep-data pangzero python3-pyo
  hydrogen-drumkits rockdodger wmaker-data fsviewer-icons cube2-data triplea scratch
  python3-mecavideo opencv-doc pekka-kana-2-data heroes-sound-tracks flobopuyo
  bomberclone-data sonic-pi-samples devede k3b-data libevas-loaders xpat2
  texlive-pictures-doc texlive-latex-base-doc gnome-user-docs shotcut-data gnome-backgrounds
  lebiniou-data planetblupi-common linphone-common davegnukem-datasrc graphite-web
  biniax2-data tilp2 gfm nsis-common tortoisehg androguard live-manual-epub debian-history
  live-manual-odf xlsx2csv r-cran-openxlsx forensics-samples-files
  golang-github-gabriel-vasile-mimetype-dev clamav-testfiles pychess libbatik-java sagemath-doc
  tecnoballz-data freedroid-data circuslinux-data tuxmath-data madbomber-data gemdropx
  penguin-command bb vectoroids pathogen njam-data monsterz-data gweled
)
source "$here/fetch_packages.sh"
fetch_packages "$work" "${packages[@]}"

rm -rf "$work/files" && mkdir -p "$work/files"
python3 - "$work/unpacked" "$work/files" <<'EOF'
import collections, hashlib, os, random, shutil, sys
source, target = sys.argv[1:3]
kinds = {'bmp', 'jpg', 'jpeg', 'png', 'gif', 'pcx', 'tga', 'tif', 'tiff', 'dds', 'wav', 'ogg',
         'oga', 'au', 'aif', 'aiff', 'wma', 'wmv', 'voc', 'mid', 'midi', 'mp3', 'xm', 'avi',
         'smk', 'bik', 'webp', 'zip', 'jar', 'apk', 'docx', 'xlsx', 'pptx', 'odt', 'ods', 'odp',
         'epub', 'pdf', 'mp4', 'm4a', 'mov', '3gp', 'flac', 'mkv', 'webm', 'psd', 'ico', 'cur',
         'it', 'mod', 's3m', 'sqlite', '7z'}
seen, by_kind = set(), collections.defaultdict(list)
for root, _, names in sorted(os.walk(source)):
    for name in sorted(names):
        path = os.path.join(root, name)
        ext = name.rsplit('.', 1)[-1].lower() if '.' in name else ''
        if ext not in kinds or os.path.islink(path) or not os.path.isfile(path):
            continue
        if not 16 <= os.path.getsize(path) <= 8 << 20:
            continue
        digest = hashlib.sha256(open(path, 'rb').read()).hexdigest()
        if digest not in seen:
            seen.add(digest)
            by_kind[ext].append(path)
random.seed(21)
count = 0
for ext, paths in sorted(by_kind.items()):
    random.shuffle(paths)
    for path in paths[:1500]:
        count += 1
        shutil.copy(path, os.path.join(target, '%05d_%s' % (count, os.path.basename(path))))
print(count, 'files')
EOF
tar -cf "$work/corpus.tar" -C "$work/files" .
xorriso -as mkisofs -quiet -R -o "$work/corpus.iso" "$work/files" 2>/dev/null
python3 "$here/kind_recovery.py" "$build/vantrelo-cli" "$work/corpus.tar" "$work/corpus.iso"
python3 "$here/../../shared/recovery/measure.py" "$build/vantrelo-cli" \
  "$work/corpus.tar" "$work/corpus.iso" | tail -1
