#!/usr/bin/env bash
# With no "Data" folder when the directory watcher starts, the watcher says it
# cannot see file changes, from its own thread: the show keeps running while
# that message is on screen, and Escape still ends it with status 0.
#
# Start-up compiles the GLSL programs from Data/Shaders, so the folder starts
# with the build's shaders and is removed while the first message is up: the
# missing soundtrack's, which holds the main thread after the shaders were read
# and before the watcher starts.
#
# The start-up messages (a missing soundtrack) hold the main thread until
# they are acknowledged. Holding Escape on the show's window while a message
# is up therefore ends the program only when that message is the watcher's.
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"

empty=$(mktemp -d)
trap 'stop_player; rm -rf "$empty"' EXIT
mkdir -p "$empty/Data"
cp -r "$build/Data/Shaders" "$empty/Data/" || fail "no shaders in $build/Data/Shaders"
cd "$empty"
"$exe" &
player=$!

dialog=$(wait_for_window "$kCaption" 20) || fail "the setup dialog did not appear"
focus "$dialog"
xdotool key Tab Tab Tab Tab space Tab Tab space Return
show=$(wait_for_window "$kCaption" 30 "$dialog") || fail "the show's window did not open"

for ((message = 0; message < 8; message++)); do
    box=$(wait_for_window "^ERROR\$" 15) || fail "no message about the missing Data directory"
    # The first message holds start-up before the watcher starts: Data goes now.
    [ "$message" -eq 0 ] && rm -rf "$empty/Data"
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
