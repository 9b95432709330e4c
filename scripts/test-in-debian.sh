#!/usr/bin/env bash
# Runs the README's test command in a minimal Debian system made with debootstrap, as a new user on
# a fresh machine would, then installs the Debian package built there and starts the installed
# program. This proves that the scripts install everything the suite needs and that the package's
# Depends resolve on that release; CI cannot, as its machine already has the packages.
# Usage: scripts/test-in-debian.sh bookworm|trixie|forky   (forky: Debian testing, the next release)
# The system is made in PEMORA_CHROOT_DIR (default: <build dir>/debian-<suite>) and kept for the
# next run; the checkout's committed HEAD is cloned into it afresh each time. Packages come from the
# Debian mirror this machine's apt uses, through its apt proxy if it has one; PEMORA_DEBIAN_MIRROR
# names another mirror, or one for a machine whose apt has no Debian source.
set -euo pipefail

suite=${1:-}
case $suite in
bookworm | trixie | forky) ;;
*) echo "usage: $0 bookworm|trixie|forky" >&2; exit 2 ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "$0 must run as root (debootstrap, mount, chroot)" >&2; exit 2; }

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${PEMORA_BUILD_DIR:-$root/build}
chroot_dir=$(realpath -m "${PEMORA_CHROOT_DIR:-$build_dir/debian-$suite}")

# The Debian archive among apt's sources: by its Release file's label where apt has fetched one,
# otherwise by the suite, this machine's own Debian release or one of Debian's suite names. Only
# what debootstrap can fetch from: no mirror+file: lists, no transports of apt's own.
host_debian_mirror() {
    # shellcheck disable=SC2016 # apt's own placeholders
    local codename format='$(LABEL)|$(RELEASE)|$(COMPONENT)|$(REPO_URI)'
    codename=$(awk -F= '$1 == "ID" && $2 != "debian" { exit } $1 == "VERSION_CODENAME" { print $2 }' \
        /etc/os-release)
    {
        apt-get indextargets --format "$format" 'Identifier: Packages'
        apt-get indextargets --no-release-info --format "$format" 'Identifier: Packages'
    } | awk -F'|' -v codename="$codename" '
        $4 ~ /^(https?|ftp|file):/ && ($1 == "Debian" || $1 == "$(LABEL)" && $3 == "main" &&
            ($2 == codename || $2 ~ /^(stable|testing|unstable|sid)$/)) {
            sub(/\/$/, "", $4); print $4; exit
        }'
}

mirror=${PEMORA_DEBIAN_MIRROR:-$(host_debian_mirror)}
if [ -z "$mirror" ]; then
    echo "This machine's apt has no Debian package source: name a Debian mirror in" \
        "PEMORA_DEBIAN_MIRROR (for example PEMORA_DEBIAN_MIRROR=http://<mirror>/debian)" >&2
    exit 2
fi
# apt's proxy, if it has one, for debootstrap's downloads and for apt inside the system.
http_proxy_setting="" https_proxy_setting=""
eval "$(apt-config shell http_proxy_setting Acquire::http::Proxy https_proxy_setting Acquire::https::Proxy)"
case $http_proxy_setting in DIRECT | false) http_proxy_setting="" ;; esac
case $https_proxy_setting in DIRECT | false) https_proxy_setting="" ;; esac
echo "Debian mirror: $mirror${PEMORA_DEBIAN_MIRROR:+ (PEMORA_DEBIAN_MIRROR)}," \
    "apt proxy: ${http_proxy_setting:-none} (http), ${https_proxy_setting:-none} (https)"
# Marks a system that debootstrap finished; without it the folder is a half-made one.
ready_mark=$chroot_dir/.pemora-debootstrap-done
clone=/root/pemora01
log=$build_dir/test-in-debian-$suite.log

# Mount points are matched against /proc/self/mounts, which escapes white space.
case $chroot_dir in *[[:space:]]*) echo "the chroot folder must not contain white space" >&2; exit 2 ;; esac
[ "$chroot_dir" != / ] || { echo "the chroot folder cannot be /" >&2; exit 2; }

