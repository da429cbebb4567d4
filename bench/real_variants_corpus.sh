#!/usr/bin/env bash
# Makes the real files the figures of the real-files issue were measured on, packs them as
# a tar, a stored zip, a cpio and an ISO 9660 image, and measures them with the shared
# recovery measure and kind by kind (bench/kind_recovery.py):
#
#   bench/real_variants_corpus.sh [BUILD_DIR] [WORK_DIR]     (defaults: build, /tmp/real_variants)
#
# The files: the Targa textures, WAV sounds and pictures of Debian 12 game and sound
# packages (gl-117-data, openarena-data with its pak0.pk3, btanks-data, bzflag-data,
# pink-pony-data, sound-icons, alsa-utils), fetched with apt-get download; and the variants
# those packages lack, made with the tools real writers use: ImageMagick's grey, ID-field
# and colour-mapped Targa files, sox's WAV and AIFF files with the faults of other writers
# (a size past the chunks, a size never brought up to date, a pad byte the size does or
# does not count, chunks appended past the form), lame's CRC-protected MP3 of the three
# MPEG versions, and cwebp's and img2webp's WebP files.
# Needs apt-get, dpkg-deb, unzip, imagemagick, sox, lame, webp, python3, tar, zip, cpio,
# xorriso and bsdtar (Debian: libarchive-tools).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
work=${2:-/tmp/real_variants}
mkdir -p "$work/debs" "$work/unpacked" "$work/files"
files=$work/files

source "$here/fetch_packages.sh"
fetch_packages "$work" gl-117-data openarena-data btanks-data bzflag-data pink-pony-data \
  sound-icons alsa-utils
pk3=$work/unpacked/openarena-data/usr/share/games/openarena/baseoa/pak0.pk3
[ -d "$work/unpacked/pak0" ] || unzip -q -o "$pk3" -d "$work/unpacked/pak0"

# Each real file of the kinds once, under a name of its own.
find "$work/unpacked" -type f \( -iname '*.tga' -o -iname '*.wav' -o -iname '*.mp3' \
  -o -iname '*.aif' -o -iname '*.aiff' -o -iname '*.pcx' -o -iname '*.webp' -o -iname '*.bmp' \
  -o -iname '*.png' -o -iname '*.jpg' -o -iname '*.ogg' \) -print0 | sort -z |
  while IFS= read -r -d '' f; do
    name=$(printf '%s' "${f#"$work"/unpacked/}" | tr '/ ' '__')
    cp "$f" "$files/$name"
  done

cd "$files"
i=0
for size in 16x16 64x48 200x150 512x256; do
  i=$((i + 1))
  comment=(-set comment "made by ImageMagick, picture $i")
  convert -seed $i -size $size plasma:fractal -strip -type Grayscale -compress none im_grey_$size.tga
  convert -seed $i -size $size plasma:fractal -strip -type Grayscale -compress RLE im_rle_grey_$size.tga
  convert -seed $i -size $size plasma:fractal -strip "${comment[@]}" -type Grayscale im_grey_id_$size.tga
  convert -seed $i -size $size plasma:fractal -strip "${comment[@]}" im_id_$size.tga
  convert -seed $i -size $size plasma:fractal -strip "${comment[@]}" -compress RLE im_rle_id_$size.tga
  convert -seed $i -size $size plasma:fractal -strip -colors 60 -type Palette im_map_$size.tga
  convert -seed $i -size $size plasma:fractal -strip -colors 60 -type Palette -compress RLE im_rle_map_$size.tga
  convert -seed $i -size $size plasma:fractal -strip "${comment[@]}" -colors 60 -type Palette im_map_id_$size.tga
  convert -seed $i -size $size plasma:fractal -strip -alpha set -channel A -evaluate set 60% +channel \
      -compress RLE im_rle_alpha_$size.tga
  convert -seed $i -size $size plasma:fractal -strip im_src_$size.png
  cwebp -quiet -q 70 im_src_$size.png -o cw_lossy_$size.webp
  cwebp -quiet -lossless im_src_$size.png -o cw_lossless_$size.webp
  convert -seed $i -size $size plasma:fractal -strip -alpha set -channel A -evaluate set 60% +channel im_a_$size.png
  cwebp -quiet -q 70 im_a_$size.png -o cw_alpha_$size.webp
  img2webp -q 60 -d 80 im_src_$size.png im_a_$size.png -o cw_anim_$size.webp >/dev/null
  rm im_src_$size.png im_a_$size.png
done
for spec in "8000 1 8" "11025 1 16" "22050 2 16" "44100 2 16"; do
  set -- $spec
  for dur in 0.05 0.7; do
    base=sx_$1_$2_$3_$dur
    sox -R -n -r $1 -c $2 -b $3 $base.wav synth $dur sine 440 fade 0 $dur 0.01
    sox -R -n -r $1 -c $2 -b $3 $base.aiff synth $dur pinknoise
    sox -R -n -r $1 -c 1 -b 16 ${base}_in.wav synth $dur sine 330
    lame --quiet -p -b 32 ${base}_in.wav lame_crc_$1_$dur.mp3
    rm ${base}_in.wav
  done
done
python3 - <<'PY'
import glob, struct
def put(name, data):
    open(name, 'wb').write(bytes(data))
for name in sorted(glob.glob('sx_*[0-9].wav')):
    d = bytearray(open(name, 'rb').read())
    stem = name[:-4]
    e = bytearray(d); struct.pack_into('<I', e, 4, len(d) - 8 + 3000); put(stem + '_past.wav', e)
    e = bytearray(d); struct.pack_into('<I', e, 4, 36); put(stem + '_notupdated.wav', e)
    info = b'INFOISFT' + struct.pack('<I', 10) + b'a writer\0\0'
    put(stem + '_list.wav', d + b'LIST' + struct.pack('<I', len(info)) + info)
    # An odd data chunk as sox writes one (its pad byte, counted), then without the pad.
    fmt = d[12:36]
    samples = d[44:]
    if len(samples) % 2 == 0:
        samples = samples[:-1]
    odd = b'RIFF' + struct.pack('<I', 4 + 24 + 8 + len(samples) + 1) + b'WAVE' + fmt + \
        b'data' + struct.pack('<I', len(samples)) + samples + b'\0'
    put(stem + '_odd.wav', odd)
    put(stem + '_odd_padabsent.wav', odd[:-1])
for name in sorted(glob.glob('sx_*.aiff')):
    d = bytearray(open(name, 'rb').read())
    channels = struct.unpack_from('>H', d, d.index(b'COMM') + 8)[0]
    peak = struct.pack('>II', 1, 0) + struct.pack('>fI', 0.5, 3) * channels
    put(name[:-5] + '_peak.aiff', d + b'PEAK' + struct.pack('>I', len(peak)) + peak)
PY
echo "$(ls | wc -l) real files in $files"

cd "$work"
rm -f c.tar c.zip c.cpio c.iso
( cd files
  tar -cf ../c.tar -- *
  zip -q -0 ../c.zip -- *
  ls | cpio -o -H newc --quiet > ../c.cpio )
xorriso -as mkisofs -quiet -R -J -o c.iso files 2>/dev/null
python3 "$here/../../shared/recovery/measure.py" "$build/vantrelo-cli" c.tar c.zip c.cpio c.iso
python3 "$here/kind_recovery.py" "$build/vantrelo-cli" c.tar c.zip c.cpio c.iso
