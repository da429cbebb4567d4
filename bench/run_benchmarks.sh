#!/usr/bin/env bash
# Makes the benchmark sources and measures every figure of docs/performance.md.
#
#   bench/run_benchmarks.sh [BUILD_DIR [WORK_DIR]]
#
# BUILD_DIR (default build) holds vantrelo-cli and bench/vantrelo-bench, built as usual
# (cmake --preset default && cmake --build --preset default). WORK_DIR (default
# /tmp/vantrelo-bench) receives the sources: about 7 GiB of real data plus sparse files,
# kept between runs (ONLY=one-read runs the one-read figures alone). The sources must fit in the page cache (16 GiB of memory or
# more), since every figure is for a page-cached source. Needs hyperfine, GNU time, dd, cp,
# python3, sox and ImageMagick's convert.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
work=${2:-/tmp/vantrelo-bench}
runs=${RUNS:-15}
cli=$build/vantrelo-cli
bench=$build/bench/vantrelo-bench
catalogue=$here/catalogue.ini
shipped=$here/../Vantrelo.ini
GiB=1073741824

for tool in hyperfine /usr/bin/time dd cp python3 sox convert; do
  command -v "$tool" >/dev/null || { echo "run_benchmarks.sh: $tool is missing" >&2; exit 2; }
done
[ -x "$cli" ] && [ -x "$bench" ] || { echo "run_benchmarks.sh: build first ($cli, $bench)" >&2; exit 2; }
mkdir -p "$work"
cd "$work"

section() { printf '\n## %s\n\n' "$*"; }

echo "# Vantrelo benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC')"
section "Machine"
cpu_field() { lscpu | sed -n "s/^$1: *//p" | head -1; }
echo "CPU: $(cpu_field 'Model name') (family $(cpu_field 'CPU family'), model $(cpu_field Model)), $(nproc) cores available"
echo "Caches: L1d $(cpu_field 'L1d cache'), L2 $(cpu_field 'L2 cache'), L3 $(cpu_field 'L3 cache'); hypervisor: $(cpu_field 'Hypervisor vendor')"
echo "Kernel: $(uname -sr); memory: $(free -g | awk '/^Mem:/ {print $2}') GiB"
echo "File system of $work: $(findmnt -n -o FSTYPE -T "$work")"
echo "Search level: $("$bench" level)"
echo "Tools: $(hyperfine --version), $(cp --version | head -1), $(g++ --version | head -1)"

# --- Sources (made once; none is committed) ---------------------------------------------
make_once() { local file=$1; shift; [ -s "$file" ] || "$@"; }
make_once random-1g.bin "$bench" random random-1g.bin $GiB 1
make_once random-100m.bin "$bench" random random-100m.bin 100000000 2
make_once random-2g.bin "$bench" random random-2g.bin 2000000000 3
make_once zeros30-1g.bin "$bench" zeros zeros30-1g.bin $GiB 30 4
make_once tiles-1g.bin "$bench" tiles tiles-1g.bin $GiB 262144 5

mkdir -p media
( cd media
  [ -s small.ogg ] || sox -n -r 8000 -c 1 small.ogg synth 0.3 sine 440
  [ -s small.wav ] || sox -n -r 8000 -c 1 -b 16 small.wav synth 0.3 sine 440
  [ -s small.au ] || sox -n -r 8000 -c 1 small.au synth 0.3 sine 523
  for ext in bmp png gif pcx jpg; do
    [ -s small.$ext ] || convert -size 64x48 gradient:red-blue small.$ext
  done )
make_once walk-ogg-1g.bin "$bench" lay walk-ogg-1g.bin $GiB 10000 media/small.ogg
make_once walk-pcx-1g.bin "$bench" lay walk-pcx-1g.bin $GiB 10000 media/small.pcx
# Eight kinds whose rules give these files a bounded size. (The aif rule reads its field
# where sox's AIFF has other bytes and would size each hit at most of the rest of the source.)
scale_media=(media/small.bmp media/small.png media/small.gif media/small.jpg media/small.pcx
             media/small.wav media/small.ogg media/small.au)
make_once scale-100m.bin "$bench" lay scale-100m.bin 100000000 40 "${scale_media[@]}"
make_once scale-6g.bin "$bench" lay scale-6g.bin $((6 * GiB)) 4000 "${scale_media[@]}"

