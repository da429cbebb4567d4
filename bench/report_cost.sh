#!/usr/bin/env bash
# What the command line's reports cost: a search with and without --report, a dry run with
# and without it, and --dfxml (the SHA-256 of every file written) against the plain search;
# then the SHA-256 alone. Figures for docs/performance.md.
#
#   bench/report_cost.sh [BUILD_DIR [WORK_DIR]]
#
# BUILD_DIR (default build) holds vantrelo-cli and bench/vantrelo-bench; WORK_DIR (default
# /tmp/vantrelo-bench) gets the sources (1.25 GiB, kept between runs) and the outputs.
# Needs hyperfine and python3.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
work=${2:-/tmp/vantrelo-bench}
runs=${RUNS:-10}
cli=$build/vantrelo-cli
bench=$build/bench/vantrelo-bench
sha=$build/bench/vantrelo-sha256-bench
catalogue=$here/catalogue.ini
GiB=1073741824

for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "report_cost.sh: $tool is missing" >&2; exit 2; }
done
mkdir -p "$work"
cd "$work"
# 65,536 hits of 4 KiB (many report lines), and 4,096 hits of 256 KiB (1 GiB to hash).
[ -s tiles4k-256m.bin ] || "$bench" tiles tiles4k-256m.bin $((256 << 20)) 4096 6
[ -s tiles-1g.bin ] || "$bench" tiles tiles-1g.bin $GiB 262144 5
cat tiles4k-256m.bin tiles-1g.bin >/dev/null

echo "# Report cost, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(hyperfine --version)"
echo "Output directory on $(findmnt -n -o FSTYPE -T "$work")"

# Runs the named commands with hyperfine and prints each mean, and its ratio to the first.
compare() {
  local name=$1; shift
  hyperfine -N --style basic -w 2 -r "$runs" --export-json "$work/$name.json" \
    --prepare "rm -rf $work/out $work/report.jsonl $work/report.xml" "$@" >/dev/null
  python3 - "$work/$name.json" <<'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
base = results[0]["mean"]
for r in results:
    print(f"  {r['command']:<28} mean {r['mean']:.3f} s ± {r['stddev']:.3f}"
          f"  median {r['median']:.3f} s  ({r['mean'] / base:.3f} of the first)")
PY
}

search() { echo "$cli --catalogue $catalogue --kinds blk $* $work/out"; }

echo
echo "65,536 files of 4 KiB from 256 MiB:"
compare many \
  -n "search" "$(search tiles4k-256m.bin)" \
  -n "search --report" "$(search --report report.jsonl tiles4k-256m.bin)" \
  -n "dry run (listing)" "$(search --dry-run tiles4k-256m.bin)" \
  -n "dry run --report" "$(search --dry-run --report report.jsonl tiles4k-256m.bin)"
echo "  report lines: $(wc -l < report.jsonl 2>/dev/null || echo '?')"

echo
echo "4,096 files of 256 KiB from 1 GiB:"
compare big \
  -n "search" "$(search tiles-1g.bin)" \
  -n "search --report" "$(search --report report.jsonl tiles-1g.bin)" \
  -n "search --dfxml" "$(search --dfxml report.xml tiles-1g.bin)"

echo
echo "SHA-256 alone:"
"$sha" 1024 7 | sed 's/^/  /'
rm -rf "$work/out" "$work/report.jsonl" "$work/report.xml"
