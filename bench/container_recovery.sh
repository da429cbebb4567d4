#!/usr/bin/env bash
# Packs real files into a tar, a zip (stored), a cpio and an ISO 9660 image, and counts how
# many of them vantrelo-cli carves back byte for byte from each (the shared recovery
# measure), with the shared tar of media beside them.
#
#   bench/container_recovery.sh [BUILD_DIR] FILE_OR_DIR...
#
# Needs tar, zip, cpio, genisoimage and bsdtar (Debian: libarchive-tools).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
shift || true
[ $# -gt 0 ] || set -- "$here/../tests/fixtures"
for tool in tar zip cpio genisoimage bsdtar python3; do
  command -v "$tool" >/dev/null || { echo "container_recovery.sh: $tool is missing" >&2; exit 2; }
done
work=$(mktemp -d /tmp/vantrelo-containers.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files"
# Each real file once, under a name of its own, so that every container holds the same set.
find "$@" -type f \( -iname '*.bmp' -o -iname '*.jpg' -o -iname '*.png' -o -iname '*.gif' \
  -o -iname '*.pcx' -o -iname '*.tga' -o -iname '*.tif' -o -iname '*.dds' -o -iname '*.wav' \
  -o -iname '*.ogg' -o -iname '*.au' -o -iname '*.aif' -o -iname '*.wma' -o -iname '*.wmv' \
  -o -iname '*.voc' -o -iname '*.mid' -o -iname '*.mp3' -o -iname '*.xm' -o -iname '*.avi' \
  -o -iname '*.smk' -o -iname '*.bik' \) -print0 | sort -z |
  while IFS= read -r -d '' f; do
    name=$(printf '%s' "${f#"$here"/../}" | tr '/' '_')
    cp "$f" "$work/files/$name"
  done
echo "$(ls "$work/files" | wc -l) real files"
( cd "$work/files"
  tar -cf ../files.tar -- *
  zip -q -0 ../files.zip -- *
  ls | cpio -o -H newc --quiet > ../files.cpio
  genisoimage -quiet -o ../files.iso -R -J . )
containers=("$work/files.tar" "$work/files.zip" "$work/files.cpio" "$work/files.iso")
shared=$here/../../shared/conformance/tar_media/source.bin
[ -f "$shared" ] && containers+=("$shared")
python3 "$here/../../shared/recovery/measure.py" "$build/vantrelo-cli" "${containers[@]}"
