#!/usr/bin/env bash
# Runs a program as the user nobody against the real pkexec and polkitd, in the private mount
# namespace this script must already be in (unshare -m), as root:
#   in-private-polkit.sh SCRATCH HELPER POLICY_TEMPLATE APP_ID PROGRAM [ARGUMENTS...]
# SCRATCH holds dev/ (the test's device nodes), mounted/ (nodes for a file system mounted
# beneath /dev) and sys/ (a kernel device tree in which they are USB serial ports). Over the
# machine's own, for this namespace alone: a tmpfs on /dev with the few nodes pkexec, D-Bus and
# polkitd need, a devpts of its own for pseudo-terminals, and the test's nodes (the helper's /dev
# is fixed, and /dev/pts takes no ACL), the scratch sysfs on /sys, polkit's actions with the
# grant-port-access action naming HELPER, a rules.d whose one rule lets nobody have that action
# (asking for an administrator's password for /dev/ttyUSB1 alone) and refuses it pkexec's own,
# and a tmpfs on /run/dbus with a system bus of its own, where polkitd is started. Everything
# it started is ended when it exits.
set -euo pipefail
scratch=$1 helper=$2 template=$3 app_id=$4
shift 4

started=()
mounted=()
finish() {
    local pid index
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for ((index = ${#mounted[@]} - 1; index >= 0; index--)); do
        umount -l "${mounted[index]}" 2>/dev/null || true
    done
}
trap finish EXIT
mount_here() {
    mount "$@"
    mounted+=("${*: -1}")
}

# Nothing mounted here may reach the machine's own mount table. unshare's own "--propagation
# private" fails where / is no mount point (a chroot), so it is done here: all at once where it
# can be, otherwise for each mount this root sees; what is mounted beneath a root that cannot be
# changed is unmounted again on the way out.
if ! mount --make-rprivate / 2>/dev/null; then
    awk '{ print $5 }' /proc/self/mountinfo | while read -r point; do
        mount --make-private "$point" 2>/dev/null || true
    done
fi

polkitd=
for candidate in /usr/lib/polkit-1/polkitd /usr/libexec/polkitd; do
    [ -x "$candidate" ] && polkitd=$candidate && break
done
[ -n "$polkitd" ] || { echo "polkitd is not installed" >&2; exit 1; }

mount_here -t tmpfs -o mode=0755 tmpfs /dev
while read -r name major minor; do
    mknod -m 0666 "/dev/$name" c "$major" "$minor"
done <<'NODES'
null 1 3
zero 1 5
full 1 7
random 1 8
urandom 1 9
tty 5 0
NODES
mkdir /dev/pts
mount_here -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts /dev/pts
ln -s pts/ptmx /dev/ptmx
cp -a "$scratch/dev/." /dev/
mkdir /dev/mounted
mount_here -t tmpfs -o mode=0755 tmpfs /dev/mounted
cp -a "$scratch/mounted/." /dev/mounted/
mount_here --bind "$scratch/sys" /sys

actions=$scratch/polkit-actions
mkdir -p "$actions"
cp -a /usr/share/polkit-1/actions/. "$actions/"
sed -e "s|@PEMORA_APP_ID@|$app_id|g" -e "s|@PEMORA_PORT_ACCESS_HELPER_INSTALLED@|$helper|g" \
    "$template" >"$actions/$app_id.grant-port-access.policy"
mount_here --bind "$actions" /usr/share/polkit-1/actions
rules=$scratch/polkit-rules
mkdir -p -m 0755 "$rules"
cat >"$rules/50-pemora-test.rules" <<RULE
polkit.addRule(function(action, subject) {
    if (subject.user != "nobody")
        return polkit.Result.NOT_HANDLED;
    if (action.id == "$app_id.grant-port-access")
        return / \/dev\/ttyUSB1$/.test(action.lookup("command_line")) ?
            polkit.Result.AUTH_ADMIN : polkit.Result.YES;
    if (action.id == "org.freedesktop.policykit.exec")
        return polkit.Result.NO;
});
RULE
chmod 0644 "$rules/50-pemora-test.rules"
for folder in /etc/polkit-1/rules.d /usr/share/polkit-1/rules.d; do
    if [ -d "$folder" ]; then mount_here --bind "$rules" "$folder"; fi
done

mkdir -p /run/dbus
mount_here -t tmpfs -o mode=0755 tmpfs /run/dbus
started+=("$(dbus-daemon --system --fork --print-pid)")
"$polkitd" --no-debug >"$scratch/polkitd.log" 2>&1 &
started+=("$!")
for _ in $(seq 100); do
    if dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.PolicyKit1 2>/dev/null |
        grep -q 'boolean true'; then
        break
    fi
    sleep 0.1
done

status=0
setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@" || status=$?
[ "$status" -eq 0 ] || cat "$scratch/polkitd.log" >&2
exit "$status"
