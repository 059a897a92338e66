#!/usr/bin/env bash
# SIGTERM during the show ends it after the current frame, through the usual
# way out, and the process then ends by the signal (status 143). Runs full screen with the default options
# (Multisampling unticked) and without the soundtrack: its messages, once
# answered, tell that the show has started.
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"

enter_data_copy_without_soundtrack

launch_player "during the show"
start_with_default_options "$dialog"
box=none
for ((message = 1; message <= 3; message++)); do
    box=$(wait_for_window "^ERROR\$" $((message == 1 ? 240 : 60)) "$box") || fail "message $message did not come"
    answer_box "$box" Return || fail "message $message could not be answered"
done
sleep 2
kill -0 "$player" 2>/dev/null || fail "the show ended by itself"
end_player_by_signal "during the show" TERM 60 143
echo "PASS"
