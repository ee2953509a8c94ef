#!/usr/bin/env bash
# The Debian package built from the install rules: its name, version,
# dependencies and files.
#   check_package.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/tolvi_*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = tolvi ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version"
depends=$(dpkg-deb -f "$deb" Depends)
# From the linked libraries, and the loader and fonts used at run time.
for package in libgtk-3-0 libgdk-pixbuf-2.0-0 libx11-6 libxrandr2 libc6 \
               libwmf0.2-7-gtk fonts-urw-base35 fonts-ipafont-gothic; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
# The idle daemon that starts the saver on Wayland is suggested, not required.
grep -Eq "(^|, )swayidle( |,|$)" <<<"$(dpkg-deb -f "$deb" Suggests)" || fail "Suggests lacks swayidle"
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/tolvi ./usr/share/xscreensaver/config/tolvi.xml \
            ./usr/share/applications/tolvi-settings.desktop ./usr/share/man/man1/tolvi.1 \
            ./usr/share/icons/hicolor/256x256/apps/tolvi.png; do
  grep -q " $file\$" <<<"$contents" || fail "package lacks $file"
done
grep -q ' ./usr/libexec/xscreensaver/tolvi -> ../../bin/tolvi$' <<<"$contents" ||
  fail "package lacks the link for xscreensaver"
# The program alone: no test, benchmark or tool.
[ "$(grep -c '^-rwx' <<<"$contents")" = 1 ] || fail "more than one program in the package"
echo "package ok"
