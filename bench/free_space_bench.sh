#!/usr/bin/env bash
# Free space only on a used disk: the bytes --unallocated reads against the free space its
# file systems give, its time against the whole-image search, and what the reports' placement
# of each file (the files listed, for their owners) adds.
#
#   bench/free_space_bench.sh [BUILD_DIR [WORK_DIR]]
#
# Makes WORK_DIR/used.img (default /tmp/vantrelo-free-space), kept between runs: a 1 GiB GPT
# disk with an ext4 partition of 640 MiB and a FAT32 one of 320 MiB, filled from /usr/share
# (documentation, manual pages, icons, translations, fonts) and then every third file
# deleted, so that the free space holds deleted files among never-used blocks. The bytes
# read are what read(2) and pread(2) returned in the program and in the process that reads
# the file systems (strace -f); the times are hyperfine's, page-cached. Needs e2fsprogs,
# dosfstools, mtools, gdisk, strace, hyperfine and python3.
set -euo pipefail
export PATH="$PATH:/usr/sbin:/sbin"
build=$(cd "${1:-build}" && pwd)
work=${2:-/tmp/vantrelo-free-space}
cli=$build/vantrelo-cli
runs=${RUNS:-5}
for tool in mkfs.ext4 debugfs mkfs.fat mcopy mdel sgdisk strace hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "free_space_bench.sh: $tool is missing" >&2; exit 2; }
done
mkdir -p "$work"
cd "$work"

MiB=1048576
if [ ! -f used.img ]; then
  rm -rf tree fat-tree
  mkdir -p tree fat-tree
  # Links followed (FAT has none), dangling ones left out.
  tar -C /usr/share -chf - doc man locale 2> /dev/null | tar -C tree -xf - || true
  tar -C /usr/share -chf - icons fonts 2> /dev/null | tar -C fat-tree -xf - || true
  truncate -s $((640 * MiB)) ext4.part
  mkfs.ext4 -q -F -d tree ext4.part
  # Every third regular file of each tree deleted.
  (cd tree && find . -type f | sort | awk 'NR % 3 == 0' | sed 's|^\.|rm |') > ext4.rm
  debugfs -w -f ext4.rm ext4.part > /dev/null 2>&1
  truncate -s $((320 * MiB)) fat.part
  mkfs.fat -F 32 fat.part > /dev/null
  # Names that FAT's case folding makes one: the later overwrites.
  mcopy -s -D o -i fat.part fat-tree/* ::/ 2> /dev/null || true
  (cd fat-tree && find . -type f | sort | awk 'NR % 3 == 0' | sed 's|^\./|::/|') > fat.rm
  xargs -d '\n' -a fat.rm -n 200 mdel -i fat.part 2> /dev/null || true
  truncate -s $((1024 * MiB)) used.img
  sgdisk -n 1:2048:+640M -t 1:8300 -n 2:0:+320M -t 2:0700 used.img > /dev/null
  start2=$(sgdisk -i 2 used.img | sed -n 's/^First sector: \([0-9]*\).*/\1/p')
  dd if=ext4.part of=used.img bs=512 seek=2048 conv=notrunc status=none
  dd if=fat.part of=used.img bs=512 seek="$start2" conv=notrunc status=none
  rm -rf tree fat-tree ext4.part fat.part ext4.rm fat.rm
fi

# The bytes a command's processes read, and how many reads.
bytes_read() {
  strace -f -qq -e trace=read,pread64,preadv,preadv2 -e signal=none -o reads.log "$@" \
    > /dev/null 2>&1 || true
  python3 - << 'PY'
import re
total = calls = 0
for line in open("reads.log"):
    found = re.search(r"= (\d+)$", line)
    if found:
        total += int(found.group(1))
        calls += 1
print(total, calls)
PY
}

"$cli" --all --dry-run --unallocated --report layout.jsonl used.img out > /dev/null
read -r free systems < <(python3 - << 'PY'
import json
line = json.loads(open("layout.jsonl").readline())
print(sum(s["free_bytes"] for s in line["file_systems"]), len(line["file_systems"]))
PY
)
size=$(stat -c %s used.img)
echo "# Free space only on a used disk ($(date -u '+%Y-%m-%d'))"
echo
echo "used.img: $((size / MiB)) MiB, $systems file systems, $((free / MiB)) MiB free ($(python3 -c "print(f'{$free / $size:.1%}')") of the disk)"
echo
# The scan alone (one kind of few hits: what the windows read), and every kind (with what
# the walks read to size the hits they find).
read -r scanFree scanFreeCalls < <(bytes_read "$cli" --kinds bmp --dry-run -q --unallocated used.img out)
read -r scanWhole scanWholeCalls < <(bytes_read "$cli" --kinds bmp --dry-run -q used.img out)
read -r allFree allFreeCalls < <(bytes_read "$cli" --all --dry-run -q --unallocated used.img out)
read -r allWhole allWholeCalls < <(bytes_read "$cli" --all --dry-run -q used.img out)
echo "| search | bytes read | reads | against the free space |"
echo "|---|---:|---:|---:|"
python3 - "$free" "$scanFree" "$scanFreeCalls" "$scanWhole" "$scanWholeCalls" "$allFree" \
  "$allFreeCalls" "$allWhole" "$allWholeCalls" << 'PY'
import sys
free, *counts = map(int, sys.argv[1:])
mib = 1 << 20
names = ["--kinds bmp --unallocated", "--kinds bmp, the whole image",
         "--all --unallocated", "--all, the whole image"]
for name, (read, calls) in zip(names, zip(counts[0::2], counts[1::2])):
    print(f"| {name} | {read / mib:.1f} MiB | {calls} | {read / free:.3f} |")
limit = 1.5 * free + 16 * mib
print(f"\nThe scan of free space: {'within' if counts[0] <= limit else 'MORE than'} 1.5 times the"
      f" free space plus 16 MiB ({limit / mib:.0f} MiB).")
PY
echo
# The files: those of free space are the whole search's files that start in free space.
"$cli" --all --dry-run --report whole.jsonl used.img out > /dev/null
"$cli" --all --dry-run --unallocated --report free.jsonl used.img out > /dev/null
python3 - << 'PY'
import json
def files(path, only_free):
    found = set()
    for line in open(path):
        hit = json.loads(line)
        if hit["type"] == "hit" and hit["written"] and (not only_free or hit["allocation"] == "unallocated"):
            found.add((hit["offset"], hit["size"], hit["name"].rsplit(".", 1)[1]))
    return found
whole_free = files("whole.jsonl", True)
free = files("free.jsonl", False)
print(f"Files: {len(files('whole.jsonl', False))} in the whole image, {len(whole_free)} of them starting in free space;"
      f" --unallocated gives {len(free)}, {'the same' if free == whole_free else 'NOT the same'} (offset, size, kind).")
PY
rm -f whole.jsonl free.jsonl
echo
hyperfine --warmup 1 --runs "$runs" -N --export-markdown times.md \
  -n "free space only (unallocated)" "$cli --all --dry-run -q --unallocated used.img out" \
  -n "whole image" "$cli --all --dry-run -q used.img out" \
  -n "file systems read, with owners (--report)" "$cli --kinds bmp --dry-run -q --offset 0 --length 1 --report /dev/null used.img out" \
  -n "file systems read (--unallocated)" "$cli --kinds bmp --dry-run -q --unallocated --offset 0 --length 1 used.img out" \
  -n "nothing read (a search of one byte)" "$cli --kinds bmp --dry-run -q --offset 0 --length 1 used.img out" \
  > /dev/null
cat times.md
rm -f reads.log layout.jsonl times.md
