#!/bin/sh
# make_packages.sh BUILD_DIR VERSION: the portable zip and the installer of the Windows
# programs, in BUILD_DIR/package/.
set -eu
source=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
version=$2
out=$build/package
rm -rf "$out"
mkdir -p "$out/Vantrelo-$version"
cp "$build/vantrelo.exe" "$build/vantrelo-cli.exe" "$source/Vantrelo.ini" "$out/Vantrelo-$version/"
cp "$source/win32/README.txt" "$out/Vantrelo-$version/README.txt"
(cd "$out" && cmake -E tar cf "Vantrelo-$version-windows-x64.zip" --format=zip "Vantrelo-$version")
rm -rf "$out/Vantrelo-$version"
makensis -V2 -DVERSION="$version" -DBUILD="$build" -DSOURCE="$source" \
  -DOUTFILE="$out/Vantrelo-$version-setup.exe" "$source/win32/installer.nsi"
ls -l "$out"
