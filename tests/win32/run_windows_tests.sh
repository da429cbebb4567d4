#!/bin/sh
# run_windows_tests.sh [BUILD_DIR]: the Windows tests under Wine, in a prefix of the build's
# own, with one wineserver and one display (Xvfb) for the whole run: ctest (the engine's,
# the command line's and the dialog's tests), the conformance check when ../shared is
# there, and the installer. Stops the wineserver and the display at the end.
set -eu
source=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$source/build-windows}" && pwd)
export WINEPREFIX="$build/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml="
export WINEARCH=win64

out=$(mktemp)
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$out" 2>/dev/null &
xvfb=$!
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -f "$out"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$out" ] && break; sleep 0.05; done
export VANTRELO_WINE_DISPLAY=":$(head -n 1 "$out")"
export DISPLAY="$VANTRELO_WINE_DISPLAY"

start=$(date +%s)
# Wine's services inherit the output of the process that starts them: keep them off ours.
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1
wine wineboot -i >/dev/null 2>&1
# R: a CD drive, for the folder chooser's refusal: a folder of the build that Wine takes for
# a disc. Wine reads the drives' types when it starts, so it starts again.
mkdir -p "$build/wine-cd/photos"
ln -sfn "$build/wine-cd" "$WINEPREFIX/dosdevices/r:"
wine reg add 'HKLM\Software\Wine\Drives' /v r: /d cdrom /f >/dev/null 2>&1
wineserver -k 2>/dev/null || true
wineserver -w
wineserver -p >/dev/null 2>&1
wine wineboot >/dev/null 2>&1
echo "== Wine ready: $(($(date +%s) - start)) s"

cd "$source"
ctest --test-dir "$build" --output-on-failure -j6
echo "== ctest under Wine: $(($(date +%s) - start)) s"

if [ -f "$source/../shared/conformance/check.py" ]; then
  python3 "$source/../shared/conformance/check.py" "$build/vantrelo-cli"
fi

setup=$(ls "$build"/package/Vantrelo-*-setup.exe)
sh "$source/tests/win32/installer_test.sh" "$setup" "$build/tests/win32/start_check.exe"
echo "== Windows tests: $(($(date +%s) - start)) s"
