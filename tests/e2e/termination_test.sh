#!/usr/bin/env bash
# SIGINT and SIGTERM end the player through its usual way out before the show
# runs, and the process then ends by the signal (status 128 + the signal): in
# the setup dialog as "Quit" (no show); during the loading screen start-up
# stops before its next step (no sync tracks, no soundtrack, no audio device,
# no frame); while a message box is up, start-up stops waiting (no more boxes:
# their texts go to standard error) and no frame of the show is drawn. Runs
# full screen with the default options (Multisampling unticked) and without
# the soundtrack, whose messages give a box to end.
# (termination_during_show_test.sh: the show itself.)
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
end_player_by_signal "in the setup dialog" INT 30 130
[ -z "$(windows_named "$kCaption")" ] || fail "a window is left after SIGINT in the setup dialog"

launch_player "during the loading screen"
start_with_default_options "$dialog"
wait_for_window "$kCaption" 30 "$dialog" >/dev/null || fail "the show's window did not open"
sleep 2
[ -z "$(windows_named "^ERROR\$")" ] || fail "a message came before the loading screen ended"
end_player_by_signal "during the loading screen" INT 60 130
grep -q "Bass file loading failed" "$work/stderr.txt" && fail "start-up went on to the soundtrack after SIGINT"

launch_player "while a message is up"
start_with_default_options "$dialog"
wait_for_window "^ERROR\$" 240 >/dev/null || fail "no message about the missing soundtrack"
end_player_by_signal "while a message is up" TERM 60 143
grep -q "Music failed to play" "$work/stderr.txt" && fail "start-up went on to play the soundtrack after SIGTERM"
grep -q "Bass file loading failed" "$work/stderr.txt" && fail "the message on screen also went to standard error"

echo "PASS"
