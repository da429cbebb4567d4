#!/usr/bin/env bash
# The sources' figures of docs/performance.md: --all --dry-run over a disk image in each
# container, beside the same search of the raw image and the container library's own read
# of the disk (bench/library_read.cpp: the library alone, on one thread), in one run; and
# what each search read of the container's files.
#
#   bench/sources_bench.sh [BUILD_DIR [WORK_DIR]]
#
# WORK_DIR (default /tmp/vantrelo-sources) receives a page-cached raw image of 1 GiB of real
# files (bench/make_real_mix.py, seed 1) and its containers, made by ewfacquirestream,
# affconvert, qemu-img, split and bench/frame_cd.py, kept between runs. The commands of a
# row take turns (bench/alternate_runs.py), RUNS times (default 7), and each one's median
# is given. Needs python3, ewf-tools, afflib-tools and qemu-utils.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
work=${2:-/tmp/vantrelo-sources}
runs=${RUNS:-7}
cli=$build/vantrelo-cli
read=$build/bench/vantrelo-library-read
catalogue=$here/../Vantrelo.ini

for tool in python3 ewfacquirestream ewfexport affconvert qemu-img split; do
  command -v "$tool" >/dev/null || { echo "sources_bench.sh: $tool is missing" >&2; exit 2; }
done
[ -x "$cli" ] && [ -x "$read" ] || { echo "sources_bench.sh: build first ($cli, $read)" >&2; exit 2; }
mkdir -p "$work"
cd "$work"
[ -s disk.raw ] || python3 "$here/make_real_mix.py" disk.raw 1G 1
build_once() {
  local file=$1; shift
  [ -s "$file" ] || { echo "making $file" >&2; "$@" >/dev/null; }
}
build_once disk.raw.001 split -b 256M -d -a 3 --numeric-suffixes=1 disk.raw disk.raw.
build_once flat.vmdk qemu-img convert -f raw -O vmdk -o subformat=monolithicFlat disk.raw flat.vmdk
build_once fixed.vhd qemu-img convert -f raw -O vpc -o subformat=fixed,force_size=on disk.raw fixed.vhd
build_once sparse.vmdk qemu-img convert -f raw -O vmdk disk.raw sparse.vmdk
build_once dynamic.vhd qemu-img convert -f raw -O vpc -o force_size=on disk.raw dynamic.vhd
build_once disk.vhdx qemu-img convert -f raw -O vhdx disk.raw disk.vhdx
build_once plain.qcow2 qemu-img convert -f raw -O qcow2 disk.raw plain.qcow2
build_once disk.E01 sh -c 'ewfacquirestream -q -c fast -S 2GiB -t disk < disk.raw'
build_once compressed.qcow2 qemu-img convert -c -f raw -O qcow2 disk.raw compressed.qcow2
build_once stream.vmdk qemu-img convert -f raw -O vmdk -o subformat=streamOptimized disk.raw stream.vmdk
build_once disk.aff affconvert -o disk.aff disk.raw
build_once mode1.bin python3 "$here/frame_cd.py" mode1 disk.raw mode1.bin
build_once form1.bin python3 "$here/frame_cd.py" form1 disk.raw form1.bin

echo "# The sources, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) processors, $(uname -r)"
echo "disk.raw: $(stat -c %s disk.raw) bytes of real files; --all --dry-run, shipped catalogue"
echo
echo "| source | files | raw search (s) | container search (s), lowest to highest | of raw | library's read (s) | of library | read of its files | listing |"
echo "|---|---|---|---|---|---|---|---|---|"
"$cli" --catalogue "$catalogue" --all --dry-run disk.raw "$work/out" > raw.listing

# One row: the raw image's search, the container's, and the library's read (when FORMAT),
# taking turns.
row() {
  local label=$1 given=$2 format=$3; shift 3
  local files=("$given" "$@")
  cat disk.raw "${files[@]}" > /dev/null
  local commands=("raw=$cli --catalogue $catalogue --all --dry-run disk.raw $work/out"
                  "container=$cli --catalogue $catalogue --all --dry-run $given $work/out")
  [ -n "$format" ] && commands+=("library=$read $format $given")
  python3 "$here/alternate_runs.py" "$runs" "${commands[@]}" > "$work/run.json"
  local stored
  stored=$(du -cb "${files[@]}" | tail -n 1 | cut -f1)
  local taken
  taken=$(python3 "$here/bytes_read.py" "$given" "$cli" --catalogue "$catalogue" --all --dry-run \
    "$given" "$work/out" | cut -d' ' -f1)
  # The same files at the same offsets as the raw image's search, or how many lines differ.
  "$cli" --catalogue "$catalogue" --all --dry-run "$given" "$work/out" > container.listing
  local same
  same=$(diff raw.listing container.listing | grep -c '^[<>]' || true)
  python3 - "$work/run.json" "$label" "$stored" "$taken" "$same" "$(wc -l < raw.listing)" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))
label, stored, taken = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
differing, lines = int(sys.argv[5]), int(sys.argv[6])
raw, container = results["raw"], results["container"]
cells = [label, f"{stored / 2**20:.0f} MiB", f"{raw['median']:.2f}",
         f"{container['median']:.2f} ({container['low']:.2f} to {container['high']:.2f})",
         f"{container['median'] / raw['median']:.2f}"]
if "library" in results:
    library = results["library"]
    cells += [f"{library['median']:.2f}", f"{container['median'] / library['median']:.2f}"]
else:
    cells += ["", ""]
cells.append(f"{taken / stored:.2f} times")
cells.append(f"the same {lines - 2} hits" if differing == 0 else f"{differing} lines differ")
print("| " + " | ".join(cells) + " |")
PY
}

row "split raw (4 pieces)" disk.raw.001 "" disk.raw.002 disk.raw.003 disk.raw.004
row "VMDK, flat" flat.vmdk vmdk flat-flat.vmdk
row "VHD, fixed" fixed.vhd vhd
row "VMDK, sparse" sparse.vmdk vmdk
row "VHD, dynamic" dynamic.vhd vhd
row "VHDX" disk.vhdx vhdx
row "qcow2" plain.qcow2 qcow2
row "E01 (deflate, fast)" disk.E01 ewf
row "qcow2, compressed" compressed.qcow2 qcow2
row "VMDK, stream-optimized" stream.vmdk vmdk
row "AFF" disk.aff aff
row "CD, Mode 1 BIN" mode1.bin ""
row "CD, Mode 2 Form 1 BIN (mapped)" form1.bin ""

echo
echo "ewfexport to /dev/null (libewf's own tool), beside vantrelo-library-read:"
python3 "$here/alternate_runs.py" "$runs" "ewfexport=ewfexport -q -u -t - -f raw disk.E01" \
  "library=$read ewf disk.E01" > "$work/run.json"
python3 - "$work/run.json" <<'PY'
import json, sys
for name, seconds in json.load(open(sys.argv[1])).items():
    print(f"  {name}: {seconds['median']:.2f} s ({seconds['low']:.2f} to {seconds['high']:.2f})")
PY
