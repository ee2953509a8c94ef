#!/usr/bin/env bash
# cmake --install into a temporary DESTDIR: exactly the expected files, a link
# where xscreensaver looks for its programs, and data files their tools accept.
#   check_install.sh BUILD_DIR
set -euo pipefail
build=$1
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$dest" cmake --install "$build" --prefix /usr/local >/dev/null
root="$dest/usr/local"

sizes=(16 22 24 32 48 64 128 256)
expected=(bin/tolvi libexec/xscreensaver/tolvi share/applications/tolvi-settings.desktop
          share/man/man1/tolvi.1 share/xscreensaver/config/tolvi.xml)
for size in "${sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/tolvi.png"); done
actual=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$actual" = "$wanted" ] || fail "installed files differ:"$'\n'"$(diff <(echo "$wanted") <(echo "$actual"))"

# The host's entry is a relative link to the program, so it survives any prefix.
[ "$(readlink "$root/libexec/xscreensaver/tolvi")" = "../../bin/tolvi" ] || fail "link target"
[ -x "$root/libexec/xscreensaver/tolvi" ] || fail "the link does not reach the program"
cmp -s "$root/bin/tolvi" "$build/tolvi" || fail "bin/tolvi is not the built program"

xml="$root/share/xscreensaver/config/tolvi.xml"
xmllint --noout "$xml" || fail "xmllint rejects $xml"
[ "$(xmllint --xpath 'string(/screensaver/@name)' "$xml")" = tolvi ] || fail "xml name"
[ "$(xmllint --xpath 'string(/screensaver/command/@arg)' "$xml")" = --root ] || fail "xml command"
xmllint --xpath 'string(/screensaver/_description)' "$xml" | grep -q "Tolvi's own settings" ||
  fail "the description does not send the user to Tolvi's settings"

desktop="$root/share/applications/tolvi-settings.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
grep -qx 'Name=Tolvi settings' "$desktop" || fail "desktop name"
grep -qx 'Exec=tolvi /c' "$desktop" || fail "desktop command"
grep -qx 'Icon=tolvi' "$desktop" || fail "desktop icon"

# Each icon is a PNG of its size (width and height from the IHDR chunk).
for size in "${sizes[@]}"; do
  png="$root/share/icons/hicolor/${size}x${size}/apps/tolvi.png"
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4, $7*256+$8}')
  [ "$w $h" = "$size $size" ] || fail "$png is ${w}x${h}"
done

man="$root/share/man/man1/tolvi.1"
warnings=$(groff -man -ww -z "$man" 2>&1) || fail "groff fails on $man"
[ -z "$warnings" ] || fail "groff warns: $warnings"
for section in SYNOPSIS OPTIONS "HOSTED MODE" FILES "EXIT STATUS"; do
  grep -q "^\.SH \"*$section" "$man" || fail "man page lacks $section"
done
grep -q '@TOLVI_VERSION@' "$man" && fail "man page version not filled in"
echo "install layout ok"
