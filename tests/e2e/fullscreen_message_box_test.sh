#!/usr/bin/env bash
# The default options (full screen; Multisampling unticked, as this server has
# no 8-sample visuals) with the soundtrack missing. The music's three messages
# come up one after the other while the show's window is full screen: each
# must lie on top of everything and take a key press or a click with the
# pointer merely over it (there is no window manager to hand it the keyboard).
# Then the show runs full screen again, and a 30 ms tap of Escape, shorter
# than one frame of the software renderer, ends it with status 0.
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"

work=$(mktemp -d)
trap 'stop_player; rm -rf "$work"' EXIT
cp -r "$build/Data" "$work/" || fail "no Data in $build"
rm -f "$work/Data/Sound/Skyloom.mp3"
cd "$work"
"$exe" &
player=$!

dialog=$(wait_for_window "$kCaption" 20) || fail "the setup dialog did not appear"
start_with_default_options "$dialog"
show=$(wait_for_window "$kCaption" 30 "$dialog") || fail "the show's window did not open"

# The loading screen comes first: a minute at most, even in a sanitizer build.
box=none
answered=0
for how in Return space click; do
    box=$(wait_for_window "^ERROR\$" $((answered == 0 ? 240 : 10)) "$box") ||
        fail "message $((answered + 1)) of the missing soundtrack did not come"
    sleep 0.5
    [ "$(topmost_window)" = "$box" ] || fail "message $((answered + 1)) is not on top: $(xwininfo -root -children)"
    answer_box "$box" "$how" || fail "message $((answered + 1)) did not take $how with the pointer over it"
    answered=$((answered + 1))
done
sleep 3
[ -z "$(windows_named "^ERROR\$")" ] || fail "more than the three messages of the missing soundtrack"
kill -0 "$player" 2>/dev/null || fail "the player ended after the messages"
full_screen_shown || fail "the show is not full screen again after the messages"

# The frame loop reads the key state once a frame; this tap ends before the
# next read more often than not.
xdotool keydown Escape
sleep 0.03
xdotool keyup Escape
wait_for_exit "$player" 20 || fail "a short tap of Escape did not end the show"
player=
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after Escape, expected 0"
echo "PASS: $answered messages answered over the full-screen show; Escape tap ended it"
