# Sourced by scripts/test-env.sh and tests/private_sound.sh: a PulseAudio daemon of its own whose
# default sink is a null sink "ci_sink" (system audio) and whose default source is the monitor of
# a second null sink "ci_mic" (microphone), each kept at a low latency by a silent stream.
#
#   start_sound_server DIR   starts it with its runtime folder, socket and log in DIR (which
#                            exists) and exports PULSE_SERVER; nonzero with a message on failure
#   start_pulse_daemon DIR   the daemon alone, without devices, for callers that add their own
#   stop_sound_server        stops what either started, by process id, newest first

sound_server_pids=()

sound_server_wait() {  # sound_server_wait SECONDS COMMAND...
    local deadline=$((SECONDS + $1)); shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.05
    done
}

start_pulse_daemon() {
    local dir="$1"
    mkdir -p -m 700 "$dir/pulse" "$dir/pulse-state"
    PULSE_RUNTIME_PATH="$dir/pulse" PULSE_STATE_PATH="$dir/pulse-state" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=stderr \
        --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/pulse/native" \
        >"$dir/pulse.log" 2>&1 &
    sound_server_pids+=($!)
    export PULSE_SERVER="unix:$dir/pulse/native"
    if ! sound_server_wait 10 pactl info; then
        echo "sound server: PulseAudio did not start" >&2
        tail -n 20 "$dir/pulse.log" >&2
        return 1
    fi
}

start_sound_server() {
    local dir="$1" sink
    start_pulse_daemon "$dir" || return 1
    pactl load-module module-null-sink sink_name=ci_sink rate=48000 \
        sink_properties=device.description=CI-Sink >/dev/null || { echo "sound server: null sink" >&2; return 1; }
    pactl load-module module-null-sink sink_name=ci_mic rate=48000 \
        sink_properties=device.description=CI-Mic >/dev/null || { echo "sound server: null source" >&2; return 1; }
    pactl set-default-sink ci_sink
    pactl set-default-source ci_mic.monitor
    # An idle null sink renders about 2 s ahead; a silent low-latency stream keeps its latency low.
    for sink in ci_sink ci_mic; do
        pacat --playback --latency-msec=10 --raw --format=s16le --rate=48000 --channels=2 \
            -d "$sink" --client-name=ci-keeper </dev/zero >/dev/null 2>&1 &
        sound_server_pids+=($!)
    done
    sleep 2.5  # let the audio already rendered ahead drain
}

stop_sound_server() {
    local i pid
    for ((i = ${#sound_server_pids[@]} - 1; i >= 0; i--)); do
        kill "${sound_server_pids[$i]}" 2>/dev/null || true
    done
    for pid in "${sound_server_pids[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    sound_server_pids=()
}
