#!/usr/bin/env bash
# Runs COMMAND inside the test environment: a private X server (Xvfb, 1920x1080x24) with a
# window manager (openbox), a private PulseAudio daemon whose default sink is a null sink and
# whose default source is a null source, and private HOME, XDG_* and TMPDIR folders.
# Everything it starts is stopped by process id when COMMAND ends, whatever COMMAND does.
#
#   scripts/test-env.sh COMMAND [ARGS...]      exit code: COMMAND's
#
# VELREC_KEEP_TEST_ENV=1 keeps the folder with the logs of Xvfb, openbox and PulseAudio.
set -uo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi

source "$(dirname "$(readlink -f "$0")")/sound-server.sh"

env_dir="$(mktemp -d "${TMPDIR:-/tmp}/velrec-env.XXXXXX")"
pids=()

stop_all() {
    local pid
    # Newest first: the keeper streams and PulseAudio, then openbox and Xvfb.
    stop_sound_server
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid="${pids[$i]}"
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [ "${VELREC_KEEP_TEST_ENV:-0}" = 1 ]; then
        echo "test-env: logs kept in $env_dir" >&2
    else
        rm -rf "$env_dir"
    fi
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
    echo "test-env: $*" >&2
    for log in "$env_dir"/*.log; do
        [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

wait_for() {  # wait_for SECONDS COMMAND...
    local deadline=$((SECONDS + $1)); shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.05
    done
}

# Private folders, so settings, locks and sockets of a run never meet the user's.
export HOME="$env_dir/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
export XDG_RUNTIME_DIR="$env_dir/runtime"
export TMPDIR="$env_dir/tmp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$TMPDIR"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS PULSE_SERVER
export XDG_SESSION_TYPE=x11

# X server: -displayfd lets Xvfb choose a free display itself.
exec {display_fd}>"$env_dir/display"
Xvfb -displayfd "$display_fd" -screen 0 1920x1080x24 -nolisten tcp -noreset \
    +extension Composite +extension MIT-SHM +extension DAMAGE +extension RANDR +extension XTEST \
    >"$env_dir/xvfb.log" 2>&1 &
pids+=($!)
exec {display_fd}>&-
wait_for 10 test -s "$env_dir/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$env_dir/display")"
extensions="$(xdpyinfo -queryExtensions 2>/dev/null)" || fail "xdpyinfo cannot reach $DISPLAY"
for ext in Composite MIT-SHM DAMAGE RANDR XTEST; do
    grep -q "^    $ext " <<<"$extensions" || grep -qw "$ext" <<<"$extensions" || fail "X server lacks $ext"
done

openbox --sm-disable >"$env_dir/openbox.log" 2>&1 &
pids+=($!)
wait_for 10 wmctrl -m || fail "openbox did not start"

# Sound server with a null sink (system audio) and a null sink whose monitor serves as microphone.
start_sound_server "$XDG_RUNTIME_DIR" || fail "PulseAudio"

export QT_QPA_PLATFORM=xcb QT_MEDIA_BACKEND=ffmpeg QT_QUICK_CONTROLS_STYLE=Basic

"$@"
