#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a scratch root and checks what it
# installs (the port access helper and its polkit action among it), what it depends on and that the
# installed program starts.
# Usage: install-package.sh <build dir> <app id> <shipped avrdude> <offscreen screens file>
set -euo pipefail
build_dir=$1
app_id=$2
avrdude=$3
screens=$4

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; exit 1; }
deb=$(find "$scratch/out" -maxdepth 1 -name '*.deb')
[ "$(wc -l <<<"$deb")" -eq 1 ] && [ -n "$deb" ] || { echo "expected one package, got: $deb"; exit 1; }
root=$scratch/root
dpkg -x "$deb" "$root"

fail() { echo "FAIL: $*"; exit 1; }
helper=usr/libexec/pemora01-updater/pemora01-grant-port-access
policy=usr/share/polkit-1/actions/$app_id.grant-port-access.policy

for file in usr/bin/pemora01-updater usr/bin/pemora01-updater-cli \
    usr/share/man/man1/pemora01-updater-cli.1.gz usr/share/man/ja/man1/pemora01-updater-cli.1.gz \
    "usr/share/applications/$app_id.desktop" \
    "usr/share/metainfo/$app_id.metainfo.xml" \
    "usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
    "usr/share/icons/hicolor/48x48/apps/$app_id.png" \
    "usr/share/icons/hicolor/128x128/apps/$app_id.png" \
    "usr/share/icons/hicolor/256x256/apps/$app_id.png" \
    "$helper" "$policy"; do
    [ -s "$root/$file" ] || fail "the package does not install $file"
done
[ -x "$root/usr/bin/pemora01-updater" ] || fail "the program is not executable"

# The helper runs as root: root's, and writable by root alone.
helper_entry=$(dpkg-deb -c "$deb" | awk -v path="./$helper" '$6 == path')
echo "$helper_entry"
[[ $helper_entry == "-rwxr-xr-x root/root "* ]] || fail "$helper is not root's with mode 0755"
# No library search path: the loader would take libraries from folders the helper's caller may
# write to (an empty entry means the working directory).
search_path=$(readelf -d "$root/$helper" | grep -E '\((RUNPATH|RPATH)\)' || true)
[ -z "$search_path" ] || fail "$helper has a library search path: $search_path"
# The polkit action names the installed helper and asks for an administrator's password each
# time, in the active session only.
grep -qF "<annotate key=\"org.freedesktop.policykit.exec.path\">/$helper</annotate>" "$root/$policy" ||
    fail "the polkit action does not name /$helper"
for default in "<allow_any>no</allow_any>" "<allow_inactive>no</allow_inactive>" \
    "<allow_active>auth_admin</allow_active>"; do
    grep -qF "$default" "$root/$policy" || fail "the polkit action lacks $default"
done
[ "$(grep -c '<message' "$root/$policy")" -eq 2 ] || fail "the polkit action lacks its two messages"

# Every library the program and its avrdude link directly, and the libserialport it loads at
# run time, must come from a package the package depends on.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
depended=$(tr ',' '\n' <<<"$depends" | sed -E 's/^ *//; s/[ (].*//' | sort)
twice=$(uniq -d <<<"$depended")
[ -z "$twice" ] || fail "Depends names $twice more than once"
# pkexec, which the program runs by its path, and libacl1, which the helper links.
for package in pkexec libacl1; do
    grep -qxF "$package" <<<"$depended" || fail "$package is not in Depends"
done
libraries() {
    objdump -p "$1" | awk '$1 == "NEEDED" { print $2 }'
}
needed=$( (libraries "$root/usr/bin/pemora01-updater"; libraries "$root/usr/bin/pemora01-updater-cli"
    libraries "$root/$helper"; libraries "$avrdude"
    echo libserialport.so.0) | sort -u)
for library in $needed; do
    path=$(ldconfig -p | awk -v lib="$library" '$1 == lib && !found { found = $NF } END { print found }')
    [ -n "$path" ] || fail "$library is not installed on this machine"
    package=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "$path") ||
        fail "no package owns $path"
    package=${package%%:*}
    grep -qxF "$package" <<<"$depended" || fail "$library comes from $package, which is not in Depends"
done

# The installed program on the offscreen platform: it must come up and stay up without a word on
# standard error. It is ended by the timeout, which exits 124 when the program was still running.
# Its screen is a desktop's: on offscreen's own 800×600 the window fits itself to the screen once
# shown, and offscreen, unlike the desktops' platforms, says on standard error that it cannot
# take a shown window's new minimum size.
mkdir "$scratch/tmp"
mkdir -m 0700 "$scratch/runtime"
status=0
TMPDIR=$scratch/tmp XDG_RUNTIME_DIR=$scratch/runtime QT_QPA_PLATFORM=offscreen:configfile=$screens \
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent \
    timeout 5 "$root/usr/bin/pemora01-updater" >"$scratch/out.log" 2>"$scratch/err.log" || status=$?
cat "$scratch/out.log" "$scratch/err.log"
[ "$status" -eq 124 ] || fail "the installed program ended by itself with status $status"
[ ! -s "$scratch/err.log" ] || fail "the installed program reported errors"

# The terminal program runs where there is no display at all, and links no GUI library.
gui=$(libraries "$root/usr/bin/pemora01-updater-cli" | grep -E '^libQt6(Gui|Widgets)' || true)
[ -z "$gui" ] || fail "pemora01-updater-cli links $gui"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/pemora01-updater-cli" --version) ||
    fail "the installed pemora01-updater-cli --version failed"
[ "$version" = "Pemora01 Update App 1.2.00" ] || fail "pemora01-updater-cli --version says: $version"
echo "the package installs and its programs start"
