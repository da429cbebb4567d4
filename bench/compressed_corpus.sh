#!/usr/bin/env bash
# The compressed kinds and the search inside them, measured on real data:
#   bench/compressed_corpus.sh BUILD_DIR WORK_DIR
# 1. streams.tar: real streams among filler members of random bytes: gzip files that Debian's
#    packages ship (changelogs, manual pages) and bzip2 ones, and bzip2, xz, lzma, zstd, lz4,
#    pigz and zlib streams the tools make from shipped texts; each kind measured with
#    bench/kind_recovery.py (byte for byte).
# 2. Media inside containers, measured with MEASURE_ARGS=--decompress: tar.gz, tar.bz2,
#    tar.xz, tar.zst, a deflated zip, a docx (python3-docx) and an epub of real pictures.
# 3. The bombs (10 GiB of zeros as gzip and xz, zips in zips, overlapping members): time and
#    peak memory of --all --decompress (/usr/bin/time), and the report's decoded lines.
# 4. --decompress of streams.tar against zcat, bzcat, xzcat, zstdcat and lz4cat of the
#    same streams (hyperfine).
set -euo pipefail
build=$(cd "$1" && pwd)
work=$2
cli=$build/vantrelo-cli
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work" && cd "$work"
rm -rf streams media pictures && mkdir -p streams media pictures

# 1. Real streams: shipped ones, and ones the tools make from shipped texts.
mapfile -t shipped < <(find /usr/share/doc /usr/share/man -name '*.gz' -size +2k | sort | awk 'NR % 40 == 1' | head -120)
mapfile -t texts < <(find /usr/share/doc /usr/share/common-licenses -type f ! -name '*.gz' -size +4k | sort | awk 'NR % 7 == 1' | head -60)
n=0
for f in "${shipped[@]}"; do cp "$f" "streams/shipped$((n++)).gz"; done
for f in $(find /usr -name '*.bz2' -size -8M 2>/dev/null | sort); do cp "$f" "streams/shipped$((n++)).bz2"; done
k=0
for f in "${texts[@]}"; do
  k=$((k + 1))
  case $((k % 7)) in
    0) bzip2 -9 -c "$f" > "streams/made$k.bz2" ;;
    1) xz -c "$f" > "streams/made$k.xz" ;;
    2) xz --format=lzma -c "$f" > "streams/made$k.lzma" ;;
    3) zstd -q -c "$f" > "streams/made$k.zst" ;;
    4) lz4 -q -c "$f" > "streams/made$k.lz4" ;;
    5) pigz -c "$f" > "streams/made$k.gz" ;;
    6) python3 -c "import sys, zlib; sys.stdout.buffer.write(zlib.compress(open(sys.argv[1], 'rb').read()))" "$f" > "streams/made$k.zlib" ;;
  esac
done
for i in $(seq 1 40); do head -c $((RANDOM * 8 + 1000)) /dev/urandom > "streams/filler$i.bin"; done
tar -cf streams.tar streams
python3 "$here/kind_recovery.py" "$cli" streams.tar

# 2. Real pictures inside compressed containers.
find /usr/share/icons /usr/share/pixmaps /usr/share/doc -name '*.png' -size +2k 2>/dev/null | sort | awk 'NR % 9 == 1' | head -40 | while read -r f; do cp "$f" "pictures/$(echo "$f" | md5sum | cut -c1-8).png"; done
cp "$here/../tests/fixtures/media/"*.{jpg,bmp,gif,tif} pictures/ 2>/dev/null || true
tar -cf pictures.tar pictures
gzip -c pictures.tar > media/pictures.tar.gz
bzip2 -c pictures.tar > media/pictures.tar.bz2
xz -c pictures.tar > media/pictures.tar.xz
zstd -q -c pictures.tar > media/pictures.tar.zst
python3 - <<'PY'
import os, zipfile
names = sorted(os.listdir('pictures'))
with zipfile.ZipFile('media/pictures.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    for n in names: z.write(os.path.join('pictures', n), n)
with zipfile.ZipFile('media/book.epub', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'application/epub+zip', compress_type=zipfile.ZIP_STORED)
    for n in names: z.write(os.path.join('pictures', n), 'OEBPS/images/' + n)
PY
/usr/bin/python3 - <<'PY' || true
import os, docx
d = docx.Document()
for n in sorted(os.listdir('pictures')):
    if n.endswith(('.png', '.jpg', '.gif', '.bmp')):
        try: d.add_picture(os.path.join('pictures', n))
        except Exception: pass
d.save('media/pictures.docx')
PY
for c in media/pictures.tar.gz media/pictures.tar.bz2 media/pictures.tar.xz media/pictures.tar.zst media/pictures.zip media/book.epub media/pictures.docx; do
  [ -f "$c" ] || continue
  echo "== $c"
  MEASURE_ARGS=--decompress python3 "$here/kind_recovery.py" "$cli" "$c" | grep -E '^(png|jpg|bmp|gif|tif|total)'
done

# 3. The bombs.
[ -f bomb.gz ] || head -c 10G /dev/zero | pigz -c > bomb.gz
[ -f bomb.xz ] || head -c 10G /dev/zero | xz -T0 -c > bomb.xz
cp "$here/../tests/fixtures/walkers/compressed/nested.zip" "$here/../tests/fixtures/walkers/compressed/overlapping.zip" .
for b in bomb.gz bomb.xz nested.zip overlapping.zip; do
  rm -rf out
  /usr/bin/time -f "$b: %e s, peak %M KiB" "$cli" --all --decompress -q --report report.jsonl "$b" out
  grep -c '"type":"decoded"' report.jsonl | sed 's/^/  decoded lines: /'
  grep -m1 '"cut_at_cap":true' report.jsonl || true
done

# 4. --decompress against the tools' own decoders, on the same streams.
hyperfine -w 1 -r 5 -N \
  "$cli --all --dry-run -q streams.tar out" \
  "$cli --all --dry-run -q --decompress streams.tar out"
hyperfine -w 1 -r 5 \
  "sh -c 'cat streams/*.gz | zcat > /dev/null; for f in streams/*.bz2; do bzcat \$f; done > /dev/null; for f in streams/*.xz; do xzcat \$f; done > /dev/null; for f in streams/*.lzma; do xzcat --format=lzma \$f; done > /dev/null; for f in streams/*.zst; do zstdcat -q \$f; done > /dev/null; for f in streams/*.lz4; do lz4cat -q \$f; done > /dev/null'"
