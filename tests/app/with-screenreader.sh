#!/usr/bin/env bash
# Runs a test program with the Orca screen reader speaking, as a blind user's desktop has it:
#   with-screenreader.sh COMMAND...
# on a display that is already there (on-display.sh x11 starts one). A private session bus holds
# the accessibility bus; speech-dispatcher speaks with espeak-ng into a null audio device; Orca
# writes what it says into its debug log, whose path the command finds in PEMORA_ORCA_LOG, and
# speaks Japanese role names in a Japanese locale compiled for the run. Everything runs under a
# private HOME and XDG_RUNTIME_DIR and is stopped by its process id when the command ends.
# Exits 77 (a skip) where Orca or what it needs is not installed, unless PEMORA_TESTS_MUST_RUN=1
# asks for a failure instead.
set -euo pipefail

missing=()
for program in orca speech-dispatcher dbus-run-session dbus-send localedef script; do
    command -v "$program" >/dev/null || missing+=("$program")
done
for file in /usr/libexec/at-spi-bus-launcher /usr/lib/speech-dispatcher-modules/sd_espeak-ng \
    /usr/share/i18n/locales/ja_JP; do
    [ -e "$file" ] || missing+=("$file")
done
if ((${#missing[@]})); then
    echo "screen reader test skipped: missing ${missing[*]} (scripts/install-packages.sh installs them)"
    [ "${PEMORA_TESTS_MUST_RUN:-}" = 1 ] && exit 1
    exit 77
fi

# Waits up to twenty seconds for a condition.
await() {
    local tries=200
    until "$@"; do
        ((--tries)) || return 1
        sleep 0.1
    done
}

if [ "${1:-}" != --inside-session ]; then
    scratch=$(mktemp -d)
    chmod 0700 "$scratch"
    trap 'rm -rf "$scratch"' EXIT
    mkdir -m 0700 "$scratch/home" "$scratch/runtime"
    mkdir -p "$scratch/locale" "$scratch/speech-dispatcher/modules"
    localedef -i ja_JP -f UTF-8 "$scratch/locale/ja_JP.UTF-8"
    # No sound card is needed: espeak-ng's speech goes to libao's null device.
    echo "default_driver=null" >"$scratch/home/.libao"
    cat >"$scratch/speech-dispatcher/speechd.conf" <<CONF
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
DefaultLanguage "ja"
AudioOutputMethod "libao"
LogDir "$scratch/speech-dispatcher"
CONF
    : >"$scratch/speech-dispatcher/modules/espeak-ng.conf"
    status=0
    env -u DBUS_SESSION_BUS_ADDRESS -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME \
        -u LANGUAGE -u LC_ALL HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" \
        LOCPATH="$scratch/locale" LANG=ja_JP.UTF-8 PEMORA_SCREENREADER_SCRATCH="$scratch" \
        dbus-run-session -- "$0" --inside-session "$@" || status=$?
    exit "$status"
fi
shift
scratch=$PEMORA_SCREENREADER_SCRATCH

pids=()
# Last started, first stopped: Orca before the terminal it writes to, the speech and the bus it
# talks to. A process that does not end within three seconds of being asked is killed.
stop() {
    local index pid tries
    for ((index = ${#pids[@]} - 1; index >= 0; --index)); do
        pid=${pids[index]}
        kill "$pid" 2>/dev/null || continue
        tries=30
        while kill -0 "$pid" 2>/dev/null && ((--tries)); do sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap stop EXIT
trap 'exit 143' TERM INT

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$scratch/at-spi.log" 2>&1 &
pids+=($!)
a11y_bus_up() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true
}
await a11y_bus_up || { cat "$scratch/at-spi.log" >&2; exit 1; }

speech-dispatcher --run-single --timeout 0 --config-dir "$scratch/speech-dispatcher" \
    >"$scratch/speech-dispatcher.out" 2>&1 &
pids+=($!)
await test -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" ||
    { cat "$scratch/speech-dispatcher.out" >&2; exit 1; }

# Orca writes its debug log through a buffered file, where what it said last can wait for a long
# while; into a terminal it writes line by line. script gives it one, and copies what comes into
# the log as it comes.
export PEMORA_ORCA_LOG=$scratch/orca-debug.log
script --quiet --flush --command \
    "exec orca --user-prefs '$scratch/orca' --debug-file /dev/tty" "$PEMORA_ORCA_LOG" \
    </dev/null >/dev/null 2>&1 &
pids+=($!)
# Orca is script's child, and is stopped by its own process id.
orca_pid() {
    local script_pid=${pids[-1]}
    orca=$(<"/proc/$script_pid/task/$script_pid/children")
    orca=${orca%% *}
    [ -n "$orca" ]
}
await orca_pid || { echo "Orca did not start" >&2; exit 1; }
pids+=("$orca")
# Orca greets once it listens and speaks; it refuses to start beside another Orca of the same user.
await grep -q "SPEECH OUTPUT" "$PEMORA_ORCA_LOG" || { cat "$PEMORA_ORCA_LOG" >&2; exit 1; }

"$@"
