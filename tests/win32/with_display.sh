#!/bin/sh
# with_display.sh COMMAND...: runs COMMAND under Wine on the display that
# VANTRELO_WINE_DISPLAY names, or else on one of its own (Xvfb picks a free one), which it
# stops by its own process id when the command ends. Wine's desktop process stays on the
# display it first met for as long as the wineserver runs: a run of several tests shares one.
set -u
if [ -n "${VANTRELO_WINE_DISPLAY:-}" ]; then
  DISPLAY=$VANTRELO_WINE_DISPLAY WINEDEBUG=${WINEDEBUG--all} \
    WINEDLLOVERRIDES=${WINEDLLOVERRIDES-winedbg.exe=d;mscoree,mshtml=} exec wine "$@"
fi
out=$(mktemp)
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$out" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$out" ] && break; sleep 0.05; done
DISPLAY=:$(head -n 1 "$out")
rm -f "$out"
export DISPLAY
WINEDEBUG=${WINEDEBUG--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES-winedbg.exe=d;mscoree,mshtml=} \
  wine "$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $status