warm() { for f in "$@"; do cat "$f" >/dev/null; done; }

# Runs dd and a search command side by side with hyperfine (emptying OUT before each run)
# and prints both means and the ratio of the search's throughput to the plain read's (mean
# dd time / mean search time).
dd_beside() {
  local name=$1 source=$2 out=$3 label=$4 command=$5
  warm "$source"
  rm -rf "$out"
  hyperfine -N --style basic -w 3 -r "$runs" --export-json "$work/$name.json" \
    --prepare "rm -rf $out" \
    -n "dd bs=65535" "dd if=$source of=/dev/null bs=65535 status=none" \
    -n "$label" "$command" >/dev/null
  python3 - "$work/$name.json" "$label" <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
read, search = results[0], results[1]
print(f"hyperfine, {len(read['times'])} runs each: dd {read['mean']:.3f} s (median {read['median']:.3f}), "
      f"{sys.argv[2]} {search['mean']:.3f} s (median {search['median']:.3f}); "
      f"ratio {read['mean'] / search['mean']:.2f} by means, {read['median'] / search['median']:.2f} by medians")
EOF
}

# vantrelo-cli beside dd, then the driver's figure. A fourth argument, per-kind, makes both
# search kind by kind.
side_by_side() {
  local name=$1 source=$2 kinds=$3 out=$work/out-$1 cli_mode="" driver_mode=one-read
  if [ "${4:-}" = per-kind ]; then cli_mode=--per-kind; driver_mode=per-kind; fi
  dd_beside "$name" "$source" "$out" vantrelo-cli \
    "$cli $cli_mode --catalogue $catalogue --kinds $kinds $source $out"
  "$bench" scan --reps "$runs" --mode $driver_mode "$catalogue" "$kinds" "$source" "$out"
}

# The one read for many kinds (figures 8 to 12) through vantrelo-bench search, the whole
# search as a process of its own (so that the fallback can be forced); further arguments go
# to it and to the driver.
side_by_side_one_read() {
  local name=$1 source=$2 kinds_file=$3 kinds=$4 out=$work/out-$1
  shift 4
  dd_beside "$name" "$source" "$out" "one read" "$bench search $* $kinds_file $kinds $source $out"
  "$bench" scan --reps "$runs" "$@" "$kinds_file" "$kinds" "$source" "$out"
  rm -rf "$out"
}

