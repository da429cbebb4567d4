#!/usr/bin/env bash
# Makes a corpus of real files of the transport stream, program stream, Flash, HEIF, AVIF,
# JPEG 2000 and old QuickTime kinds, for bench/broadcast_picture_bench.sh: a folder a kind,
# each file named with the extension of the type it is.
#   - JPEG 2000: the pictures Debian's python3-glymur ships (jp2, jpx, j2k), and real
#     pictures of /usr/share written by opj_compress (one tile, tiles in tile-parts, quality
#     layers, lossless, SOP and EPH markers, progression orders) and by ImageMagick;
#   - HEIF and AVIF: the same pictures written by heif-enc and ImageMagick (heic), and by
#     avifenc (4:4:4, 4:2:0, lossless, sequences of frames);
#   - video: clips of ffmpeg's sources and of the same pictures, of several sizes, lengths and
#     codecs, muxed by ffmpeg as transport streams (188 bytes, 192 with -mpegts_m2ts_mode,
#     and without their service description, as broadcast streams begin), program streams
#     (-f mpeg, vob, svcd, dvd), Flash video and Flash movies (plain, and compressed with
#     zlib and LZMA as Flash's tools do); QuickTime movies without a file type box (ffmpeg's
#     movies laid out as old QuickTime's, by the fixtures' strip_file_type.py); the ISO
#     media files whose boxes the QuickTime rows must pass over (mp4 with the movie box
#     first, last and fragmented, m4v, m4a, mov, 3gp, 3g2) and Matroska sound (mka).
#
#   bench/make_broadcast_picture_corpus.sh OUT_DIR [WORK_DIR]
#
# Needs ffmpeg, imagemagick, libheif-examples, libavif-bin, libopenjp2-tools, python3 and
# apt-get download.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
work=$(mkdir -p "${2:-$out-work}" && cd "${2:-$out-work}" && pwd)
fixtures=$here/../tests/fixtures/walkers
for tool in ffmpeg convert heif-enc avifenc opj_compress python3 apt-get dpkg-deb; do
  command -v "$tool" >/dev/null || {
    echo "make_broadcast_picture_corpus.sh: $tool is missing" >&2
    exit 2
  }
done
# shellcheck source=bench/fetch_packages.sh
. "$here/fetch_packages.sh"
fetch_packages "$work" python3-glymur
mkdir -p "$out"/{ts,m2ts,mpg,flv,swf,mov,mp4,mka,heic,avif,jp2,j2k}

# --- Pictures ---------------------------------------------------------------------------
find "$work/unpacked/python3-glymur" -type f \( -name '*.jp2' -o -name '*.jpx' -o -name '*.j2k' \) |
  sort | while read -r f; do
    case "$f" in *.j2k) cp "$f" "$out/j2k/" ;; *) cp "$f" "$out/jp2/" ;; esac
  done
mkdir -p "$work/pictures"
find /usr/share -xdev \( -iname '*.png' -o -iname '*.jpg' \) -size +20k -size -2M 2>/dev/null |
  sort | head -24 > "$work/pictures.list"
