#!/usr/bin/env bash
# The figures of the Photoshop, icon, tracker, SQLite and 7z walkers in docs/performance.md:
#
#   bench/psd_ico_tracker_bench.sh [BUILD_DIR] [WORK_DIR]
#
# 1. Recovery: a corpus of real files (bench/make_psd_ico_tracker_corpus.sh) in a tar, a
#    stored zip, a cpio and an ISO 9660 image, measured kind by kind
#    (bench/kind_recovery.py).
# 2. Cost of a hit: vantrelo-rejected-hit-bench for a hit that is no file;
#    vantrelo-walker-bench on the walkers' fixtures and on the corpus (64 MB of each kind's
#    files with random bytes between them, a dry run of that row alone).
# 3. Stray hits: --all as a dry run on /tmp/random-1g.bin and /tmp/mix-1g.bin (when they are
#    there), the fastest of three runs with and without these rows (and without the cursor
#    row, and without both icon rows), then the hits of each new kind, how many gave a file
#    and the largest.
# Needs what the corpus script needs, zip, cpio, genisoimage and bsdtar.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
work=${2:-/tmp/vantrelo-psd-ico-tracker}
mkdir -p "$work"
work=$(cd "$work" && pwd)
root=$here/..

echo "== corpus"
rm -rf "$work/corpus" "$work/containers"
"$here/make_psd_ico_tracker_corpus.sh" "$work/corpus"
mkdir "$work/containers"
( cd "$work/corpus"
  tar -cf ../containers/files.tar -- *
  zip -q -0 ../containers/files.zip -- *
  ls | cpio -o -H newc --quiet > ../containers/files.cpio
  genisoimage -quiet -o ../containers/files.iso -R -J . )

echo "== recovery"
python3 "$here/kind_recovery.py" "$build/vantrelo-cli" "$work"/containers/files.{tar,zip,cpio,iso}

echo "== cost of a hit: the fixtures, then the corpus"
# The catalogue's rows without these kinds, and these kinds' rows alone.
awk '/^; Image, icon and tracker kinds/ { stop = 1 } !stop' "$root/Vantrelo.ini" > "$work/without.ini"
awk '/^; Image, icon and tracker kinds/ { keep = 1 } keep' "$root/Vantrelo.ini" > "$work/only.ini"
"$build/bench/vantrelo-rejected-hit-bench" "$work/only.ini" 16
"$build/bench/vantrelo-walker-bench" "$work/only.ini" "$root/tests/fixtures/walkers" 64 | head -n -1
"$build/bench/vantrelo-walker-bench" "$work/only.ini" "$work/corpus" 64 | head -n -1

echo "== --all, dry run: the time (the fastest of three), and the new kinds' hits"
awk '/^\[CUR\]/ { skip = 1 } /^\[IT\]/ { skip = 0 } !skip' "$root/Vantrelo.ini" > "$work/nocur.ini"
awk '/^\[(ICO|CUR)\]/ { skip = 1 } /^\[IT\]/ { skip = 0 } !skip' "$root/Vantrelo.ini" \
  > "$work/noicons.ini"
for source in /tmp/random-1g.bin /tmp/mix-1g.bin; do
  [ -f "$source" ] || continue
  cat "$source" > /dev/null
  for catalogue in "$work/without.ini" "$build/Vantrelo.ini" "$work/nocur.ini" "$work/noicons.ini"; do
    best=
    for run in 1 2 3; do
      start=$(date +%s.%N)
      "$build/vantrelo-cli" --catalogue "$catalogue" --dry-run --all "$source" "$work/out" > /dev/null
      end=$(date +%s.%N)
      time=$(echo "$end - $start" | bc)
      if [ -z "$best" ] || [ "$(echo "$time < $best" | bc)" = 1 ]; then best=$time; fi
    done
    printf '%s with %s: %.2f s\n' "$(basename "$source")" "$(basename "$catalogue")" "$best"
  done
  "$build/vantrelo-cli" --dry-run --report "$work/report.jsonl" --report-refused --all "$source" "$work/out" > /dev/null
  python3 - "$work/report.jsonl" <<'PY'
import collections, json, sys
hits, files, largest = collections.Counter(), collections.Counter(), collections.Counter()
for line in open(sys.argv[1]):
    record = json.loads(line)
    if record.get('type') != 'hit' or record['kind'] not in ('psd', 'psb', 'ico', 'cur', 'it', 'db', '7z'):
        continue
    hits[record['kind']] += 1
    if record['written']:
        files[record['kind']] += 1
        largest[record['kind']] = max(largest[record['kind']], record['size'])
for kind in ('psd', 'psb', 'ico', 'cur', 'it', 'db', '7z'):
    print(f"  {kind}: {hits[kind]} hits, {files[kind]} files, largest {largest[kind]} bytes")
PY
done
rm -rf "$work/out" "$work/report.jsonl"
