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
# The missing soundtrack gives three messages that hold the main thread; they
# are acknowledged without Escape (a press would wait in the window's queue and
# end the show at its first frame). The fourth message is the watcher's, shown
# while the show runs: Escape on the show's window then ends the program.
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

for ((message = 0; message < 3; message++)); do
    box=$(wait_for_window "^ERROR\$" 60) || fail "the soundtrack's message $((message + 1)) did not come"
    # The first message holds start-up before the watcher starts: Data goes now.
    [ "$message" -eq 0 ] && rm -rf "$empty/Data"
    focus "$box"
    xdotool key Return
    for ((i = 0; i < 100; i++)); do
        windows_named "^ERROR\$" | grep -qx "$box" || break
        sleep 0.1
    done
done
windows_named "^ERROR\$" | grep -q . || wait_for_window "^ERROR\$" 60 >/dev/null ||
    fail "no message about the missing Data directory"
hold_escape "$show"
wait_for_exit "$player" 60 || fail "Escape did not end the show while the watcher's message was up"
player=
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status, expected 0"
echo "PASS: the show ran while the watcher's message was shown"
