# Helpers for driving the player on the test's X server with xdotool.
# Sourced by the scripts in tests/e2e/.

kCaption="^Emberwick demosystem\$"

# Only read by sanitizer builds.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/system_leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

fail() { echo "FAIL: $*" >&2; exit 1; }

# Prints the ids of the visible windows whose name matches the pattern.
windows_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }

# Waits up to $2 seconds for a visible window named $1 (other than $3) and prints its id.
wait_for_window() {
    local pattern=$1 limit=$2 except=${3:-none} id
    for ((i = 0; i < limit * 10; i++)); do
        for id in $(windows_named "$pattern"); do
            [ "$id" != "$except" ] && { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    return 1
}

# Waits up to $2 seconds for process $1 to end; sets exit_status.
wait_for_exit() {
    local pid=$1 limit=$2
    for ((i = 0; i < limit * 10; i++)); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            exit_status=$?
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Gives window $1 the keyboard (there is no window manager on the test server).
focus() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; sleep 0.2; }

# Acknowledges every "ERROR" message box on screen, one after the other; prints how many.
dismiss_messages() {
    local count=0 box
    for ((round = 0; round < 20; round++)); do
        box=$(windows_named "^ERROR\$" | head -1)
        if [ -z "$box" ]; then
            sleep 0.5
            box=$(windows_named "^ERROR\$" | head -1)
            [ -z "$box" ] && break
        fi
        focus "$box"
        xdotool key Return
        count=$((count + 1))
        sleep 0.5
    done
    echo "$count"
}

# Holds Escape on window $1 for a second, as the show reads the key state once a frame.
hold_escape() {
    focus "$1"
    xdotool keydown Escape
    sleep 1
    xdotool keyup Escape
}

# Ends the player if a check failed while it still ran.
stop_player() { [ -n "${player:-}" ] && kill "$player" 2>/dev/null; true; }
trap stop_player EXIT