mounts_under() {
    awk -v dir="$chroot_dir" '$2 == dir || index($2, dir "/") == 1 { print $2 }' /proc/self/mounts | sort -r
}

# Our processes still running inside (after an interrupt) would keep the mounts busy.
stop_processes_inside() {
    local proc pids=()
    for proc in /proc/[0-9]*; do
        if [ "$(readlink "$proc/root" 2>/dev/null)" = "$chroot_dir" ]; then pids+=("${proc#/proc/}"); fi
    done
    ((${#pids[@]})) || return 0
    kill -TERM "${pids[@]}" 2>/dev/null || true
    sleep 2
    kill -KILL "${pids[@]}" 2>/dev/null || true
}

unmount_all() {
    local target
    stop_processes_inside
    for target in $(mounts_under); do
        umount "$target" 2>/dev/null || umount -l "$target" || true
    done
    if [ -n "$(mounts_under)" ]; then
        echo "WARNING: still mounted under $chroot_dir:" >&2
        mounts_under >&2
        return 1
    fi
}
# The long steps run in the background: a shell defers its traps until a foreground command ends,
# so a TERM would otherwise leave debootstrap or the test run going until it finished.
child=
run_in_background() {
    local status=0
    "$@" &
    child=$!
    wait "$child" || status=$?
    child=
    return "$status"
}
on_signal() {
    if [ -n "$child" ]; then
        kill -TERM "$child" 2>/dev/null || true
        wait "$child" || true
    fi
    exit "$1"
}
# shellcheck disable=SC2154 # status is set by the trap itself
trap 'status=$?; unmount_all || status=1; exit "$status"' EXIT
trap 'on_signal 130' INT
trap 'on_signal 143' TERM
# Left over by a run that was killed outright.
unmount_all

# Removing a chroot with /dev or /proc bound into it would remove the host's own files.
remove_chroot() {
    unmount_all || { echo "refusing to remove $chroot_dir while something is mounted in it" >&2; exit 1; }
    rm -rf --one-file-system "$chroot_dir"
}

started=$SECONDS
if [ -f "$ready_mark" ]; then
    made=$(sed -n 's/^VERSION_CODENAME=//p' "$chroot_dir/etc/os-release")
    [ "$made" = "$suite" ] || { echo "$chroot_dir holds $made, not $suite" >&2; exit 2; }
    setup_kind="reused"
else
    # Only debootstrap: the project's own packages are installed inside, not here. The archive
    # keys and gpgv that check what it downloads come with apt.
    if ! command -v debootstrap >/dev/null; then
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap
    fi
    if [ -e "$chroot_dir" ]; then
        echo "Removing the half-made system in $chroot_dir"
        remove_chroot
    fi
    mkdir -p "$(dirname "$chroot_dir")"
    # debootstrap knows a release only once its own package is newer than it; testing is always
    # made like sid, so its script serves on any host.
    script=()
    if [ "$suite" = forky ]; then script=(/usr/share/debootstrap/scripts/sid); fi
    proxy_environment=()
    if [ -n "$http_proxy_setting" ]; then proxy_environment+=("http_proxy=$http_proxy_setting"); fi
    if [ -n "$https_proxy_setting" ]; then proxy_environment+=("https_proxy=$https_proxy_setting"); fi
    run_in_background env "${proxy_environment[@]}" \
        debootstrap --variant=minbase "$suite" "$chroot_dir" "$mirror" "${script[@]}"
    # debootstrap may leave its own mounts behind when it fails halfway.
    unmount_all
    touch "$ready_mark"
    setup_kind="debootstrap"
fi
setup_time=$((SECONDS - started))

# The committed HEAD only, as a fresh clone would have it.
if [ -n "$(git -C "$root" status --porcelain)" ]; then
    echo "Note: uncommitted changes in $root are not part of this run"
fi
head=$(git -C "$root" rev-parse HEAD)
rm -rf --one-file-system "${chroot_dir:?}$clone"
git clone --quiet --no-checkout "$root" "$chroot_dir$clone"
git -C "$chroot_dir$clone" checkout --quiet --detach "$head"
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
# apt inside goes through this machine's apt proxy as it is now, whatever it was when the system
# was made.
proxy_conf=$chroot_dir/etc/apt/apt.conf.d/99pemora-proxy
rm -f "$proxy_conf"
if [ -n "$http_proxy_setting" ]; then
    echo "Acquire::http::Proxy \"$http_proxy_setting\";" >>"$proxy_conf"
fi
if [ -n "$https_proxy_setting" ]; then
    echo "Acquire::https::Proxy \"$https_proxy_setting\";" >>"$proxy_conf"
fi

# A mirror may serve a snapshot of testing whose Release file has passed its Valid-Until date;
# apt then refuses every update. The allowance goes into the throwaway system only, never the host.
allow_expired=$chroot_dir/etc/apt/apt.conf.d/99pemora-allow-expired-release
if [ "$suite" = forky ]; then
    echo 'Acquire::Check-Valid-Until "false";' >"$allow_expired"
    echo "Note: apt in this throwaway $suite system accepts an expired Release file" \
        "(Acquire::Check-Valid-Until \"false\" in ${allow_expired#"$chroot_dir"})"
fi

# /dev and /sys read-only: should the folder be removed while they are bound, the host's own
# devices stay. Device nodes are still written to on a read-only mount.
for fs in proc sys dev dev/pts dev/shm; do
    mkdir -p "$chroot_dir/$fs"
    mount --bind "/$fs" "$chroot_dir/$fs"
    case $fs in sys | dev) mount -o remount,bind,ro "$chroot_dir/$fs" ;; esac
done

# CI's environment: root, no display, no terminal, no standard input.
in_chroot() {
    env -i HOME=/root LANG=C.UTF-8 CI=true PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        chroot "$chroot_dir" /bin/bash -c "$1" </dev/null
}

# A run stopped while installing packages leaves dpkg halfway, which apt refuses to go on from.
if [ "$setup_kind" = reused ]; then
    in_chroot "dpkg --configure -a"
fi

# Each line is stamped as it arrives so that one run of the test command gives the phases' times:
# CMake's first "-- " line ends the package installation, CTest's "Test project" ends the build.
mkdir -p "$build_dir"
phase_marks=$(mktemp)
test_status=0
test_start=$SECONDS
run_tests() {
    in_chroot "cd $clone && scripts/test.sh" 2>&1 | while IFS= read -r line; do
        case $line in
        "-- "*) grep -q '^configure' "$phase_marks" || echo "configure $SECONDS" >>"$phase_marks" ;;
        "Test project "*) echo "ctest $SECONDS" >>"$phase_marks" ;;
        esac
        printf '%s\n' "$line"
    done | tee "$log"
}
run_in_background run_tests || test_status=$?
finished=$SECONDS
mark() { awk -v name="$1" -v default="$2" '$1 == name { print $2; found = 1 } END { if (!found) print default }' "$phase_marks"; }
configure_at=$(mark configure "$finished")
ctest_at=$(mark ctest "$finished")
rm -f "$phase_marks"

