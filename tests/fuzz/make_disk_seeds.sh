#!/usr/bin/env bash
# Makes the disk layout target's seeds: small disks made by the real tools (FAT12, FAT16 and
# exFAT volumes, ext2 with a deleted file, NTFS, an MBR and a GPT table around them), each
# written as the target's sparse disk: the sector count, then every sector that is not all
# zeros (nor all ones: NTFS's empty log) with its index. Writes tests/fuzz/corpus/fuzz_disk_layout/seed-*; needs dosfstools,
# exfatprogs, e2fsprogs, ntfs-3g, fdisk, gdisk and Python 3.
set -euo pipefail
export PATH="$PATH:/usr/sbin:/sbin"
here=$(cd "$(dirname "$0")" && pwd)
corpus=$here/corpus/fuzz_disk_layout
mkdir -p "$corpus"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

sparse() {  # image seed-name
    python3 - "$1" "$corpus/seed-$2" << 'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
sectors = len(data) // 512
out = [struct.pack("<I", sectors)]
for i in range(sectors):
    sector = data[i * 512:(i + 1) * 512]
    if sector.strip(b"\0") and sector.strip(b"\xff"):
        out.append(struct.pack("<I", i) + sector)
open(sys.argv[2], "wb").write(b"".join(out))
PY
}

echo "a file that stays" > kept.txt
cp "$here/../fixtures/media/tone.ogg" gone.bin

truncate -s 1M fat12.img && mkfs.fat -F 12 -n SEED fat12.img > /dev/null
mcopy -i fat12.img kept.txt gone.bin :: 2> /dev/null && mdel -i fat12.img ::gone.bin 2> /dev/null || true
sparse fat12.img fat12

truncate -s 4M exfat.img && mkfs.exfat exfat.img > /dev/null 2>&1
sparse exfat.img exfat

mkdir tree && cp kept.txt gone.bin tree/
truncate -s 1M ext2.img && mkfs.ext2 -q -F -b 1024 -d tree ext2.img
debugfs -w -R "rm /gone.bin" ext2.img > /dev/null 2>&1
sparse ext2.img ext2

truncate -s 2M ntfs.img && mkntfs -F -Q -q -c 512 ntfs.img > /dev/null 2>&1
sparse ntfs.img ntfs

truncate -s 6M mbr.img
printf 'label: dos\nstart=2048, size=8192, type=6\n' | sfdisk -q mbr.img
truncate -s 4M fat16.img && mkfs.fat -F 16 -s 1 fat16.img > /dev/null
dd if=fat16.img of=mbr.img bs=512 seek=2048 conv=notrunc status=none
sparse mbr.img mbr-fat16

truncate -s 4M gpt.img
sgdisk -n 1:2048:+1M -t 1:8300 gpt.img > /dev/null
dd if=ext2.img of=gpt.img bs=512 seek=2048 conv=notrunc status=none
sparse gpt.img gpt-ext2
ls -l "$corpus"
