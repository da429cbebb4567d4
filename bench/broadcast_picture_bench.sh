#!/usr/bin/env bash
# The figures of docs/performance.md's section on the transport stream, program stream,
# Flash, HEIF, AVIF, JPEG 2000 and old QuickTime kinds: how many real files come back exact
# from a tar and an ext4 image that hold them among filler, the types their walkers name,
# and what --all --dry-run does on random bytes and on a mix of real files with and without
# these rows, with the largest files these rows give there.
#
#   bench/broadcast_picture_bench.sh [BUILD_DIR [WORK_DIR]]
#
# BUILD_DIR (default build) holds vantrelo-cli, bench/vantrelo-bench and
# bench/vantrelo-detected-types. WORK_DIR (default /tmp/vantrelo-broadcast-picture) receives
# the corpus (bench/make_broadcast_picture_corpus.sh, made once), its containers
# (bench/lay_with_filler.py) and the sources: RANDOM_SOURCE and MIX_SOURCE name 1 GiB sources
# to use (default WORK_DIR/random-1g.bin, made with vantrelo-bench random, and
# WORK_DIR/mix-1g.bin, made with bench/make_real_mix.py seed 1). Needs tar, mkfs.ext4 and
# debugfs (e2fsprogs), hyperfine, python3 and what the corpus script needs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
work=$(mkdir -p "${2:-/tmp/vantrelo-broadcast-picture}" && cd "${2:-/tmp/vantrelo-broadcast-picture}" && pwd)
cli=$build/vantrelo-cli
random=${RANDOM_SOURCE:-$work/random-1g.bin}
mix=${MIX_SOURCE:-$work/mix-1g.bin}
for tool in tar mkfs.ext4 debugfs hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "broadcast_picture_bench.sh: $tool is missing" >&2; exit 2; }
done
[ -d "$work/corpus" ] || "$here/make_broadcast_picture_corpus.sh" "$work/corpus" "$work/corpus-work"
[ -s "$random" ] || "$build/bench/vantrelo-bench" random "$random" 1073741824 1
[ -s "$mix" ] || python3 "$here/make_real_mix.py" "$mix" 1073741824 1
new_rows=ts,m2ts,mpg,flv,swf,swfc,swfz,qtwd,qtfr,qtsk,qtmv,qtmd,heic,avif,jp2,j2k

echo "## Recovery from a tar and an ext4 image, with filler"
python3 "$here/lay_with_filler.py" "$work/corpus" "$work/containers"
echo "$(find "$work/corpus" -type f | wc -l) files; in the image, $(awk -F'\t' '$2 != 1' \
  "$work/containers/files.ext4.runs" | wc -l) of them in more than one run"
python3 "$here/broadcast_picture_recovery.py" "$cli" "$build/bench/vantrelo-detected-types" \
  "$work/corpus" "$work/containers/files.tar" \
  "$work/containers/files.ext4:$work/containers/files.ext4.runs"

echo
echo "## --all --dry-run on 1 GiB of random bytes and of real files"
# The shipped catalogue without these rows: the search as it was before them.
python3 - "$here/../Vantrelo.ini" "$work/before.ini" "$new_rows" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
new = set(sys.argv[3].split(","))
sections = re.split(r"(?m)^(?=\[)", text)
open(sys.argv[2], "w").write("".join(s for s in sections
                                     if not (s.startswith("[") and s[1:s.index("]")].lower() in new)))
PY
for source in "$random" "$mix"; do
  cat "$source" > /dev/null
  # Three rounds of five runs each, before and after in turn, so that the load of a shared
  # machine falls on both alike; the median and the fastest of the fifteen.
  # The same with one thread (--threads 0), where what the rows cost is not spread over
  # the threads that read ahead.
  rm -f "$work"/hyperfine-*.json
  for round in 1 2 3; do
    hyperfine -N -w 1 -r 5 --export-json "$work/hyperfine-$round.json" \
      -n before "$cli --catalogue $work/before.ini --all --dry-run --quiet $source $work/out" \
      -n after "$cli --all --dry-run --quiet $source $work/out" \
      -n "before, one thread" \
      "$cli --threads 0 --catalogue $work/before.ini --all --dry-run --quiet $source $work/out" \
      -n "after, one thread" "$cli --threads 0 --all --dry-run --quiet $source $work/out" \
      > /dev/null
  done
  python3 - "$source" "$work"/hyperfine-*.json <<'PY'
import json, statistics, sys
times = {}
for name in sys.argv[2:]:
    for r in json.load(open(name))["results"]:
        times.setdefault(r["command"], []).extend(r["times"])
for command, runs in times.items():
    print(f"{sys.argv[1]}: {command}: median {statistics.median(runs):.3f} s, "
          f"fastest {min(runs):.3f}, slowest {max(runs):.3f} ({len(runs)} runs)")
PY
  # These rows' hits and files (by the extensions their files get; mov: the MOV row's too),
  # the largest first: a stray giant would head the list.
  "$cli" --all --dry-run --report "$work/report.jsonl" --report-refused "$source" "$work/out" > /dev/null
  python3 "$here/largest_files.py" "$work/report.jsonl" "$source" \
    ts,m2ts,mpg,flv,swf,mov,heic,avif,jp2,j2k 8
done
