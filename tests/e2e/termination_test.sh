#!/usr/bin/env bash
# SIGINT and SIGTERM end the player through its usual way out at every stage:
# in the setup dialog as "Quit" (status 255, no show); during the loading
# screen and while a message box is up, start-up stops waiting (no more
# loading, no more boxes: their texts go to standard error) and the show ends
# after its first frame (status 0); during the show, after the current frame
# (status 0). Runs full screen with the default options (Multisampling
# unticked) and without the soundtrack, whose messages give a box to end.
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"

work=$(mktemp -d)
trap 'stop_player; rm -rf "$work"' EXIT
cp -r "$build/Data" "$work/" || fail "no Data in $build"
rm -f "$work/Data/Sound/Skyloom.mp3"
cd "$work"

# Starts the player; sets player and dialog.
launch() {
    "$exe" 2>"$work/stderr.txt" &
    player=$!
    dialog=$(wait_for_window "$kCaption" 20) || fail "$1: the setup dialog did not appear"
}

# Sends signal $2 and expects the player to end within $3 seconds with status $4.
expect_end() {
    local what=$1 signal=$2 limit=$3 expected=$4 sent
    sent=$(date +%s.%N)
    kill -s "$signal" "$player"
    wait_for_exit "$player" "$limit" || fail "$what: still running $limit s after $signal"
    player=
    [ "$exit_status" -eq "$expected" ] || fail "$what: exit status $exit_status, expected $expected"
    echo "$what: ended $(awk -v a="$sent" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s after $signal"
}

launch "in the setup dialog"
expect_end "in the setup dialog" INT 5 255
[ -z "$(windows_named "$kCaption")" ] || fail "a window is left after SIGINT in the setup dialog"

launch "during the loading screen"
start_with_default_options "$dialog"
wait_for_window "$kCaption" 30 "$dialog" >/dev/null || fail "the show's window did not open"
sleep 3
[ -z "$(windows_named "^ERROR\$")" ] || fail "a message came before the loading screen ended"
expect_end "during the loading screen" TERM 20 0
grep -q "ERROR: Bass file loading failed!" "$work/stderr.txt" || fail "the soundtrack's message was waited for"

launch "while a message is up"
start_with_default_options "$dialog"
wait_for_window "^ERROR\$" 240 >/dev/null || fail "no message about the missing soundtrack"
expect_end "while a message is up" TERM 20 0
grep -q "ERROR: Music failed to play!" "$work/stderr.txt" || fail "the messages after the first were waited for"
grep -q "Bass file loading failed" "$work/stderr.txt" && fail "the message on screen also went to standard error"

launch "during the show"
start_with_default_options "$dialog"
box=none
for ((message = 1; message <= 3; message++)); do
    box=$(wait_for_window "^ERROR\$" $((message == 1 ? 240 : 10)) "$box") || fail "message $message did not come"
    answer_box "$box" Return || fail "message $message could not be answered"
done
sleep 2
kill -0 "$player" 2>/dev/null || fail "the show ended by itself"
expect_end "during the show" TERM 10 0
echo "PASS"
