#!/usr/bin/env bash
# The figures of docs/performance.md's section on the zip, pdf, isobmff, flac and matroska
# walkers: what a hit costs, how many real files come back exact from containers, and what
# --all does on random bytes and on a mix of real files.
#
#   bench/new_kinds_bench.sh [BUILD_DIR [WORK_DIR]]
#
# BUILD_DIR (default build) holds vantrelo-cli and bench/vantrelo-walker-bench. WORK_DIR
# (default /tmp/vantrelo-new-kinds) receives the corpus (bench/make_new_kinds_corpus.sh,
# made once), its containers and the sources: RANDOM and MIX name 1 GiB sources to use
# (default WORK_DIR/random-1g.bin, made with vantrelo-bench random, and WORK_DIR/mix-1g.bin,
# made with bench/make_real_mix.py seed 1). Needs tar, zip, cpio, genisoimage, bsdtar,
# hyperfine, dd and what the corpus script needs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
work=${2:-/tmp/vantrelo-new-kinds}
cli=$build/vantrelo-cli
mkdir -p "$work"
random=${RANDOM_SOURCE:-$work/random-1g.bin}
mix=${MIX_SOURCE:-$work/mix-1g.bin}
for tool in tar zip cpio genisoimage bsdtar hyperfine dd python3; do
  command -v "$tool" >/dev/null || { echo "new_kinds_bench.sh: $tool is missing" >&2; exit 2; }
done
[ -s "$random" ] || "$build/bench/vantrelo-bench" random "$random" 1073741824 1
[ -s "$mix" ] || python3 "$here/make_real_mix.py" "$mix" 1073741824 1
[ -d "$work/corpus" ] || "$here/make_new_kinds_corpus.sh" "$work/corpus"

# The rows of the new kinds, alone.
kinds=zip,pdf,mp4,m4a,mov,3gp,flai,flac,mkv,webm
python3 - "$here/../Vantrelo.ini" "$work/new_kinds.ini" "$kinds" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
wanted = set(sys.argv[3].split(","))
sections = re.split(r"(?m)^(?=\[)", text)
open(sys.argv[2], "w").write("".join(s for s in sections
                                     if s.startswith("[") and s[1:s.index("]")].lower() in wanted))
PY

echo "## Cost of a hit"
# Each corpus file under the extension of the row that finds it.
rm -rf "$work/by_row" && mkdir -p "$work/by_row"
n=0
find "$work/corpus" -type f | sort | while read -r f; do
  n=$((n + 1))
  case "${f##*.}" in
    jar|whl|docx|xlsx|pptx|odt|epub|zip) row=zip ;;
    mka) row=mkv ;;
    *) row=${f##*.} ;;
  esac
  ln -s "$f" "$work/by_row/$n.$row"
done
# A work directory of our own: the bench lays its source in the temporary directory.
TMPDIR="$work" "$build/bench/vantrelo-walker-bench" "$work/new_kinds.ini" "$work/by_row" 64

echo
echo "## Recovery from containers"
rm -rf "$work/flat" "$work/containers" && mkdir -p "$work/flat" "$work/containers"
n=0
find "$work/corpus" -type f | sort | while read -r f; do
  n=$((n + 1))
  cp "$f" "$work/flat/$(printf %04d $n).${f##*.}"
done
( cd "$work/flat"
  tar -cf ../containers/files.tar -- *
  zip -q -0 ../containers/files.zip -- *
  ls | cpio -o -H newc --quiet > ../containers/files.cpio
  genisoimage -quiet -o ../containers/files.iso -R -J . )
python3 "$here/kind_recovery.py" "$cli" "$work/containers"/files.*

echo
echo "## --all on 1 GiB of random bytes and of real files"
for source in "$random" "$mix"; do
  cat "$source" > /dev/null
  hyperfine -N -w 2 -r 5 --export-json "$work/hyperfine.json" \
    -n 'dd bs=65535' "dd if=$source of=/dev/null bs=65535 status=none" \
    -n 'vantrelo-cli --all --dry-run' "$cli --all --dry-run $source $work/out" > /dev/null
  python3 - "$work/hyperfine.json" "$source" <<'PY'
import json, sys
runs = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
dd, search = runs["dd bs=65535"], runs["vantrelo-cli --all --dry-run"]
print(f"{sys.argv[2]}: dd {dd:.3f} s, --all {search:.3f} s: {dd / search:.2f} of the read")
PY
  # The new kinds' files, the largest first: a stray giant would head the list.
  "$cli" --all --dry-run --report "$work/report.jsonl" --report-refused "$source" "$work/out" > /dev/null
  python3 "$here/largest_files.py" "$work/report.jsonl" "$source" \
    zip,pdf,mp4,m4a,mov,3gp,flac,flai,mkv,webm
done
