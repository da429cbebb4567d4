#!/usr/bin/env bash
# Makes real files of the Photoshop, icon and tracker kinds for the recovery measure:
#
#   bench/make_psd_ico_tracker_corpus.sh OUT_DIR [PICTURES]
#
# - psd and psb: PICTURES real pictures (default 60) of /usr/share, each written by
#   ImageMagick in one of eight ways in turn (raw, RLE, grey, CMYK, 16 bits, with layers,
#   with alpha, as a large document);
# - ico and cur: the same pictures as icons of several sizes (some with a 256-pixel PNG
#   image), every fourth turned into a cursor, and the real icons found under /usr;
# - mod, s3m and it: the real modules of Debian's tecnoballz-data (Protracker) and gltron
#   (an Impulse Tracker song), fetched with apt-get download, and each mod written again by
#   bench/convert_modules.py under other tags and as s3m and it modules of four layouts;
# - db: 20 SQLite databases of the text files of /usr/share/doc, by Python's sqlite3 and the
#   sqlite3 shell, of several page sizes and journal modes;
# - 7z: 20 archives of /usr/share/doc folders by 7-Zip, in five methods.
#
# Needs imagemagick, python3, sqlite3, 7zip, dpkg and apt-get (for the two packages,
# unpacked here only).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: make_psd_ico_tracker_corpus.sh OUT_DIR [PICTURES]}
pictures=${2:-60}
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d /tmp/vantrelo-corpus.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Pictures of 2 KB to 300 KB, evenly over the sorted list, so that a rerun takes the same.
find /usr/share -type f -name '*.png' -size +2k -size -300k | sort > "$work/all"
total=$(wc -l < "$work/all")
step=$(( total / pictures > 0 ? total / pictures : 1 ))
awk -v step="$step" -v count="$pictures" 'NR % step == 0 && n < count { print; n++ }' \
  "$work/all" > "$work/pictures"

k=0
while IFS= read -r picture; do
  k=$((k + 1))
  name=$(printf 'picture%03d' "$k")
  # Large pictures are cut down, so that the corpus stays some tens of megabytes.
  src="$work/$name.png"
  convert "$picture" -resize '600x600>' -strip "$src" 2>/dev/null || continue
  case $((k % 8)) in
    0) convert "$src" -depth 8 -strip "$out/$name-raw.psd" ;;
    1) convert "$src" -depth 8 -compress RLE -strip "$out/$name-rle.psd" ;;
    2) convert "$src" -depth 8 -colorspace gray -compress RLE -strip "$out/$name-grey.psd" ;;
    3) convert "$src" -depth 8 -colorspace cmyk -compress RLE -strip "$out/$name-cmyk.psd" ;;
    4) convert "$src" -depth 16 -compress RLE -strip "$out/$name-16bit.psd" ;;
    5) convert "$src" -depth 8 \( +clone -resize 50% \) \( +clone -flip \) -compress RLE \
         -strip "$out/$name-layers.psd" ;;
    6) convert "$src" -depth 8 -alpha set -compress RLE -strip "$out/$name-alpha.psd" ;;
    7) convert "$src" -depth 8 -compress RLE -strip "PSB:$out/$name.psb" ;;
  esac
  sizes=("48,32,16" "256,48,16" "32,16" "64,32")
  convert "$src" -resize '256x256!' \
    -define icon:auto-resize="${sizes[$((k % 4))]}" -strip "$out/$name.ico" 2>/dev/null || continue
  if [ $((k % 4)) -eq 0 ]; then
    # A cursor is an icon directory of type 2 with each image's hot spot in place of its
    # planes and depth.
    python3 - "$out/$name.ico" "$out/$name.cur" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
data[2:4] = struct.pack('<H', 2)
for k in range(struct.unpack_from('<H', data, 4)[0]):
    size = data[6 + 16 * k] or 256
    struct.pack_into('<HH', data, 6 + 16 * k + 4, size // 3, size // 2)
open(sys.argv[2], 'wb').write(data)
PY
    rm "$out/$name.ico"
  fi
done < "$work/pictures"

# The real icons on this machine, those that are icons (some .ico files are PNGs).
find /usr /root/.pyenv -type f -iname '*.ico' 2>/dev/null | sort | while IFS= read -r icon; do
  if [ "$(head -c 4 "$icon" | od -An -tx1 | tr -d ' ')" = 00000100 ]; then
    cp "$icon" "$out/real-$(printf '%s' "$icon" | md5sum | cut -c1-8)-$(basename "$icon")"
  fi
done

# The modules: the real ones, and the real songs written in other layouts.
( cd "$work" && apt-get download -q tecnoballz-data gltron >/dev/null 2>&1 )
for deb in "$work"/*.deb; do dpkg -x "$deb" "$work/unpacked"; done
cp "$work"/unpacked/usr/share/games/gltron/music/*.it "$out/"
for module in "$work"/unpacked/usr/share/games/tecnoballz/musics/*.mod; do
  # One of them is an extended module under a .mod name: it is left out.
  if [ "$(dd if="$module" bs=1 skip=1080 count=4 2>/dev/null)" = M.K. ]; then
    cp "$module" "$out/"
  fi
done
python3 "$here/convert_modules.py" "$out" "$out"/*.mod

# Databases and archives of the documentation's texts, the folders taken in sorted order.
find /usr/share/doc -mindepth 1 -maxdepth 1 -type d | sort | awk 'NR <= 40' > "$work/folders"
python3 - "$out" "$work/folders" <<'PY'
import os, sqlite3, sys
out, folders = sys.argv[1], open(sys.argv[2]).read().split()
modes = [(4096, 'DELETE'), (1024, 'WAL'), (8192, 'DELETE'), (512, 'TRUNCATE'), (16384, 'WAL')]
for k, folder in enumerate(folders[:20]):
    page, journal = modes[k % len(modes)]
    name = os.path.join(out, 'docs%02d.db' % k)
    db = sqlite3.connect(name)
    db.execute(f'PRAGMA page_size = {page}')
    if k % 3 == 0:
        db.execute('PRAGMA auto_vacuum = FULL')
    db.execute(f'PRAGMA journal_mode = {journal}')
    db.execute('CREATE TABLE files (path TEXT PRIMARY KEY, body BLOB)')
    for root, _, names in os.walk(folder):
        for n in sorted(names):
            path = os.path.join(root, n)
            if os.path.isfile(path) and os.path.getsize(path) < 200000:
                db.execute('INSERT OR REPLACE INTO files VALUES (?, ?)',
                           (path, open(path, 'rb').read()))
    db.commit()
    if k % 3 == 0:
        db.execute("DELETE FROM files WHERE length(body) % 2 = 0")
        db.commit()
    db.close()
PY
sqlite3 "$out/shell.db" 'CREATE TABLE t (a, b); INSERT INTO t VALUES (1, randomblob(5000));'
methods=(lzma2 lzma ppmd bzip2 copy)
k=0
tail -20 "$work/folders" | while IFS= read -r folder; do
  7zz a -bso0 -bsp0 -m0="${methods[$((k % 5))]}" "$out/docs$(printf '%02d' "$k").7z" "$folder" \
    >/dev/null 2>&1 || true
  k=$((k + 1))
done

for kind in psd psb ico cur mod s3m it db 7z; do
  printf '%s %s  ' "$kind" "$(find "$out" -name "*.$kind" | wc -l)"
done
echo
