# Sourced by the corpus scripts: fetch_packages WORK PACKAGE... downloads each Debian
# package not yet in WORK/debs (apt-get download) and unpacks each one there into
# WORK/unpacked/NAME, once.
fetch_packages() {
  local work=$1 package deb name
  shift
  mkdir -p "$work/debs" "$work/unpacked"
  ( cd "$work/debs"
    for package in "$@"; do
      ls "$package"_*.deb >/dev/null 2>&1 || apt-get download -q "$package" >/dev/null
    done )
  for deb in "$work"/debs/*.deb; do
    name=$(basename "$deb"); name=${name%%_*}
    [ -d "$work/unpacked/$name" ] || dpkg-deb -x "$deb" "$work/unpacked/$name"
  done
}
