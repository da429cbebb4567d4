#!/usr/bin/env bash
# The figures of docs/performance.md ("Files in two pieces"): --all --dry-run with the
# shipped catalogue, rejoining and with --no-rejoin, beside dd in the same hyperfine run, on
# two page-cached 1 GiB sources; the cost of a failed look-ahead and of a join, with the
# places tried and the expected false matches (vantrelo-rejoin-bench); files in two pieces
# written back, at 4 KiB and at 512 bytes (two_piece_recovery.py, three seeds each), with
# what rejoining JPEG files cost; what telling whether each JPEG file decodes costs; and the
# earlier JPEG trial (vantrelo-jpeg-rejoin-trial).
#
#   bench/rejoin_bench.sh [BUILD_DIR [RANDOM_SOURCE MIX_SOURCE [FILES_DIR]]]
#
# The sources default to /tmp/random-1g.bin and /tmp/mix-1g.bin (made by
# bench/one_read_bench.sh: vantrelo-bench random, make_real_mix.py); FILES_DIR, the real
# files, to /tmp/two_piece_corpus/files (bench/two_piece_corpus.sh). Needs hyperfine and
# python3. RUNS (default 10) sets hyperfine's runs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
random=${2:-/tmp/random-1g.bin}
mix=${3:-/tmp/mix-1g.bin}
files=${4:-/tmp/two_piece_corpus/files}
runs=${RUNS:-10}
cli=$build/vantrelo-cli
catalogue=$here/../Vantrelo.ini
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "# Files in two pieces, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) processors, $(uname -r)"
for source in "$random" "$mix"; do
  cat "$source" > /dev/null
  hyperfine -N --style none -w 2 -r "$runs" --export-json "$work/run.json" \
    -n dd "dd if=$source of=/dev/null bs=65535 status=none" \
    -n rejoining "$cli --catalogue $catalogue --all --dry-run -q $source $work/out" \
    -n no-rejoin "$cli --catalogue $catalogue --all --dry-run -q --no-rejoin $source $work/out" \
    > /dev/null
  python3 - "$work/run.json" "$(basename "$source")" <<'PY'
import json, sys
dd, on, off = json.load(open(sys.argv[1]))["results"]
print(f"\n## {sys.argv[2]}: --all --dry-run")
print(f"  dd {dd['mean']:.3f} s; rejoining {on['mean']:.3f} s (± {on['stddev']:.3f}): "
      f"{dd['mean'] / on['mean']:.2f} of the read; --no-rejoin {off['mean']:.3f} s "
      f"(± {off['stddev']:.3f}): {dd['mean'] / off['mean']:.2f}")
PY
  "$cli" --catalogue "$catalogue" --all --dry-run --report "$work/report.jsonl" "$source" "$work/out" > /dev/null
  echo "  hits rejoined: $(grep -c '"pieces":\[' "$work/report.jsonl" || true)"
done

echo
echo "## A failed look-ahead and a join (median of 5 walks; times in ms)"
"$build/bench/vantrelo-rejoin-bench" "$here/../tests/fixtures/walkers/rejoin" "$work/walk.bin" 5 "$files"

echo
echo "## Files in two pieces written back"
for block in 4096 512; do
  for seed in 1 2 3; do
    python3 "$here/two_piece_recovery.py" "$cli" --block "$block" --seed "$seed" --files "$files"
  done
done

if [ -x "$build/bench/vantrelo-jpeg-rejoin-trial" ]; then
  echo
  echo "## JPEG: the decoder's verdict"
  for block in 4096 512; do
    "$build/bench/vantrelo-jpeg-rejoin-trial" "$files" "$block" 16 1
  done
fi
