#!/usr/bin/env bash
# Makes a corpus of real files of the kinds walked by the zip, pdf, isobmff, flac and
# matroska walkers, for bench/new_kinds_bench.sh:
#   - ZIP: the archives, jars and wheels on this machine (at most 8 MiB each), archives
#     written by zip (stored, deflated, descriptors, ZIP64, comments) and documents written
#     by Python's zipfile as the fixtures are;
#   - PDF: the manuals of a few Debian documentation packages (apt-get download), and each
#     of them linearized, with object streams, and with an update appended by qpdf's and
#     our own writers;
#   - mp4, m4a, mov, 3gp, flac, mkv, webm: sounds and clips encoded by ffmpeg, flac and
#     mkvmerge, of several lengths, codecs and layouts.
#
#   bench/make_new_kinds_corpus.sh OUT_DIR
#
# Needs zip, qpdf, ffmpeg, flac, metaflac, id3v2, mkvmerge, python3 and apt-get download.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
fixtures=$here/../tests/fixtures/walkers
for tool in zip qpdf ffmpeg flac metaflac id3v2 mkvmerge python3 apt-get dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "make_new_kinds_corpus.sh: $tool is missing" >&2; exit 2; }
done
mkdir -p "$out"/{zip,pdf,media}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- ZIP ------------------------------------------------------------------------------
find /usr -xdev -type f \( -iname '*.zip' -o -iname '*.jar' -o -iname '*.whl' -o -iname '*.odt' \
  -o -iname '*.epub' -o -iname '*.docx' \) -size -8M -print0 | sort -z |
  while IFS= read -r -d '' f; do
    cp "$f" "$out/zip/$(printf '%s' "${f#/usr/}" | tr '/' '_')"
  done
( cd "$work"
  mkdir -p tree
  cp -r "$fixtures/pdf" "$fixtures/isobmff" tree/
  seq 1 5000 > tree/numbers.txt
  n=0
  for options in "" "-0" "-9" "-fz" "-z"; do
    n=$((n + 1))
    if [ "$options" = "-z" ]; then
      echo "comment $n" | zip -q -r -z "$out/zip/made_$n.zip" tree
    else
      # shellcheck disable=SC2086
      zip -q -r $options "$out/zip/made_$n.zip" tree
    fi
  done
  zip -q -r - tree | cat > "$out/zip/made_pipe.zip" )
python3 - "$out/zip" <<'PY'
import io, pathlib, sys, zipfile
out = pathlib.Path(sys.argv[1])
for k in range(12):
    body = "".join(f"paragraph {i} of document {k}\n" for i in range(200 * (k + 1))).encode()
    kinds = [("docx", "[Content_Types].xml", "word/document.xml"),
             ("xlsx", "[Content_Types].xml", "xl/workbook.xml"),
             ("pptx", "[Content_Types].xml", "ppt/presentation.xml"),
             ("odt", "mimetype", "content.xml"), ("epub", "mimetype", "OEBPS/text.xhtml")]
    ext, first, main = kinds[k % len(kinds)]
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        if first == "mimetype":
            mime = "application/epub+zip" if ext == "epub" else "application/vnd.oasis.opendocument.text"
            z.writestr(zipfile.ZipInfo("mimetype"), mime, zipfile.ZIP_STORED)
        else:
            z.writestr(first, "<Types/>")
        z.writestr(main, body)
        z.writestr("media/blob.bin", bytes(range(256)) * (k + 1), zipfile.ZIP_STORED)
    (out / f"python_{k}.{ext}").write_bytes(buffer.getvalue())
PY

# --- PDF ------------------------------------------------------------------------------
( cd "$work"
  apt-get download -qq python-reportlab-doc gnuplot-doc asymptote-doc ghostscript-doc
  for deb in ./*.deb; do dpkg-deb -x "$deb" debs; done
  find debs /usr/share/doc -type f -iname '*.pdf' -print0 | sort -z |
    while IFS= read -r -d '' f; do
      name=$(basename "$f" .pdf)
      [ -e "$out/pdf/$name.pdf" ] && continue
      cp "$f" "$out/pdf/$name.pdf"
      qpdf --linearize "$f" "$out/pdf/${name}_linearized.pdf" || true
      qpdf --object-streams=generate "$f" "$out/pdf/${name}_streams.pdf" || true
      python3 "$fixtures/pdf/append_update.py" "$out/pdf/$name.pdf" "$out/pdf/${name}_updated.pdf" update ||
        rm -f "$out/pdf/${name}_updated.pdf"
    done )

# --- Media ----------------------------------------------------------------------------
exact=(-fflags +bitexact -flags +bitexact -map_metadata -1)
cd "$out/media"
for k in 1 2 3 4 5 6; do
  d=$((k % 3 + 1))
  clip=(-f lavfi -i "testsrc=size=$((32 * k))x$((24 * k)):rate=10:duration=$d"
        -f lavfi -i "sine=frequency=$((200 * k)):duration=$d:sample_rate=22050")
  q() { ffmpeg -v error -y "${clip[@]}" "${exact[@]}" "$@"; }
  q -c:v libx264 -preset veryfast -c:a aac "h264_$k.mp4"
  q -c:v libx264 -preset veryfast -c:a aac -movflags +faststart "faststart_$k.mp4"
  q -c:v mpeg4 -c:a aac -movflags +frag_keyframe+empty_moov "fragmented_$k.mp4"
  q -c:v mpeg4 -c:a aac "clip_$k.mov"
  q -c:v mpeg4 -c:a aac -s 176x144 "clip_$k.3gp"
  q -c:v libvpx -b:v 100k -c:a libopus "clip_$k.webm"
  q -c:v libvpx -b:v 100k -c:a libvorbis -f webm -live 1 pipe:1 > "live_$k.webm"
  q -c:v libx264 -preset veryfast -c:a flac "clip_$k.mkv"
  mkvmerge --quiet -o "remuxed_$k.mkv" "clip_$k.mkv"
  tone=(-f lavfi -i "sine=frequency=$((150 * k)):duration=$((k * 2)):sample_rate=44100")
  ffmpeg -v error -y "${tone[@]}" "${exact[@]}" -c:a aac -b:a 64k "tone_$k.m4a"
  ffmpeg -v error -y "${tone[@]}" "${exact[@]}" -ac 2 -c:a pcm_s16le "$work/tone_$k.wav"
  flac --silent --force -$((k + 2)) -o "tone_$k.flac" "$work/tone_$k.wav"
  ffmpeg -v error -y -i "$work/tone_$k.wav" "${exact[@]}" -c:a flac "ffmpeg_$k.flac"
  cp "tone_$k.flac" "tagged_$k.flac"
  id3v2 --artist "bench" --song "tone $k" "tagged_$k.flac"
  ffmpeg -v error -y "${tone[@]}" "${exact[@]}" -c:a libopus "sound_$k.mka"
done
echo "$(find "$out" -type f | wc -l) files, $(du -sh "$out" | cut -f1)"
