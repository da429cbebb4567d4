#!/usr/bin/env bash
# Makes a used ext4 disk image of real files, the kind of source a walk meets on a real
# disk: files of /usr/share laid by mkfs.ext4 -d, then every fifth one deleted and files
# of /usr/share written into the space they left (with debugfs, so that no mount is needed).
#
#   bench/make_used_disk.sh OUT [MEGABYTES [FOLDER...]]
#
# MEGABYTES (default 300) is how much of the FOLDERs (default /usr/share) goes in; the image
# is a quarter larger. Needs mkfs.ext4 and debugfs (e2fsprogs). The same machine gives the same
# files, though not the same bytes (mkfs stamps its time and a random UUID).
set -euo pipefail

out=${1:?usage: make_used_disk.sh OUT [MEGABYTES [FOLDER...]]}
megabytes=${2:-300}
shift $(( $# < 2 ? $# : 2 ))
folders=("${@:-/usr/share}")
for tool in mkfs.ext4 debugfs; do
  command -v "$tool" >/dev/null || { echo "make_used_disk.sh: $tool is missing" >&2; exit 2; }
done
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# The files: regular files of the folders under 8 MiB in a seeded random order; the first
# MEGABYTES of them (counted in whole 4 KiB blocks, as the file system lays them) are laid,
# the next ones written once a fifth of those is deleted.
limit=$((megabytes * 1024 * 1024))
find "${folders[@]}" -type f -size -8M -printf '%s %p\n' 2>/dev/null | sort -k2 |
  shuf --random-source=<(yes vantrelo) | awk -v limit=$limit -v laid="$stage/laid.txt" \
  -v later="$stage/later.txt" \
  '{ blocks = int(($1 + 4095) / 4096) * 4096; path = substr($0, index($0, " ") + 1);
     if (total + blocks <= limit) { total += blocks; print path > laid }
     else if (more + $1 <= limit / 6) { more += $1; print path > later } }'
while IFS= read -r path; do
  mkdir -p "$stage/files/$(dirname "$path")"
  cp "$path" "$stage/files/$path"
done < "$stage/laid.txt"
total=$(du -s --block-size=1 "$stage/files" | cut -f1)

rm -f "$out"
mkfs.ext4 -q -F -b 4096 -d "$stage/files" "$out" "$(( total * 5 / 4 / 1024 + 32768 ))k" > /dev/null

# Delete every fifth file, then write the others into the space they left, as a disk in use
# has files deleted and others written over them (in pieces, where they do not fit a gap).
(cd "$stage/files" && find . -type f | sort | awk 'NR % 5 == 0' | sed 's|^\.|rm |') \
  > "$stage/delete.cmds"
debugfs -w -f "$stage/delete.cmds" "$out" > /dev/null 2>&1
{ echo "mkdir /written"
  awk '{ name = substr($0, 2); gsub("/", "_", name); print "write " $0 " /written/" name }' \
    "$stage/later.txt"; } > "$stage/write.cmds"
debugfs -w -f "$stage/write.cmds" "$out" > /dev/null 2>&1
written=$(tr '\n' '\0' < "$stage/later.txt" | xargs -0 -r du -cb | tail -1 | cut -f1)
echo "$out: $(stat -c %s "$out") bytes; $total bytes of files laid, a fifth of them deleted," \
  "$written bytes of other files written after"
