# What a test of the Windows programs starts with. Sourced with $windows (the
# Windows build folder) and $linux (the Linux build folder) set: runs Windows
# programs with `on_wine`, makes the scratch folder $work (removed when the
# test ends, after every Windows process in the prefix has ended) and
# sources the X helpers of the Linux end-to-end tests.
source "$(dirname "${BASH_SOURCE[0]}")/../../e2e/lib/x11.bash"
[ -n "${WINE64:-}" ] && [ -x "$WINE64" ] || fail "no wine64 (WINE64=${WINE64:-})"
[ -f "$windows/emberwick.exe" ] || fail "no emberwick.exe in $windows"
wineserver=$(dirname "$WINE64")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

on_wine() { "$WINE64" "$@"; }

work=$(mktemp -d)
cleanup() {
    "$wineserver" -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A copy of the Windows folder to run from: the programs, their DLLs and Data.
windows_copy() {
    mkdir -p "$1"
    cp "$windows"/*.exe "$windows"/*.dll "$1"/ && cp -r "$windows/Data" "$1/Data"
}

# Prints how many pixels of two pictures differ (0 when equal).
differing_pixels() { compare -metric AE "$1" "$2" null: 2>&1 >/dev/null; }

# Wine's windows do not always report taking the focus: never wait for it
# longer than a few seconds.
focus() { timeout 3 xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1" 2>/dev/null; sleep 0.2; }

# Answers the next "ERROR" box if one comes within $1 seconds (pressing
# Return on it until it goes); false if none does or the process $player
# has ended. Counts the boxes in $boxes and leaves a picture of each in
# $box_pictures/windows-box-N.png when box_pictures is set.
answer_box() {
    local box
    for ((i = 0; i < $1 * 2; i++)); do
        box=$(windows_named "^ERROR\$" | head -1)
        if [ -n "$box" ]; then
            [ -n "${box_pictures:-}" ] && import -window "$box" "$box_pictures/windows-box-$boxes.png" 2>/dev/null
            boxes=$((boxes + 1))
            for ((try = 0; try < 10; try++)); do
                focus "$box"
                xdotool key Return
                sleep 0.5
                windows_named "^ERROR\$" | grep -qx "$box" || return 0
            done
            fail "the box $box was not answered by Return"
        fi
        kill -0 "$player" 2>/dev/null || return 1
        sleep 0.5
    done
    return 1
}

# Ends the show in window $1 as a viewer does: answers any box that comes,
# else holds Escape, until the process $player ends (within about a minute);
# sets `ended` (1 when it did) and exit_status.
end_show_with_escape() {
    ended=
    for ((round = 0; round < 30; round++)); do
        answer_box 1 && continue
        hold_escape "$1"
        if wait_for_exit "$player" 2; then
            ended=1
            return 0
        fi
    done
}
