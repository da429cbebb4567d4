#!/usr/bin/env bash
# Makes small disk images with deleted files, by the real tools, for the tests of free-space
# search and of where each file lay:
#   mbr.img   an MBR table (sfdisk): ext4, FAT32 and NTFS partitions
#   gpt.img   a GPT table (sgdisk): the same three file systems and a swap partition
#   fat32.img the FAT32 volume alone, without a table
#   exfat.img an empty exFAT volume alone (no tool writes files into one without mounting)
# Each file system holds files kept and files deleted (ext4: debugfs rm; FAT32: mdel; NTFS:
# ntfstruncate to nothing, which frees the clusters as a deletion does: ntfs-3g has no
# delete without mounting). disks.manifest lists them: "kept|deleted IMAGE PATH FIXTURE".
# Needs e2fsprogs, dosfstools, exfatprogs, mtools, ntfs-3g, fdisk, gdisk and util-linux.
#
# Usage: make_disk_images.sh FIXTURES OUT
# Exits 77, naming what is missing, when a tool is not installed.
set -euo pipefail
# The file system tools lie in the system's folders, outside a user's PATH on Debian.
export PATH="$PATH:/usr/sbin:/sbin"
missing=()
for tool in mkfs.ext4 debugfs mkfs.fat mkfs.exfat mmd mcopy mdel mkntfs ntfscp ntfsls \
            ntfstruncate sfdisk sgdisk mkswap; do
    command -v "$tool" > /dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "missing: ${missing[*]}" >&2
    exit 77
fi
fixtures=$1
out=$2
mkdir -p "$out"
cd "$out"
manifest=disks.manifest
: > "$manifest"
work=$(mktemp -d "$PWD/parts.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The files of each file system: kept ones stay, deleted ones are removed once written.
ext4_kept=("photos/baseline.jpg=media/baseline.jpg" "sound/tone.au=media/tone.au")
ext4_deleted=("photos/picture.bmp=media/picture.bmp" "sound/tone.ogg=media/tone.ogg"
              "palette.png=walkers/image/palette.png")
fat_kept=("DCIM/PROGRESS.JPG=walkers/image/progressive.jpg" "TONE.AIF=media/tone.aif")
fat_deleted=("DCIM/TRUECOL.BMP=walkers/image/truecolour.bmp" "PICTURE.GIF=media/picture.gif"
             "TONE.WAV=engine/tone.wav")
ntfs_kept=("picture.tif=media/picture.tif" "rle8.bmp=walkers/image/rle8.bmp")
ntfs_deleted=("tone.wma=media/tone.wma" "alpha_v5.bmp=walkers/image/alpha_v5.bmp"
              "clip.wmv=media/clip.wmv")

note() {  # state image path fixture
    echo "$1 $2 /$3 $fixtures/$4" >> "$manifest"
}

# ext4 of 1 KiB blocks, filled from a directory, then the deleted files removed.
make_ext4() {  # image
    local tree="$work/ext4-tree" entry
    rm -rf "$tree"
    for entry in "${ext4_kept[@]}" "${ext4_deleted[@]}"; do
        mkdir -p "$tree/$(dirname "${entry%%=*}")"
        cp "$fixtures/${entry#*=}" "$tree/${entry%%=*}"
    done
    truncate -s 8M "$1"
    mkfs.ext4 -q -F -b 1024 -E root_owner=0:0 -d "$tree" "$1"
    for entry in "${ext4_deleted[@]}"; do
        debugfs -w -R "rm /${entry%%=*}" "$1" > /dev/null 2>&1
    done
}

# FAT32 of 512-byte clusters (the smallest FAT32 is then 32 MiB), written with mtools.
make_fat32() {  # image
    local entry
    truncate -s 34M "$1"
    mkfs.fat -F 32 -S 512 -s 1 -n VANTRELO "$1" > /dev/null
    mmd -i "$1" ::/DCIM
    for entry in "${fat_kept[@]}" "${fat_deleted[@]}"; do
        mcopy -i "$1" "$fixtures/${entry#*=}" "::/${entry%%=*}"
    done
    for entry in "${fat_deleted[@]}"; do mdel -i "$1" "::/${entry%%=*}"; done
}

# NTFS of 4 KiB clusters, written with ntfscp; a deleted file is truncated to nothing.
make_ntfs() {  # image
    local entry inode
    truncate -s 8M "$1"
    mkntfs -F -Q -q -s 512 -c 4096 "$1" 2> /dev/null
    for entry in "${ntfs_kept[@]}" "${ntfs_deleted[@]}"; do
        ntfscp -q "$1" "$fixtures/${entry#*=}" "${entry%%=*}" 2> /dev/null
    done
    for entry in "${ntfs_deleted[@]}"; do
        inode=$(ntfsls -i "$1" 2> /dev/null | awk -v name="${entry%%=*}" '$2 == name {print $1}')
        ntfstruncate -q "$1" "$inode" 0 2> /dev/null
    done
}

make_ext4 "$work/ext4"
make_fat32 "$work/fat32"
make_ntfs "$work/ntfs"
cp "$work/fat32" fat32.img
truncate -s 8M exfat.img
mkfs.exfat exfat.img > /dev/null
for entry in "${fat_kept[@]}"; do note kept fat32.img "${entry%%=*}" "${entry#*=}"; done
for entry in "${fat_deleted[@]}"; do note deleted fat32.img "${entry%%=*}" "${entry#*=}"; done

# Lays a file system into a disk image at a sector.
lay() {  # disk part sector
    dd if="$2" of="$1" bs=512 seek="$3" conv=notrunc status=none
}

# Notes the files of the three file systems for a disk.
note_all() {  # image
    local entry
    for entry in "${ext4_kept[@]}"; do note kept "$1" "${entry%%=*}" "${entry#*=}"; done
    for entry in "${ext4_deleted[@]}"; do note deleted "$1" "${entry%%=*}" "${entry#*=}"; done
    for entry in "${fat_kept[@]}"; do note kept "$1" "${entry%%=*}" "${entry#*=}"; done
    for entry in "${fat_deleted[@]}"; do note deleted "$1" "${entry%%=*}" "${entry#*=}"; done
    for entry in "${ntfs_kept[@]}"; do note kept "$1" "${entry%%=*}" "${entry#*=}"; done
    for entry in "${ntfs_deleted[@]}"; do note deleted "$1" "${entry%%=*}" "${entry#*=}"; done
}

# MBR: ext4 at 1 MiB, FAT32 at 10 MiB, NTFS at 45 MiB.
truncate -s 54M mbr.img
sfdisk -q mbr.img << 'EOF'
label: dos
start=2048, size=16384, type=83
start=20480, size=69632, type=c
start=92160, size=16384, type=7
EOF
lay mbr.img "$work/ext4" 2048
lay mbr.img "$work/fat32" 20480
lay mbr.img "$work/ntfs" 92160
note_all mbr.img

# GPT: the same three at other places, and a swap partition between them.
truncate -s 60M gpt.img
sgdisk -n 1:2048:+8M -t 1:8300 -n 2:20480:+34M -t 2:0700 -n 3:92160:+4M -t 3:8200 \
    -n 4:104448:+8M -t 4:0700 gpt.img > /dev/null
truncate -s 4M "$work/swap"
mkswap -q "$work/swap" > /dev/null
lay gpt.img "$work/ext4" 2048
lay gpt.img "$work/fat32" 20480
lay gpt.img "$work/swap" 92160
lay gpt.img "$work/ntfs" 104448
note_all gpt.img
