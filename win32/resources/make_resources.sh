#!/bin/sh
# Makes the Windows program's icons and logo from the desktop program's pictures, as the
# Linux build renders them from ui/resources/*.svg (so run `make build` first), and packs
# them with ImageMagick. The results are committed: the Windows build needs no image tools.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
icons=${1:-$here/../../build/ui/icons}
[ -f "$icons/app-16.png" ] || { echo "no rendered pictures in $icons: run make build" >&2; exit 1; }

icon() {  # icon NAME SIZE...
  name=$1
  shift
  pngs=
  for size in "$@"; do pngs="$pngs PNG32:$icons/$name-$size.png"; done
  # shellcheck disable=SC2086
  convert $pngs "$here/$name.ico"
}

icon app 16 24 32 48 256
icon folder 16 32 48
for name in graphics audio video other; do icon "$name" 16 32 48; done
# A static bitmap control shows no transparency: the logo sits on the dialog's face colour.
convert "$icons/logo-1x.png" -background '#F0F0F0' -flatten "BMP3:$here/logo.bmp"
