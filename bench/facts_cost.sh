#!/usr/bin/env bash
# What names by type and the report's facts cost: the same searches by this build and by a
# build from before them (BASE_CLI, with its own catalogue beside it), on 1 GiB of random
# bytes and on 1 GiB of real files (a tar of /usr/share and /usr/lib cut at 1 GiB): --all
# as a dry run (what the walks' naming adds), as a dry run with --report (each file's facts
# read from the source), and writing with --report. Figures for docs/performance.md.
#
#   bench/facts_cost.sh BASE_CLI [BUILD_DIR [WORK_DIR]]
#
# BUILD_DIR (default build) holds this vantrelo-cli; WORK_DIR (default /tmp/vantrelo-bench)
# gets the sources (2 GiB, kept between runs) and the outputs. Needs hyperfine.
set -euo pipefail
base=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${2:-build}" && pwd)
work=${3:-/tmp/vantrelo-bench}
runs=${RUNS:-15}
new=$build/vantrelo-cli
mkdir -p "$work"
cd "$work"
[ -s random-1g.bin ] || head -c 1073741824 /dev/urandom > random-1g.bin
[ -s real-1g.bin ] || { tar -cf - /usr/share /usr/lib 2>/dev/null || true; } | head -c 1073741824 > real-1g.bin
cat random-1g.bin real-1g.bin > /dev/null
echo "# Facts cost, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
run() {
  hyperfine -N --style basic -w 3 -r "$runs" --prepare "rm -rf $work/out $work/report.jsonl" \
    --export-json "$work/facts.json" "$@" >/dev/null
  python3 - "$work/facts.json" <<'PY'
import json, statistics, sys
for r in json.load(open(sys.argv[1]))['results']:
    t = r['times']
    print('%-70s mean %.3f s ± %.3f, median %.3f, min %.3f' % (
        r['command'][-70:], r['mean'], r['stddev'], statistics.median(t), min(t)))
PY
}
for source in random-1g.bin real-1g.bin; do
  echo "## $source"
  run "$base --all --dry-run -q $source out" "$new --all --dry-run -q $source out"
  run "$base --all --dry-run -q --report report.jsonl $source out" \
      "$new --all --dry-run -q --report report.jsonl $source out"
  run "$base --all -q --report report.jsonl $source out" \
      "$new --all -q --report report.jsonl $source out"
done
"$new" --all -q --report report.jsonl real-1g.bin out
echo "real-1g.bin: $(grep -c '"type":"hit"' report.jsonl) files; with a date: $(grep -c '"date":"' report.jsonl); with a picture size: $(grep -c '"width":[0-9]' report.jsonl)"
rm -rf out report.jsonl
