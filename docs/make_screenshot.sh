#!/usr/bin/env bash
# Makes docs/screenshot.png: the real window of build/vantrelo under a virtual X server,
# with the shipped catalogue, a source file and a destination chosen through the window's
# own choosers, and the graphics kinds selected with their button.
#   docs/make_screenshot.sh [OUTPUT]          the desktop's default (light) palette
#   docs/make_screenshot.sh --dark [OUTPUT]   a dark Fusion palette, as on a dark desktop
#                                             theme (docs/screenshot-dark.png)
#   docs/make_screenshot.sh --large [OUTPUT]  the window made larger, showing more rows
#                                             (docs/screenshot-large.png)
#
# Needs a build (make build) and the Debian packages xvfb, xauth, openbox (for the title
# bar), xdotool and imagemagick.
set -euo pipefail

# Runs inside the virtual display: drives the window and takes the picture.
if [ "${1:-}" = --inside ]; then
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 1
    "$VANTRELO_PROGRAM" >/dev/null 2>&1 &
    app=$!
    window=$(xdotool search --sync --name '^Vantrelo [0-9.]+$' | head -n 1)
    sleep 1

    # Waits for the chooser of that title, types the path, and waits until it has closed.
    choose() {
        local title=$1 path=$2 chooser
        chooser=$(xdotool search --sync --name "^$title\$" | head -n 1)
        xdotool windowactivate --sync "$chooser" >/dev/null 2>&1 || true
        sleep 0.5
        xdotool type --delay 5 "$path"
        xdotool key Return
        while xdotool search --name "^$title\$" >/dev/null 2>&1; do sleep 0.2; done
    }
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    xdotool key alt+b
    choose 'Select source file' "$VANTRELO_DEMO/sample.tar"
    xdotool key alt+r
    choose 'Select destination directory' "$VANTRELO_DEMO/Recovered"
    xdotool key alt+g
    if [ -n "$VANTRELO_SIZE" ]; then
        # The window manager draws the frame around the size asked for the client.
        xdotool windowsize --sync "$window" ${VANTRELO_SIZE/x/ }
    fi
    sleep 1
    import -window "$window" -frame "$VANTRELO_SHOT"
    kill "$app" "$wm" 2>/dev/null || true
    exit 0
fi

root=$(cd "$(dirname "$0")/.." && pwd)
program=$root/build/vantrelo
output=$root/docs/screenshot.png
size=
if [ "${1:-}" = --dark ]; then
    shift
    program=$root/build/vantrelo-dark-preview
    output=$root/docs/screenshot-dark.png
elif [ "${1:-}" = --large ]; then
    shift
    output=$root/docs/screenshot-large.png
    size=900x700
fi
output=${1:-$output}

[ -x "$program" ] || { echo "make_screenshot: $program is missing; run 'make build' first" >&2; exit 1; }
for tool in xvfb-run xauth openbox xdotool import; do
    command -v "$tool" >/dev/null || {
        echo "make_screenshot: '$tool' is missing (apt-get install xvfb xauth openbox xdotool imagemagick)" >&2
        exit 1
    }
done

# A short, stable place, since its paths show in the picture.
demo=${TMPDIR:-/tmp}/vantrelo-demo
rm -rf "$demo"
mkdir -p "$demo/Recovered"
cp "$root/tests/fixtures/engine/sample.tar" "$demo/sample.tar"
trap 'rm -rf "$demo"' EXIT

export VANTRELO_PROGRAM=$program VANTRELO_DEMO=$demo VANTRELO_SHOT=$output VANTRELO_SIZE=$size


xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" "$0" --inside
echo "make_screenshot: wrote $output"