n=0
while read -r picture; do
  n=$((n + 1))
  p=$work/pictures/$n.ppm
  # An even size, at most 800 pixels wide, flattened: what every encoder takes.
  convert "$picture" -background white -flatten -resize '800x800>' "$p" 2>/dev/null || continue
  pw=$(identify -format %w "$p") ph=$(identify -format %h "$p")
  convert "$p" -crop "$((pw / 2 * 2))x$((ph / 2 * 2))+0+0" +repage "$p"
  png=${p%.ppm}.png  # heif-enc and avifenc take PNG, opj_compress PPM
  convert "$p" "$png"
  case $((n % 4)) in
    0) opj_compress -i "$p" -o "$out/jp2/opj_$n.jp2" >/dev/null
       opj_compress -i "$p" -o "$out/j2k/tiles_$n.j2k" -t 128,128 -TP R -n 4 >/dev/null ;;
    1) opj_compress -i "$p" -o "$out/jp2/layers_$n.jp2" -r 80,20,5 -SOP -EPH >/dev/null
       opj_compress -i "$p" -o "$out/j2k/lossless_$n.j2k" >/dev/null ;;
    2) opj_compress -i "$p" -o "$out/jp2/rpcl_$n.jp2" -p RPCL -t 256,256 >/dev/null
       opj_compress -i "$p" -o "$out/j2k/layers_$n.j2k" -q 30,40 -TP L >/dev/null ;;
    3) convert "$p" -quality 35 "$out/jp2/magick_$n.jp2"
       convert "$p" -quality 35 "$out/j2k/magick_$n.j2k" ;;
  esac
  case $((n % 3)) in
    0) heif-enc -q 50 -o "$out/heic/heifenc_$n.heic" "$png" >/dev/null ;;
    1) convert "$png" -quality 45 "$out/heic/magick_$n.heic" ;;
    2) heif-enc -q 30 -t 96 -o "$out/heic/thumb_$n.heic" "$png" >/dev/null ;;
  esac
  case $((n % 3)) in
    0) avifenc -s 8 --min 20 --max 40 "$png" "$out/avif/yuv444_$n.avif" >/dev/null ;;
    1) avifenc -s 8 --min 20 --max 40 -y 420 "$png" "$out/avif/yuv420_$n.avif" >/dev/null ;;
    2) avifenc -s 9 -l "$png" "$out/avif/lossless_$n.avif" >/dev/null ;;
  esac
done < "$work/pictures.list"
for k in 1 2 3 4; do
  ffmpeg -v error -y -f lavfi -i "mandelbrot=size=$((64 * k))x$((48 * k)):rate=10" -t $k \
    -pix_fmt yuv420p -f yuv4mpegpipe "$work/frames_$k.y4m"
  avifenc -s 10 --min 30 --max 45 "$work/frames_$k.y4m" "$out/avif/sequence_$k.avif" >/dev/null
done