one_read_figures() {
  python3 "$here/signature_kinds.py" "$shipped" > signatures.ini
  make_once real-1g.bin sh -c "tar -cf - -C / usr/share usr/lib 2>/dev/null | head -c $GiB > real-1g.bin"

  section "8. One read: every distinct shipped signature of three fixed bytes or more, a kind each (goal: 0.50 random, 0.25 at 30% zeros)"
  echo "$(grep -c '^\[' signatures.ini) kinds (bench/signature_kinds.py), each hit sized 0, no file."
  side_by_side_one_read sig-random random-1g.bin signatures.ini all
  side_by_side_one_read sig-zeros zeros30-1g.bin signatures.ini all
  echo
  echo "The same with no thread reading ahead (--workers 0: the scan reads each window itself):"
  side_by_side_one_read sig-random-alone random-1g.bin signatures.ini all --workers 0
  side_by_side_one_read sig-zeros-alone zeros30-1g.bin signatures.ini all --workers 0
  echo
  echo "The same as a pass per kind (the driver only, 3 runs):"
  "$bench" scan --reps 3 --mode per-kind signatures.ini all random-1g.bin "$work/out-sig" | grep -E 'source|ratio'
  "$bench" scan --reps 3 --mode per-kind signatures.ini all zeros30-1g.bin "$work/out-sig" | grep -E 'source|ratio'

  section "9. One read: ten made-up kinds of ten fixed bytes, random data (goal: 0.50)"
  side_by_side_one_read ten-one-read random-1g.bin "$catalogue" k0,k1,k2,k3,k4,k5,k6,k7,k8,k9

  section "10. One read without Vectorscan: each kind's own search over the window (report)"
  side_by_side_one_read sig-random-fallback random-1g.bin signatures.ini all --fallback
  side_by_side_one_read sig-zeros-fallback zeros30-1g.bin signatures.ini all --fallback
  side_by_side_one_read ten-fallback random-1g.bin "$catalogue" k0,k1,k2,k3,k4,k5,k6,k7,k8,k9 --fallback

  section "11. One read: --all with the shipped catalogue (report)"
  echo "Random data as a dry run (every hit found and sized, nothing written): there the bik"
  echo "kind (three fixed bytes, a size field, no limit) finds some 64 hits per GiB, each sized"
  echo "at most of the rest of the source, so a real run writes tens of GiB."
  side_by_side_one_read all-random random-1g.bin "$shipped" all --dry-run
  echo
  echo "1 GiB of real files (a tar of /usr/share and /usr/lib, cut at 1 GiB):"
  warm real-1g.bin
  hyperfine -N --style basic -w 1 -r 5 -n "dd bs=65535" "dd if=real-1g.bin of=/dev/null bs=65535 status=none" 2>&1 | grep -E 'Time'
  for mode in one-read per-kind; do
    rm -rf "$work/out-real"
    /usr/bin/time -f "  $mode: %e s, %M KiB peak" "$bench" search --mode $mode "$shipped" all real-1g.bin "$work/out-real"
    echo "  $(ls "$work/out-real" | wc -l) files, $(du -sh "$work/out-real" | cut -f1)"
  done
  rm -rf "$work/out-real"
  /usr/bin/time -f "  one read, dry run: %e s" \
    "$bench" search --dry-run "$shipped" all real-1g.bin "$work/out-real"
  rm -rf "$work/out-real"

  section "12. One read: peak memory, --all with the shipped catalogue, sparse sources with thousands of hits (goal: flat, under 16 MiB)"
  for source in scale-100m.bin scale-6g.bin hits-100m.bin hits-6g.bin; do
    for run in 1 2 3; do
      rm -rf "$work/out-scale"
      /usr/bin/time -f "$source: %M KiB peak, %e s" \
        "$bench" search "$shipped" all $source "$work/out-scale" 2>&1
    done
  done
  echo
  echo "The same through vantrelo-cli (its own libraries: CLI11, JSON, OpenSSL for --dfxml):"
  for source in scale-100m.bin scale-6g.bin hits-100m.bin hits-6g.bin; do
    for run in 1 2 3; do
      rm -rf "$work/out-scale"
      /usr/bin/time -f "$source: %M KiB peak, %e s" \
        "$cli" --catalogue "$shipped" --all $source "$work/out-scale" 2>&1 | tail -1
    done
  done
  rm -rf "$work/out-scale"
}

make_once hits-100m.bin "$bench" lay hits-100m.bin 100000000 4000 "${scale_media[@]}"
make_once hits-6g.bin "$bench" lay hits-6g.bin $((6 * GiB)) 20000 "${scale_media[@]}"
if [ "${ONLY:-}" = one-read ]; then
  one_read_figures
  exit 0
fi

section "1. One kind, ten fixed bytes, random data (goal: 0.80)"
side_by_side ten random-1g.bin ten

section "2. First fixed byte 00, data 30% zeros (goal: 0.60)"
side_by_side zer zeros30-1g.bin zer
echo
echo "The hard case, TGA-shaped 00 00 02 00 00 00 00 00 (every whole hit yields no file):"
side_by_side tga zeros30-1g.bin xm

echo
echo "The lower levels of the candidate search, forced (the driver only):"
for level in sse2 portable; do
  "$bench" scan --reps "$runs" --level $level "$catalogue" ten random-1g.bin "$work/out-ten" | grep -E 'source|ratio'
  "$bench" scan --reps "$runs" --level $level "$catalogue" zer zeros30-1g.bin "$work/out-zer" | grep -E 'source|ratio'
done

section "3. Ten kinds, ten passes (--per-kind), random data"
side_by_side ten-kinds random-1g.bin k0,k1,k2,k3,k4,k5,k6,k7,k8,k9 per-kind

section "4. Peak memory (maximum resident set of vantrelo-cli, ten kinds, three runs each)"
for source in random-100m.bin random-2g.bin; do
  warm $source
  for run in 1 2 3; do
    /usr/bin/time -f "$source: %M KiB peak, %e s" \
      "$cli" --catalogue "$catalogue" --kinds k0,k1,k2,k3,k4,k5,k6,k7,k8,k9 $source "$work/out-memory"
  done
done 2>&1 | grep -v '^Operation finished\|^Found'

