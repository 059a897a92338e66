#!/usr/bin/env bash
# The default options (full screen; Multisampling unticked, as this server has
# no 8-sample visuals) with the soundtrack missing. The music's three messages
# come up one after the other from the main thread while the show's window is
# full screen, then the directory watcher's from its own thread while the show
# runs (Data is removed while the first message holds start-up, after
# everything was loaded). For each, the show leaves full screen, and the box
# lies on top of everything and takes a key press or a click with the pointer
# merely over it (there is no window manager to hand it the keyboard). Then
# the show runs full screen again, and a 30 ms tap of Escape, shorter than one
# frame of the software renderer, ends it with status 0.
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"

enter_data_copy_without_soundtrack
"$exe" &
player=$!

dialog=$(wait_for_window "$kCaption" 20) || fail "the setup dialog did not appear"
start_with_default_options "$dialog"
show=$(wait_for_window "$kCaption" 30 "$dialog") || fail "the show's window did not open"

# The loading screen comes first: a minute at most, even in a sanitizer build.
box=none
answered=0
for how in Return space click Return; do
    message=$((answered + 1))
    box=$(wait_for_window "^ERROR\$" $((answered == 0 ? 240 : 60)) "$box") || fail "message $message did not come"
    [ "$answered" -eq 0 ] && rm -rf "$work/Data"
    # The show makes room between two frames when the box is not its own thread's.
    for ((deadline = SECONDS + 60; SECONDS < deadline; )); do
        full_screen_shown || break
        sleep 0.1
    done
    full_screen_shown && fail "the show stayed full screen under message $message"
    sleep 0.3
    [ "$(topmost_window)" = "$box" ] || fail "message $message is not on top: $(xwininfo -root -children)"
    answer_box "$box" "$how" || fail "message $message did not take $how with the pointer over it"
    answered=$((answered + 1))
done
sleep 3
[ -z "$(windows_named "^ERROR\$")" ] || fail "more than the music's three messages and the watcher's"
kill -0 "$player" 2>/dev/null || fail "the player ended after the messages"
full_screen_shown || fail "the show is not full screen again after the messages"

# The frame loop reads the key state once a frame; this tap ends before the
# next read more often than not.
xdotool keydown Escape
sleep 0.03
xdotool keyup Escape
wait_for_exit "$player" 60 || fail "a short tap of Escape did not end the show"
player=
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after Escape, expected 0"
echo "PASS: $answered messages answered over the full-screen show; Escape tap ended it"
