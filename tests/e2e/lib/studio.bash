# Helpers for driving emberwick-studio on the test's X server. Sourced after
# x11.bash, with $build set: makes the scratch folder $work, gone at exit.

kStudioCaption="^Emberwick studio"

build=$(cd "$build" && pwd)
studio=$build/studio/emberwick-studio
capture=$build/capture/emberwick-capture
work=$(mktemp -d)
trap 'stop_player; rm -rf "$work"' EXIT
# Where the studio remembers each Data folder's last session: a new folder of
# the test's own for each start, so that no earlier start (or the user's own
# sessions) changes how it starts; a test that wants the studio to remember
# sets studio_state to a folder that is kept.
studio_state=

# Copies the build's Data into the scratch folder and works there, so that a
# test may change, replace or remove its files.
work_on_data_copy() {
    cp -r "$build/Data" "$work/" || fail "no Data in $build"
    cd "$work" || fail "no scratch folder"
}

# After work_on_data_copy: the copy's tracks come from a copy of the
# choreography text, $text, so that saves stay here; the text as it was is
# kept in $work/original.txt.
work_on_text_copy() {
    text=$work/choreography.txt
    cp "$(cat Data/Rocket/choreography.source)" "$text" || fail "no choreography record in the build's Data"
    printf '%s\n' "$text" >Data/Rocket/choreography.source
    cp "$text" "$work/original.txt"
}

# Waits up to $2 tenths of a second (150 if not given) for a line of the
# studio's standard error that matches $1.
wait_for_line() {
    local i
    for ((i = 0; i < ${2:-150}; i++)); do
        grep -q "$1" "$work/studio.txt" && return 0
        sleep 0.1
    done
    fail "no line \"$1\": $(tail -20 "$work/studio.txt")"
}

# Starts the studio from the current folder with arguments "$@", standard
# error in $work/studio.txt; sets player (for the EXIT trap) and win.
launch_studio() {
    XDG_STATE_HOME=${studio_state:-$(mktemp -d "$work/state.XXXXXX")} "$studio" "$@" 2>"$work/studio.txt" &
    player=$!
    win=$(wait_for_window "$kStudioCaption" 180) || fail "the studio's window did not appear ($(cat "$work/studio.txt"))"
    eval "$(xdotool getwindowgeometry --shell "$win")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 4))  # keys go to the window under the pointer
    sleep 0.5
}

# The studio's time as its caption shows it ("1:44.000").
studio_time() { xdotool getwindowname "$win" | sed -n 's/^Emberwick studio  \([0-9]*:[0-9.]*\).*/\1/p'; }

# The seconds of a caption's time ("1:40.320" -> 100.320).
seconds_of() { awk -v t="$1" 'BEGIN { split(t, p, ":"); printf "%.3f", p[1] * 60 + p[2] }'; }

# Waits up to 30 s for the caption to show time $1 ("0:20.480"), paused or not.
wait_for_time() {
    for ((i = 0; i < 300; i++)); do
        [ "$(studio_time)" = "$1" ] && { sleep 0.3; return 0; }
        sleep 0.1
    done
    fail "the studio did not reach $1 (caption: $(xdotool getwindowname "$win"))"
}

# Waits up to 30 s for the caption to say "paused": the title changes once
# the held frame is on screen, so the time it shows then is the held time.
wait_until_paused() {
    for ((i = 0; i < 300; i++)); do
        xdotool getwindowname "$win" | grep -q "paused" && return 0
        sleep 0.1
    done
    fail "the studio did not pause (caption: $(xdotool getwindowname "$win"))"
}

# The caption's time once it has stayed the same for a second (the frames of
# the keys pressed before have all been shown), within 30 s.
settled_time() {
    local last now
    last=$(studio_time)
    for ((i = 0; i < 30; i++)); do
        sleep 1
        now=$(studio_time)
        [ "$now" = "$last" ] && { printf '%s' "$now"; return 0; }
        last=$now
    done
    fail "the studio's time did not settle (caption: $(xdotool getwindowname "$win"))"
}

# Presses keys on the studio's window.
press() { xdotool key --delay 150 "$@"; }

# The window's pixels as a binary PPM in $1.
window_shot() { import -window "$win" -depth 8 ppm:"$1" 2>/dev/null || fail "no screenshot of the studio"; }

# emberwick-capture's frame at time $1 as a binary PPM in $2, at the studio's size.
capture_shot() {
    # --overwrite: a test takes its shots under one name.
    "$capture" --time "$1" --out "$2.png" --size "${WIDTH}x$HEIGHT" --overwrite >/dev/null 2>&1 || fail "capture at $1 s failed"
    convert "$2.png" -alpha off -depth 8 ppm:"$2" || fail "cannot convert the capture at $1 s"
}

# Ends the studio with Escape and expects status 0.
quit_studio() {
    press Escape
    wait_for_exit "$player" 30 || fail "Escape did not end the studio"
    player=
    [ "$exit_status" -eq 0 ] || fail "exit status $exit_status after Escape"
}
