#!/usr/bin/env bash
# The one read's figures of docs/performance.md ("One read means one read"): --all with the
# shipped catalogue beside dd, as a dry run and writing, with threads and without, on two
# processors; the bytes its reads took; its peak memory; and what a refused hit costs.
#
#   bench/one_read_bench.sh [BUILD_DIR [WORK_DIR]]
#
# WORK_DIR (default /tmp/vantrelo-one-read) receives two page-cached sources of 1 GiB, kept
# between runs: random bytes, and real files (bench/make_real_mix.py, seed 1: the regular
# files of at most 8 MiB under /usr/bin, /usr/lib and /usr/share in a seeded random order).
# Needs hyperfine, GNU time, dd, taskset and python3. RUNS (default 10) sets hyperfine's runs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
work=${2:-/tmp/vantrelo-one-read}
runs=${RUNS:-10}
cli=$build/vantrelo-cli
catalogue=$here/../Vantrelo.ini
GiB=1073741824

for tool in hyperfine /usr/bin/time dd taskset python3; do
  command -v "$tool" >/dev/null || { echo "one_read_bench.sh: $tool is missing" >&2; exit 2; }
done
[ -x "$cli" ] && [ -x "$build/bench/vantrelo-bench" ] ||
  { echo "one_read_bench.sh: build first ($cli)" >&2; exit 2; }
mkdir -p "$work"
cd "$work"
[ -s random-1g.bin ] || "$build/bench/vantrelo-bench" random random-1g.bin $GiB 1
[ -s mix-1g.bin ] || python3 "$here/make_real_mix.py" mix-1g.bin 1G 1

echo "# The one read, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) processors, $(uname -r)"
echo "Shipped catalogue: $(grep -c '^\[' "$catalogue") rows"

# hyperfine's means for dd and for COMMAND, and the ratio of their throughputs.
beside_dd() {
  local label=$1 source=$2; shift 2
  cat "$source" > /dev/null
  hyperfine -N --style none -w 2 -r "$runs" --export-json "$work/run.json" \
    --prepare "rm -rf $work/out" \
    -n dd "dd if=$source of=/dev/null bs=65535 status=none" -n "$label" "$*" > /dev/null
  python3 - "$work/run.json" "$label" <<'PY'
import json, sys
read, search = json.load(open(sys.argv[1]))["results"]
print(f"  {sys.argv[2]}: dd {read['mean']:.3f} s, search {search['mean']:.3f} s "
      f"(± {search['stddev']:.3f}): {read['mean'] / search['mean']:.2f} of the read")
PY
}

for source in random-1g.bin mix-1g.bin; do
  echo
  echo "## $source"
  beside_dd "vantrelo-cli --all --dry-run" "$source" "$cli --catalogue $catalogue --all --dry-run $source $work/out"
  beside_dd "vantrelo-cli --all --dry-run --threads 0" "$source" \
    "$cli --catalogue $catalogue --all --dry-run --threads 0 $source $work/out"
  beside_dd "vantrelo-cli --all --dry-run on processors 0 and 1" "$source" \
    "taskset -c 0,1 $cli --catalogue $catalogue --all --dry-run $source $work/out"
  beside_dd "vantrelo-cli --all, writing" "$source" "$cli --catalogue $catalogue --all $source $work/out"
  rm -rf out; "$cli" --catalogue "$catalogue" --all "$source" out > /dev/null
  echo "  written: $(find out -type f | wc -l) files, $(du -sb out | cut -f1) bytes"
  rm -rf out
  echo "  bytes read, --all --dry-run: $(python3 "$here/bytes_read.py" "$source" \
    "$cli" --catalogue "$catalogue" --all --dry-run "$source" out)"
  echo "  bytes read, --all --dry-run --per-kind: $(python3 "$here/bytes_read.py" "$source" \
    "$cli" --catalogue "$catalogue" --all --dry-run --per-kind "$source" out)"
  for mode in "--dry-run" ""; do
    /usr/bin/time -f "  peak memory, --all $mode: %M KiB" \
      "$cli" --catalogue "$catalogue" --all $mode "$source" out > /dev/null
    rm -rf out
  done
done

echo
echo "## A refused hit, by kind (vantrelo-rejected-hit-bench, 64 MB, one thread)"
"$build/bench/vantrelo-rejected-hit-bench" "$catalogue" 64
