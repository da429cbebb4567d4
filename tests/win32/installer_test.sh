#!/bin/sh
# installer_test.sh SETUP START_CHECK: installs Vantrelo silently into the Wine prefix in
# use, checks what landed and the Start-menu entry, starts the installed vantrelo.exe (it
# must find its catalogue), then uninstalls silently and checks that all of it is gone.
set -eu
setup=$1
start_check=$2
here=$(cd "$(dirname "$0")" && pwd)
prefix=${WINEPREFIX:?the Wine prefix to install into}
folder="$prefix/drive_c/Program Files/Vantrelo"
menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vantrelo"
export WINEDEBUG=${WINEDEBUG--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES-winedbg.exe=d;mscoree,mshtml=}
fail() { echo "installer test: $*" >&2; exit 1; }

wine "$setup" /S || fail "the installer failed"
for name in vantrelo.exe vantrelo-cli.exe Vantrelo.ini README.txt Uninstall.exe; do
  [ -f "$folder/$name" ] || fail "$name was not installed"
done
[ -f "$menu/Vantrelo.lnk" ] || fail "no Start-menu entry"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrelo' /v DisplayName \
  >/dev/null 2>&1 || fail "not listed among the installed programs"

started=$(sh "$here/with_display.sh" "$start_check" 'C:\Program Files\Vantrelo\vantrelo.exe') ||
  fail "the installed vantrelo.exe did not come up with its catalogue: $started"
echo "$started"
listed=$(wine "C:\\Program Files\\Vantrelo\\vantrelo-cli.exe" --list | wc -l)
[ "$listed" -gt 0 ] || fail "the installed vantrelo-cli.exe lists no kind"

# The uninstaller copies itself away and runs from there; wait for it to finish.
wine "$folder/Uninstall.exe" /S || fail "the uninstaller failed"
for _ in $(seq 200); do [ -e "$folder" ] || [ -e "$menu" ] || break; sleep 0.1; done
[ ! -e "$folder" ] || fail "the uninstaller left $folder"
[ ! -e "$menu" ] || fail "the uninstaller left the Start-menu entry"
echo "installed, started, uninstalled"
