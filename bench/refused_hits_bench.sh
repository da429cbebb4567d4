#!/usr/bin/env bash
# The figures of docs/performance.md's "Refused hits cheap, reads near one pass": --all
# --dry-run with the shipped catalogue beside dd bs=65535 in the same run, on page-cached
# sources and after the page cache is dropped; every byte the search's reads took; its peak
# memory; and what a hit that is no file costs, kind by kind.
#
#   bench/refused_hits_bench.sh [BUILD_DIR [WORK_DIR]]
#
# WORK_DIR (default /tmp/vantrelo-refused-hits) receives, once, 1 GiB of random bytes, 1 GiB
# of real files (bench/make_real_mix.py, seed 1) and a used ext4 image of 300 MB of
# /usr/share (bench/make_used_disk.sh); USED_DISK=IMAGE measures another image in its place.
# The cold runs drop the page cache before each run (as root: /proc/sys/vm/drop_caches) and
# are left out otherwise. RUNS (default 10) sets hyperfine's runs, COLD_RUNS (default 3) the
# cold ones. Needs hyperfine, GNU time, dd and python3.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
work=${2:-/tmp/vantrelo-refused-hits}
runs=${RUNS:-10}
cold_runs=${COLD_RUNS:-3}
cli=$build/vantrelo-cli
catalogue=$here/../Vantrelo.ini
GiB=1073741824

for tool in hyperfine /usr/bin/time dd python3; do
  command -v "$tool" >/dev/null || { echo "refused_hits_bench.sh: $tool is missing" >&2; exit 2; }
done
[ -x "$cli" ] && [ -x "$build/bench/vantrelo-bench" ] ||
  { echo "refused_hits_bench.sh: build first ($cli)" >&2; exit 2; }
mkdir -p "$work"
cd "$work"
[ -s random-1g.bin ] || "$build/bench/vantrelo-bench" random random-1g.bin $GiB 1
[ -s mix-1g.bin ] || python3 "$here/make_real_mix.py" mix-1g.bin 1G 1
used=${USED_DISK:-$work/used-ext4.img}
[ -s "$used" ] || "$here/make_used_disk.sh" "$used" 300

echo "# Refused hits and reads, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) processors, $(uname -r)"
echo "Shipped catalogue: $(grep -c '^\[' "$catalogue") rows"

search() { echo "$cli --catalogue $catalogue --all --dry-run $1 $work/out"; }

# hyperfine's means for dd and the search of source, and the ratio of their throughputs;
# extra hyperfine options (a --prepare that drops the page cache) come first.
beside_dd() {
  local label=$1 source=$2 count=$3; shift 3
  hyperfine -N --style none -w 1 -r "$count" "$@" --export-json "$work/run.json" \
    -n dd "dd if=$source of=/dev/null bs=65535 status=none" -n search "$(search "$source")" \
    > /dev/null
  python3 - "$work/run.json" "$label" <<'PY'
import json, sys
read, search = json.load(open(sys.argv[1]))["results"]
print(f"  {sys.argv[2]}: dd {read['mean']:.3f} s (± {read['stddev']:.3f}), search "
      f"{search['mean']:.3f} s (± {search['stddev']:.3f}): {read['mean'] / search['mean']:.2f} "
      "of the read")
PY
}

drop=/proc/sys/vm/drop_caches
for source in random-1g.bin mix-1g.bin "$used"; do
  echo
  echo "## $(basename "$source") ($(stat -L -c %s "$source") bytes)"
  cat "$source" > /dev/null
  beside_dd "page-cached, --all --dry-run" "$source" "$runs"
  if [ -w "$drop" ]; then
    beside_dd "page cache dropped before each run" "$source" "$cold_runs" \
      --prepare "sh -c 'sync; echo 3 > $drop'"
    cat "$source" > /dev/null
  fi
  echo "  bytes read: $(python3 "$here/bytes_read.py" "$source" $(search "$source"))"
  /usr/bin/time -f "  peak memory: %M KiB" $(search "$source") > /dev/null
done

echo
echo "## A hit that is no file, by kind (vantrelo-rejected-hit-bench, 64 MB, one thread)"
"$build/bench/vantrelo-rejected-hit-bench" "$catalogue" 64
