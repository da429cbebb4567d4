#!/bin/sh
# with_display.sh COMMAND...: runs COMMAND under Wine on a display of its own (Xvfb picks a
# free one) and stops that display, by its own process id, when the command ends.
set -u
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