section "5. Copying out: 4,096 hits of 256 KiB, 1 GiB written, against cp"
warm tiles-1g.bin
hyperfine -N --style basic -w 1 -r 5 --export-json "$work/copy.json" \
  --prepare "rm -rf $work/out-copy $work/copy-of-tiles.bin" \
  -n "scan only" "$cli --catalogue $catalogue --kinds ten tiles-1g.bin $work/out-copy" \
  -n "cp" "cp tiles-1g.bin $work/copy-of-tiles.bin" \
  -n "vantrelo-cli" "$cli --catalogue $catalogue --kinds blk tiles-1g.bin $work/out-copy" >/dev/null
python3 - "$work/copy.json" <<'EOF'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
mib = 1024
cp, cli, scan = r["cp"]["mean"], r["vantrelo-cli"]["mean"], r["scan only"]["mean"]
print(f"cp: {cp:.3f} s, {mib / cp:.0f} MiB/s")
print(f"vantrelo-cli (scan and copy): {cli:.3f} s, {mib / cli:.0f} MiB/s written, {cp / cli:.2f} of cp")
print(f"the same scan without hits: {scan:.3f} s; the copying alone: {cli - scan:.3f} s, "
      f"{mib / (cli - scan):.0f} MiB/s, {cp / (cli - scan):.2f} of cp")
EOF
cat "$work"/out-copy/File*.blk | cmp - tiles-1g.bin &&
  echo "The 4,096 files of the last run together equal the source."
echo
echo "cp of the 4,096 files themselves (a directory of 256 KiB files), against the search:"
hyperfine -N --style basic -w 1 -r 5 --export-json "$work/copy-files.json" \
  --prepare "rm -rf $work/copy-of-out" \
  -n "cp -r of the 4,096 files" "cp -r $work/out-copy $work/copy-of-out" >/dev/null
python3 - "$work/copy.json" "$work/copy-files.json" <<'EOF'
import json, sys
cli = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}["vantrelo-cli"]["mean"]
cpr = json.load(open(sys.argv[2]))["results"][0]["mean"]
print(f"cp -r of the 4,096 files: {cpr:.3f} s; vantrelo-cli {cli:.3f} s: {cpr / cli:.2f} of it")
EOF
rm -rf "$work/out-copy" "$work/copy-of-tiles.bin" "$work/copy-of-out"

section "6. Walking kinds: 10,000 hits each in 1 GiB (sparse gaps)"
for kind in ogg pcx; do
  source=walk-$kind-1g.bin
  warm $source
  "$bench" probe --reps 5 "$catalogue" $kind $source
  "$bench" scan --reps 5 "$catalogue" $kind $source "$work/out-walk" | tee "$work/walk-$kind.txt"
  "$bench" scan --reps 5 "$catalogue" ten $source "$work/out-walk" >"$work/walk-none.txt"
  sed -n 's/^  search  /  no hits (ten)/p' "$work/walk-none.txt"
  awk '/^  search/ { t[FILENAME] = $2; if ($7 > 0) n = $7 }
       END { printf "  whole cost per hit: %.1f us (the search with hits less the one without, per file)\n",
             (t[ARGV[1]] - t[ARGV[2]]) * 1e6 / n }' "$work/walk-$kind.txt" "$work/walk-none.txt"
  rm -rf "$work/out-walk" "$work/walk-$kind.txt" "$work/walk-none.txt"
done

one_read_figures

section "7. Scale: all kinds of the shipped catalogue, sparse sources, three runs each"
for source in scale-100m.bin scale-6g.bin; do
  for run in 1 2 3; do
    rm -rf "$work/out-scale"
    /usr/bin/time -f "$source: %M KiB peak, %e s" \
      "$cli" --catalogue "$shipped" --all $source "$work/out-scale" 2>&1 | grep -v '^Operation finished'
  done
  echo "  $(ls "$work/out-scale" | wc -l) files written, $(du -sh "$work/out-scale" | cut -f1)"
done
rm -rf "$work/out-scale" "$work"/out-*

# Gives the page cache of the sources back to the machine (the files stay).
python3 - "$work"/*.bin <<'EOF'
import os, sys
for name in sys.argv[1:]:
    fd = os.open(name, os.O_RDONLY)
    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    os.close(fd)
EOF
