#!/bin/sh
# package_test.sh DEB: the Debian package as dpkg handles it. The catalogue is a conffile in
# /etc/vantrelo; lintian finds no error or warning; installed, the programs, the catalogue,
# the menu entry and the manual pages are there; a change to the catalogue survives a
# reinstall; a purge leaves nothing behind. It installs into a root directory of its own
# (dpkg --root), so the machine's own system is never touched, but dpkg wants to be root for
# that: as anyone else it skips, with exit status 77 and the reason.
set -eu
deb=${1:?usage: package_test.sh DEB}
[ -f "$deb" ] || { echo "package test: no package at $deb (make package builds it)" >&2; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
  echo "package test: skipped: dpkg installs only as root, and this runs as $(id -un)"
  exit 77
fi
for tool in dpkg dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "package test: skipped: no $tool here"; exit 77; }
done
fail() { echo "package test: $*" >&2; exit 1; }

catalogue=/etc/vantrelo/Vantrelo.ini
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The control part: the catalogue is listed as a conffile.
dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles >"$work/conffiles" 2>/dev/null ||
  fail "the package has no conffiles"
[ "$(cat "$work/conffiles")" = "$catalogue" ] ||
  fail "conffiles lists '$(cat "$work/conffiles")', not $catalogue"
dpkg-deb --contents "$deb" >"$work/contents"
grep -q " \.$catalogue\$" "$work/contents" || fail "$catalogue is not in the package"

if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" || fail "lintian found errors or warnings"
else
  echo "package test: lintian is not installed; its check is left out"
fi

# A root of its own, with an empty package database. The package's dependencies are not
# installed there, so dpkg is told not to ask for them.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg_here() { dpkg --root="$root" --force-depends --force-script-chrootless "$@" >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log" >&2; fail "dpkg $* failed"; }; }

dpkg_here --install "$deb"
for file in /usr/bin/vantrelo /usr/bin/vantrelo-cli "$catalogue" \
  /usr/share/applications/vantrelo.desktop /usr/share/man/man1/vantrelo.1.gz \
  /usr/share/man/man1/vantrelo-cli.1.gz /usr/share/doc/vantrelo/copyright \
  /usr/share/doc/vantrelo/README.md; do
  [ -e "$root$file" ] || fail "$file was not installed"
done
# The window's link label opens the README, found from the program's directory.
grep -q "share/doc/vantrelo/README.md" "$root/usr/bin/vantrelo" ||
  fail "vantrelo does not look for its README in /usr/share/doc/vantrelo"
cmp -s "$root$catalogue" "$(dirname "$0")/../../Vantrelo.ini" ||
  fail "the installed catalogue is not the shipped one"
# Both programs look for it there.
for program in vantrelo vantrelo-cli; do
  grep -q "$(dirname "$catalogue")" "$root/usr/bin/$program" ||
    fail "$program does not look for its catalogue in $(dirname "$catalogue")"
done
# The manual pages name the version and the catalogue's place.
for page in vantrelo vantrelo-cli; do
  gzip -dc "$root/usr/share/man/man1/$page.1.gz" | head -n 1 | grep -q "\"$page [0-9][0-9.]*\"" ||
    fail "the manual page $page(1) has no version in its header"
done
gzip -dc "$root/usr/share/man/man1/vantrelo.1.gz" | grep -q "$catalogue" ||
  fail "vantrelo(1) does not name $catalogue"

# The administrator's change stays when the package is installed again.
printf '\n[ZZZ]\ntype=Other\nname=Added here\nheader_0=5A\n' >>"$root$catalogue"
cp "$root$catalogue" "$work/changed.ini"
dpkg_here --force-confold --install "$deb"
cmp -s "$root$catalogue" "$work/changed.ini" || fail "reinstalling replaced the changed catalogue"

# Removed, the conffile stays; purged, nothing of the package is left.
dpkg --root="$root" --listfiles vantrelo >"$work/files"
dpkg_here --remove vantrelo
[ -f "$root$catalogue" ] || fail "removing (not purging) took the changed catalogue"
dpkg_here --purge vantrelo
left=
while read -r path; do
  [ -e "$root$path" ] || continue
  # Directories the system shares with other packages may stay.
  case "$path" in /etc | /usr | /usr/bin | /usr/share | /usr/share/* ) [ -d "$root$path" ] && continue ;; esac
  left="$left $path"
done <"$work/files"
[ ! -e "$root/etc/vantrelo" ] || left="$left /etc/vantrelo"
[ -z "$left" ] || fail "the purge left:$left"
for path in /usr/share/vantrelo /usr/share/doc/vantrelo /usr/bin/vantrelo; do
  [ ! -e "$root$path" ] || fail "the purge left $path"
done
echo "package test: conffile $catalogue, lintian clean, kept on reinstall, purge leaves nothing"