# --- Video ------------------------------------------------------------------------------
exact=(-fflags +bitexact -flags +bitexact -map_metadata -1)
sources=(testsrc2 mandelbrot smptebars life cellauto rgbtestsrc)
strip=$fixtures/quicktime/strip_file_type.py
edit=$fixtures/broadcast/edit_streams.py
for k in $(seq 1 12); do
  source=${sources[$((k % ${#sources[@]}))]}
  w=$((32 * (k % 5 + 2))) h=$((24 * (k % 5 + 2))) d=$((k % 4 + 1))
  # Every sixth clip larger and longer: streams of megabytes, which a file system may split.
  if [ $((k % 6)) = 0 ]; then w=640 h=360 d=8; fi
  input=(-f lavfi -i "$source=size=${w}x$h:rate=25" -f lavfi
         -i "sine=frequency=$((110 * k)):sample_rate=44100" -t "$d")
  if [ $((k % 3)) = 0 ]; then
    picture=$(sed -n "$k p" "$work/pictures.list")
    input=(-loop 1 -i "$picture" -f lavfi -i "anoisesrc=amplitude=0.1:sample_rate=44100" -t "$d"
           -vf "scale=${w}:${h}:force_original_aspect_ratio=disable,format=yuv420p")
  fi
  q() { ffmpeg -v error -y "${input[@]}" "${exact[@]}" "$@"; }
  q -c:v mpeg2video -c:a mp2 -f mpegts "$out/ts/mpeg2_$k.ts"
  q -c:v libx264 -preset veryfast -c:a aac -f mpegts "$work/h264_$k.ts"
  python3 "$edit" no-sdt "$work/h264_$k.ts" "$out/ts/broadcast_$k.ts"
  if [ $((k % 2)) = 0 ]; then
    q -c:v libx264 -preset veryfast -c:a ac3 -f mpegts -mpegts_m2ts_mode 1 "$out/m2ts/h264_$k.m2ts"
  else
    q -c:v mpeg2video -c:a mp2 -f mpegts -mpegts_m2ts_mode 1 "$work/mpeg2_$k.m2ts"
    python3 "$edit" no-sdt-m2ts "$work/mpeg2_$k.m2ts" "$out/m2ts/camera_$k.m2ts"
  fi
  case $((k % 4)) in
    0) q -c:v mpeg1video -c:a mp2 -f mpeg "$out/mpg/mpeg1_$k.mpg" ;;
    1) q -c:v mpeg2video -c:a ac3 -f vob "$out/mpg/dvd_$k.vob" ;;
    2) q -c:v mpeg2video -c:a mp2 -s 480x480 -f svcd "$out/mpg/svcd_$k.mpg" ;;
    3) q -c:v mpeg2video -c:a mp2 -f dvd "$out/mpg/program_$k.mpg" ;;
  esac
  q -c:v mpeg1video -c:a mp2 -b:v 400k -f mpeg "$out/mpg/vcdlike_$k.mpg"
  q -c:v flv1 -c:a libmp3lame -ar 22050 -f flv "$out/flv/sorenson_$k.flv"
  if [ $((k % 2)) = 0 ]; then
    q -c:v libx264 -preset veryfast -c:a aac -f flv "$out/flv/h264_$k.flv"
  fi
  if [ $((k % 2)) = 1 ]; then
    q -c:v flv1 -c:a libmp3lame -ar 22050 -f swf "$work/movie_$k.swf"
    case $((k % 3)) in
      0) cp "$work/movie_$k.swf" "$out/swf/plain_$k.swf" ;;
      1) python3 "$edit" cws "$work/movie_$k.swf" "$out/swf/zlib_$k.swf" ;;
      2) python3 "$edit" zws "$work/movie_$k.swf" "$out/swf/lzma_$k.swf" ;;
    esac
    q -c:v mjpeg -an -f swf "$out/swf/mjpeg_$k.swf"
  fi
  q -c:v mpeg4 -c:a aac -f mov "$work/last_$k.mov"
  q -c:v libx264 -preset veryfast -c:a aac -f mov -movflags +faststart "$work/first_$k.mov"
  case $((k % 4)) in
    0) python3 "$strip" keep "$work/last_$k.mov" "$out/mov/wide_first_$k.mov" ;;
    1) python3 "$strip" no-wide "$work/last_$k.mov" "$out/mov/mdat_first_$k.mov" ;;
    2) python3 "$strip" keep "$work/first_$k.mov" "$out/mov/moov_first_$k.mov" ;;
    3) q -c:v mpeg4 -c:a aac -f mp4 "$work/free_$k.mp4"
       python3 "$strip" keep "$work/free_$k.mp4" "$out/mov/free_first_$k.mov" ;;
  esac
  case $((k % 3)) in
    0) q -c:v libx264 -preset veryfast -c:a aac -f mp4 "$out/mp4/h264_$k.mp4" ;;
    1) q -c:v libx264 -preset veryfast -c:a aac -f ipod "$out/mp4/ipod_$k.m4v" ;;
    2) q -c:v mpeg4 -c:a aac -s 176x144 -f 3g2 "$out/mp4/clip_$k.3g2" ;;
  esac
  # The ISO media kinds of the wave before, as its corpus makes them.
  q -c:v libx264 -preset veryfast -c:a aac -movflags +faststart "$out/mp4/faststart_$k.mp4"
  q -c:v mpeg4 -c:a aac -movflags +frag_keyframe+empty_moov "$out/mp4/fragmented_$k.mp4"
  q -c:v mpeg4 -c:a aac "$out/mp4/clip_$k.mov"
  q -c:v mpeg4 -c:a aac -s 176x144 "$out/mp4/clip_$k.3gp"
  ffmpeg -v error -y -f lavfi -i "sine=frequency=$((150 * k)):duration=$d:sample_rate=44100" \
    "${exact[@]}" -c:a aac -b:a 64k "$out/mp4/tone_$k.m4a"
  if [ $((k % 2)) = 0 ]; then
    ffmpeg -v error -y -f lavfi -i "sine=frequency=$((90 * k)):duration=$d:sample_rate=48000" \
      "${exact[@]}" -c:a libopus "$out/mka/sound_$k.mka"
  fi
done
echo "$(find "$out" -type f | wc -l) files, $(du -sh "$out" | cut -f1)"