# The package as the README makes it, installed with apt so that its Depends must resolve here,
# the port access helper's owner and mode and polkit's view of its action, then the installed
# program on the offscreen platform with a desktop's screen, as the package test starts it. It is
# removed again so that the next run installs its own build, not "already the newest version".
package_check=$(
    cat <<'EOF'
set -euo pipefail
rm -f pemora01-updater_*.deb
cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }
dpkg --purge pemora01-updater >/dev/null
DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./pemora01-updater_*.deb
# The port access helper runs as root: root's, and writable by nobody else.
helper=/usr/libexec/pemora01-updater/pemora01-grant-port-access
stat -c '%U:%G %A %n' "$helper"
[ "$(stat -c %U:%G "$helper")" = root:root ] && [ -z "$(find "$helper" -perm /022)" ] ||
    { echo "the port access helper is not root's alone"; exit 1; }
# polkit's own view of the installed action, from a polkitd on a system bus of this check's own
# (the chroot runs none) at the standard address, which the setuid pkexec insists on.
bus=$(mktemp -d)
mkdir -p /run/dbus
rm -f /run/dbus/system_bus_socket
cat >"$bus/bus.conf" <<CONF
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <policy context="default">
    <allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$bus/bus.conf" --fork --print-pid >"$bus/dbus.pid"
