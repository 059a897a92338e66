# A private PulseAudio sound server with one null sink ("show", 44100 Hz
# stereo), reached through its own socket, so tests and benchmarks play to a
# real sound server without touching the machine's own. Sourced by scripts.
#
#   start_private_pulse DIR   starts it with its files in DIR and exports
#                             PULSE_SERVER; the sink's monitor is "show.monitor"
#   stop_private_pulse        ends it (only the server this shell started)

private_pulse_pid=""

start_private_pulse() {
    local dir=$1
    mkdir -p "$dir"
    cat >"$dir/server.pa" <<PA
load-module module-native-protocol-unix socket=$dir/native auth-anonymous=1
load-module module-null-sink sink_name=show rate=44100 channels=2
set-default-sink show
PA
    # HOME and the runtime folder point into DIR: the server writes its
    # cookie and state there, not into the user's own.
    HOME="$dir" XDG_RUNTIME_DIR="$dir" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
        --disallow-exit --use-pid-file=no --disable-shm=no -F "$dir/server.pa" \
        --log-target=file:"$dir/server.log" &
    private_pulse_pid=$!
    export PULSE_SERVER="unix:$dir/native"
    for ((i = 0; i < 100; i++)); do
        pactl info >/dev/null 2>&1 && return 0
        kill -0 "$private_pulse_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "start_private_pulse: the sound server did not start (see $dir/server.log)" >&2
    return 1
}

stop_private_pulse() {
    [ -n "$private_pulse_pid" ] || return 0
    kill "$private_pulse_pid" 2>/dev/null
    wait "$private_pulse_pid" 2>/dev/null
    private_pulse_pid=""
    unset PULSE_SERVER
}
