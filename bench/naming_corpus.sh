#!/usr/bin/env bash
# Names by type, measured: real files of every type the shipped catalogue names by what a
# file holds (detected=), from Debian 12 packages (LibreOffice, pandoc and openxlsx
# documents, the test data of a MIME library, Java archives, Android packages, Mozilla
# language packs, EPUB manuals), and ffmpeg's own files for the ISO media and Matroska
# variants no package ships (m4v, f4v, 3g2, m4b, mka, made from sounds and movies the
# packages ship), laid in a tar and carved with the shipped catalogue; bench/
# naming_recovery.py then says, type by type, how many came back byte for byte and how many
# of those carry the extension they had:
#
#   bench/naming_corpus.sh [BUILD_DIR] [WORK_DIR]     (defaults: build, /tmp/naming_corpus)
#
# Each file once by its bytes, at most 8 MiB, at most 300 of a type (a fixed seed). Needs
# apt-get, dpkg-deb, python3, tar, bsdtar (Debian: libarchive-tools) and ffmpeg.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
work=${2:-/tmp/naming_corpus}

packages=(
  pandoc-data python3-docx r-cran-openxlsx xlsx2csv live-manual-odf live-manual-epub
  debian-history golang-github-gabriel-vasile-mimetype-dev androguard
  firefox-esr-l10n-fr firefox-esr-l10n-de thunderbird-l10n-fr thunderbird-l10n-de
  thunderbird-l10n-es-es libjsr305-java libcommons-cli-java libcommons-lang3-java
  libhamcrest-java junit4 libxz-java libjcommander-java sound-theme-freedesktop
)
source "$here/fetch_packages.sh"
fetch_packages "$work" "${packages[@]}"

# The variants no package ships, from the packages' own sounds and movies.
generated="$work/generated"
if [ ! -d "$generated" ]; then
  mkdir -p "$generated.part"
  sounds=("$work"/unpacked/sound-theme-freedesktop/usr/share/sounds/freedesktop/stereo/*.oga)
  movies=()
  for m in "$work"/unpacked/golang-github-gabriel-vasile-mimetype-dev/usr/share/gocode/src/github.com/gabriel-vasile/mimetype/testdata/{mp4.mp4,mkv.mkv,webm.webm,mov.mov}; do
    [ -f "$m" ] && movies+=("$m")
  done
  exact=(-fflags +bitexact -flags +bitexact)
  k=0
  for sound in "${sounds[@]}"; do
    k=$((k + 1))
    ffmpeg -v error -y -i "$sound" -c:a aac -b:a 32k "${exact[@]}" -f ipod -brand 'M4B ' \
      "$generated.part/book$k.m4b"
    ffmpeg -v error -y -i "$sound" -c:a libvorbis "${exact[@]}" "$generated.part/sound$k.mka"
    ffmpeg -v error -y -i "$sound" -c:a libopus "${exact[@]}" "$generated.part/opus$k.mka"
  done
  for size in 64x48 160x120 320x240 176x144 352x288; do
    for rate in 5 12; do
      k=$((k + 1))
      src=(-f lavfi -i "testsrc2=size=$size:rate=$rate:duration=1.5" -f lavfi
           -i "sine=frequency=$((200 + 30 * k)):duration=1.5")
      ffmpeg -v error -y "${src[@]}" -c:v libx264 -pix_fmt yuv420p -c:a aac "${exact[@]}" \
        "$generated.part/clip$k.m4v"
      ffmpeg -v error -y "${src[@]}" -c:v libx264 -pix_fmt yuv420p -c:a aac "${exact[@]}" \
        -f f4v "$generated.part/clip$k.f4v"
      ffmpeg -v error -y "${src[@]}" -s 176x144 -c:v mpeg4 -c:a aac -ar 16000 "${exact[@]}" \
        -f 3g2 "$generated.part/clip$k.3g2"
    done
  done
  for movie in "${movies[@]}"; do
    k=$((k + 1))
    ffmpeg -v error -y -i "$movie" -c copy "${exact[@]}" "$generated.part/remux$k.mka" -vn || true
    ffmpeg -v error -y -i "$movie" -c:v libx264 -pix_fmt yuv420p -an "${exact[@]}" \
      "$generated.part/remux$k.m4v" || true
  done
  mv "$generated.part" "$generated"
fi

rm -rf "$work/files" && mkdir -p "$work/files"
python3 - "$work/unpacked" "$generated" "$work/files" <<'PY'
import collections, hashlib, os, random, shutil, sys
*sources, target = sys.argv[1:]
types = {'docx', 'xlsx', 'pptx', 'vsdx', 'odt', 'ods', 'odp', 'odg', 'ott', 'ots', 'otp', 'otg',
         'odf', 'odc', 'odb', 'epub', 'jar', 'apk', 'xpi', 'zip', 'mp4', 'm4v', 'f4v', 'm4a',
         'm4b', 'mov', '3gp', '3g2', 'mkv', 'mka', 'webm'}
seen, by_type = set(), collections.defaultdict(list)
for source in sources:
    for root, _, names in sorted(os.walk(source)):
        for name in sorted(names):
            path = os.path.join(root, name)
            ext = name.rsplit('.', 1)[-1].lower() if '.' in name else ''
            if ext not in types or os.path.islink(path) or not os.path.isfile(path):
                continue
            if not 64 <= os.path.getsize(path) <= 8 << 20:
                continue
            digest = hashlib.sha256(open(path, 'rb').read()).hexdigest()
            if digest not in seen:
                seen.add(digest)
                by_type[ext].append(path)
random.seed(28)
count = 0
for ext, paths in sorted(by_type.items()):
    random.shuffle(paths)
    for path in paths[:300]:
        count += 1
        shutil.copy(path, os.path.join(target, '%05d_%s' % (count, os.path.basename(path))))
print(count, 'files')
PY
tar -cf "$work/naming.tar" -C "$work/files" .
python3 "$here/naming_recovery.py" "$build/vantrelo-cli" "$work/naming.tar"