/usr/lib/polkit-1/polkitd --no-debug >"$bus/polkitd.log" 2>&1 &
polkitd=$!
action=jp.pemora.Pemora01Updater.grant-port-access
for _ in $(seq 100); do pkaction --action-id "$action" >/dev/null 2>&1 && break; sleep 0.1; done
action_status=0
pkaction --action-id "$action" --verbose | tee "$bus/action" || action_status=$?
# The real pkexec for a user outside any login session, as the program runs it (no terminal): no
# dialog, "Not authorized", 127, which the program reports and writes on.
pkexec_status=0
setpriv --reuid=65534 --regid=65534 --clear-groups pkexec "$helper" /dev/null </dev/null \
    2>"$bus/pkexec.log" || pkexec_status=$?
echo "pkexec for nobody without a session: status $pkexec_status, $(head -1 "$bus/pkexec.log")"
kill "$polkitd" "$(cat "$bus/dbus.pid")"
[ "$action_status" -eq 0 ] || { cat "$bus/polkitd.log"; echo "polkit does not know $action"; exit 1; }
grep -qE "implicit active: *auth_admin$" "$bus/action" &&
    grep -qF "org.freedesktop.policykit.exec.path -> $helper" "$bus/action" ||
    { echo "the polkit action does not ask an administrator for $helper"; exit 1; }
[ "$pkexec_status" -eq 127 ] && grep -q "Not authorized" "$bus/pkexec.log" ||
    { echo "pkexec did not refuse nobody with 127"; exit 1; }
rm -rf "$bus"
scratch=$(mktemp -d)
mkdir -m 0700 "$scratch/runtime"
status=0
TMPDIR=$scratch XDG_RUNTIME_DIR=$scratch/runtime \
    QT_QPA_PLATFORM=offscreen:configfile=$PWD/../tests/support/screens/desktop.json \
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent \
    timeout 5 /usr/bin/pemora01-updater >"$scratch/out.log" 2>"$scratch/err.log" || status=$?
cat "$scratch/out.log" "$scratch/err.log"
[ "$status" -eq 124 ] || { echo "the installed program ended by itself with status $status"; exit 1; }
[ ! -s "$scratch/err.log" ] || { echo "the installed program wrote to standard error"; exit 1; }
rm -rf "$scratch"
dpkg --purge pemora01-updater >/dev/null
echo "the package installs with apt-get and its program starts"
EOF
)
package_status=0
if [ "$test_status" -eq 0 ]; then
    package_started=$SECONDS
    check_package() { in_chroot "cd $clone/build && $package_check" 2>&1 | tee -a "$log"; }
    run_in_background check_package || package_status=$?
    package_time=$((SECONDS - package_started))
fi

summary=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no CTest summary (the build or the setup failed)")
echo
echo "== Debian $suite ($(cat "$chroot_dir/etc/debian_version")) in $chroot_dir, commit ${head:0:12}"
echo "set-up ($setup_kind):           $setup_time s"
echo "packages (install-packages.sh): $((configure_at - test_start)) s"
echo "build (configure and compile):  $((ctest_at - configure_at)) s"
echo "tests (ctest):                  $((finished - ctest_at)) s"
echo "tests: $summary"
sed -n '/^The following tests FAILED:/,/^Errors while running/p' "$log"
if [ "$test_status" -ne 0 ]; then
    echo "package install: not tried, the test command failed (status $test_status)"
elif [ "$package_status" -eq 0 ]; then
    echo "package install: apt-get install and an offscreen start without errors ($package_time s)"
else
    echo "package install: FAILED (status $package_status, $package_time s)"
fi
echo "log: $log"
[ "$test_status" -eq 0 ] && [ "$package_status" -eq 0 ]
