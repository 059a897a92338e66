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
# Ends the program the test started, if it still runs, and waits for it (up
# to 5 s, then SIGKILL), so that it writes nothing into folders being removed.
stop_player() {
    [ -n "${player:-}" ] || return 0
    kill "$player" 2>/dev/null
    local i
    for ((i = 0; i < 50; i++)); do
        kill -0 "$player" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$player" 2>/dev/null
    wait "$player" 2>/dev/null
    true
}
trap stop_player EXIT

# In the setup dialog $1, leaves the options at their defaults but for
# "Multisampling" (this server has no 8-sample visuals), then presses Enter.
start_with_default_options() {
    focus "$1"
    # Tab order from "Start": Quit, resolution, aspect, Fullscreen, Vertical sync, Multisampling.
    xdotool key Tab Tab Tab Tab Tab Tab space Return
}

# In the setup dialog $1, unticks "Fullscreen" and "Multisampling" (this
# server has no 8-sample visuals), then presses Enter: the show opens in a
# window of the desktop size.
start_windowed() {
    focus "$1"
    # Tab order from "Start": Quit, resolution, aspect, Fullscreen, Vertical sync, Multisampling.
    xdotool key Tab Tab Tab Tab space Tab Tab space
    sleep 0.5
    xdotool key Return
}

# Prints the ids (decimal) of the viewable children of the root window, top first.
viewable_top_level_windows() {
    local id
    for id in $(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
        xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && printf '%d\n' "$id"
    done
}

# Prints the id of the viewable top-level window highest in the stacking order.
topmost_window() { viewable_top_level_windows | head -1; }

# Succeeds when an override-redirect window covers the screen: SDL's full-screen window.
full_screen_shown() {
    local id info
    for id in $(viewable_top_level_windows); do
        info=$(xwininfo -id "$id")
        grep -q "Override Redirect State: yes" <<<"$info" &&
            grep -q "Width: $(xwininfo -root | sed -n 's/.*Width: //p')\$" <<<"$info" && return 0
    done
    return 1
}

# Answers message box $1 as a person would, without giving it the focus
# first: the pointer goes over it, then $2 is pressed ("Return", "space") or,
# for "click", OK is clicked. Fails unless the box goes away within 10 seconds.
answer_box() {
    local box=$1 how=$2 X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    sleep 0.2
    if [ "$how" = click ]; then
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 12)) click 1  # OK fills the bottom row
    else
        xdotool key "$how"
    fi
    for ((i = 0; i < 100; i++)); do
        windows_named "^ERROR\$" | grep -qx "$box" || return 0
        sleep 0.1
    done
    return 1
}

# Starts the player $exe with its standard error in $work/stderr.txt; sets
# player and dialog. $1 names the moment for messages.
launch_player() {
    "$exe" 2>"$work/stderr.txt" &
    player=$!
    dialog=$(wait_for_window "$kCaption" 20) || fail "$1: the setup dialog did not appear"
}

# Sends signal $2 to the player and expects it to end within $3 seconds with
# status $4; prints how long it took. $1 names the moment for messages.
end_player_by_signal() {
    local what=$1 signal=$2 limit=$3 expected=$4 sent
    sent=$(date +%s.%N)
    kill -s "$signal" "$player"
    wait_for_exit "$player" "$limit" || fail "$what: still running $limit s after $signal"
    player=
    [ "$exit_status" -eq "$expected" ] || fail "$what: exit status $exit_status, expected $expected"
    echo "$what: ended $(awk -v a="$sent" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s after $signal"
}

# Runs the rest of the script in a scratch copy of the build's Data without the
# soundtrack (whose missing file gives the show's first messages), in $work,
# which goes when the script ends.
enter_data_copy_without_soundtrack() {
    work=$(mktemp -d)
    trap 'stop_player; rm -rf "$work"' EXIT
    cp -r "$build/Data" "$work/" || fail "no Data in $build"
    rm -f "$work/Data/Sound/Skyloom.mp3"
    cd "$work"
}
