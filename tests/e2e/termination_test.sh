#!/usr/bin/env bash
# SIGINT and SIGTERM end the player through its usual way out before the show
# runs: in the setup dialog as "Quit" (status 255, no show); during the
# loading screen and while a message box is up, start-up stops waiting (no
# more loading, no more boxes: their texts go to standard error) and the show
# ends after its first frame (status 0). Runs full screen with the default
# options (Multisampling unticked) and without the soundtrack, whose messages
# give a box to end. (termination_during_show_test.sh: the show itself.)
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"

enter_data_copy_without_soundtrack
# Pictures are decoded ahead of the loading screen, so the production's load
# within about three seconds of the window opening; a second copy of each
# picture under another name keeps the loading screen up for about twice as
# long, so that the signal below surely comes while it is up.
for picture in Data/Textures/*.png; do
    ln "$picture" "Data/Textures/again_$(basename "$picture")" || fail "cannot add $picture again"
done

launch_player "in the setup dialog"
end_player_by_signal "in the setup dialog" INT 30 255
[ -z "$(windows_named "$kCaption")" ] || fail "a window is left after SIGINT in the setup dialog"

launch_player "during the loading screen"
start_with_default_options "$dialog"
wait_for_window "$kCaption" 30 "$dialog" >/dev/null || fail "the show's window did not open"
sleep 2
[ -z "$(windows_named "^ERROR\$")" ] || fail "a message came before the loading screen ended"
end_player_by_signal "during the loading screen" TERM 60 0
grep -q "ERROR: Bass file loading failed!" "$work/stderr.txt" || fail "the soundtrack's message was waited for"

launch_player "while a message is up"
start_with_default_options "$dialog"
wait_for_window "^ERROR\$" 240 >/dev/null || fail "no message about the missing soundtrack"
end_player_by_signal "while a message is up" TERM 60 0
grep -q "ERROR: Music failed to play!" "$work/stderr.txt" || fail "the messages after the first were waited for"
grep -q "Bass file loading failed" "$work/stderr.txt" && fail "the message on screen also went to standard error"

echo "PASS"
