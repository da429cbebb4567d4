#!/bin/sh
# Makes docs/screenshot-windows.png: the real dialog of build-windows/vantrelo.exe under
# Wine, in a Wine desktop of its own (which draws the title bar) on a virtual X server,
# with two paths shown and every kind selected by its button.
#
# Needs make windows, and the Debian packages wine, xvfb, xauth and imagemagick.
set -eu
source=$(cd "$(dirname "$0")/.." && pwd)
build=$source/build-windows
work=$(mktemp -d)
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml="
Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$work/display" 2>/dev/null &
xvfb=$!
trap 'wineserver -k 2>/dev/null; kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"
wineboot -i >/dev/null 2>&1

wine explorer /desktop=Vantrelo,760x560 "$build/tests/win32/start_check.exe" \
  "$build/vantrelo.exe" --pose 'C:\Games\Archives\sample.tar' 'C:\Games\Recovered' 6 \
  >"$work/posed" 2>/dev/null &
for _ in $(seq 200); do grep -q '^posed' "$work/posed" && break; sleep 0.1; done
set -- $(grep '^posed' "$work/posed")
# The Wine desktop sits at the screen's corner; the dialog is centred in it.
import -window root -crop "${4}x${5}+${2}+${3}" +repage "$source/docs/screenshot-windows.png"
# The Wine desktop outlives the program; the wineserver's end (at exit) closes it.
for _ in $(seq 200); do grep -q '^exit code' "$work/posed" && break; sleep 0.1; done
echo "docs/screenshot-windows.png: ${4}x${5}"
