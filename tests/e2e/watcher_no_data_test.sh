#!/usr/bin/env bash
# Started from a folder without "Data", the directory watcher says it cannot
# see file changes, from its own thread: the show keeps running while that
# message is on screen, and Escape still ends it with status 0.
#
# Other start-up messages (a missing soundtrack) hold the main thread until
# they are acknowledged. Holding Escape on the show's window while a message
# is up therefore ends the program only when that message is the watcher's.
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"

empty=$(mktemp -d)
trap 'stop_player; rm -rf "$empty"' EXIT
cd "$empty"
"$exe" &
player=$!

dialog=$(wait_for_window "$kCaption" 20) || fail "the setup dialog did not appear"
focus "$dialog"
xdotool key Tab Tab Tab Tab space Tab Tab space Return
show=$(wait_for_window "$kCaption" 30 "$dialog") || fail "the show's window did not open"

for ((message = 0; message < 8; message++)); do
    box=$(wait_for_window "^ERROR\$" 15) || fail "no message about the missing Data directory"
    hold_escape "$show"
    if wait_for_exit "$player" 3; then
        player=
        [ "$exit_status" -eq 0 ] || fail "exit status $exit_status, expected 0"
        echo "PASS: the show ran while the watcher's message was shown"
        exit 0
    fi
    # A message that holds the start-up: acknowledge it and look at the next.
    focus "$box"
    xdotool key Return
    sleep 0.5
done
fail "the show never ran with a message on screen"
