#!/usr/bin/env bash
# Runs a test program on a display of its own, as a user's desktop would show it:
#   on-display.sh x11 WIDTHxHEIGHT COMMAND...      Xvfb with the openbox window manager
#   on-display.sh wayland WIDTHxHEIGHT COMMAND...  weston's headless back end with its desktop
#                                                  shell (a 32 px panel on top)
# The server, the window manager or compositor and a private runtime directory are the run's own
# and go when it ends, however it ends; nothing of the caller's display is used. The command's
# standard error is passed on; for wayland, a word on it fails the run, since the program must
# run there without complaint (EGL's own about a missing Mesa driver aside).
set -euo pipefail

kind=$1 size=$2
shift 2
width=${size%x*} height=${size#*x}

scratch=$(mktemp -d)
chmod 0700 "$scratch"
pids=()
finish() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap finish EXIT
trap 'exit 143' TERM INT

# Waits up to ten seconds for a condition.
await() {
    local tries=100
    until "$@"; do
        ((--tries)) || return 1
        sleep 0.1
    done
}

unset DISPLAY WAYLAND_DISPLAY
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"

case $kind in
x11)
    # Without -noreset the server resets when its last client leaves: when the look below for the
    # window manager comes and goes before openbox has connected, openbox meets a server in reset
    # and cannot open the display.
    Xvfb -noreset -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp \
        3>"$scratch/display" 2>"$scratch/xvfb.log" &
    pids+=($!)
    await test -s "$scratch/display" || { cat "$scratch/xvfb.log" >&2; exit 1; }
    export DISPLAY=:$(cat "$scratch/display")
    openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
    pids+=($!)
    # A window manager announces itself on the root window once it manages windows.
    await sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
        { cat "$scratch/openbox.log" >&2; exit 1; }
    export QT_QPA_PLATFORM=xcb
    "$@"
    ;;
wayland)
    weston --backend=headless-backend.so --width="$width" --height="$height" \
        --socket=pemora-test --idle-time=0 >"$scratch/weston.log" 2>&1 &
    pids+=($!)
    await test -S "$XDG_RUNTIME_DIR/pemora-test" || { cat "$scratch/weston.log" >&2; exit 1; }
    export WAYLAND_DISPLAY=pemora-test QT_QPA_PLATFORM=wayland
    status=0
    "$@" 2>"$scratch/stderr" || status=$?
    # Where Mesa's EGL library is installed without its drivers, EGL says so (and adds an empty
    # line) on every start; that is the machine's complaint, not the program's, and the test's
    # frame check then skips.
    grep -v -e '^libEGL warning: MESA-LOADER: failed to open ' -e '^$' "$scratch/stderr" \
        >"$scratch/complaints" || true
    if [ -s "$scratch/complaints" ]; then
        echo "on standard error:" >&2
        cat "$scratch/stderr" >&2
        ((status)) || status=1
    fi
    exit "$status"
    ;;
*)
    echo "unknown display kind: $kind" >&2
    exit 2
    ;;
esac
