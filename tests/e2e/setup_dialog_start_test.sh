#!/usr/bin/env bash
# A new viewer's first run: the setup dialog appears with its texts (a
# screenshot is left in the build folder), the keyboard unticks "Fullscreen"
# and "Multisampling" (this server has no 8-sample visuals), Enter starts the
# show in a window of the desktop size, and Escape ends it with status 0.
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"

"$exe" &
player=$!

dialog=$(wait_for_window "$kCaption" 20) || fail "the setup dialog did not appear"
sleep 1
if command -v import >/dev/null; then
    import -window root "$build/e2e-setup-dialog.png" || echo "note: no screenshot taken"
fi
geometry=$(xdotool getwindowgeometry "$dialog")
echo "setup dialog: $geometry"

start_windowed "$dialog"

show=$(wait_for_window "$kCaption" 30 "$dialog") || fail "Enter did not open the show's window"
kill -0 "$player" 2>/dev/null || fail "the player ended before the show ran"
[ -z "$(windows_named "$kCaption" | grep -x "$dialog")" ] || fail "the setup dialog is still shown"
size=$(xdotool getwindowgeometry "$show" | sed -n 's/.*Geometry: //p')
[ "$size" = "1280x720" ] || fail "the show's window is $size, not the desktop's 1280x720"

# The loading screen loads the whole production before the show starts, and the
# show reads Escape only once it runs; start-up messages (no sound card) hold
# it until acknowledged. So acknowledge messages and press Escape again until
# the player ends.
acknowledged=0
ended=
for ((round = 0; round < 30; round++)); do
    acknowledged=$((acknowledged + $(dismiss_messages)))
    hold_escape "$show"
    if wait_for_exit "$player" 2; then
        ended=1
        break
    fi
done
echo "message boxes acknowledged: $acknowledged"
[ -n "$ended" ] || fail "Escape did not end the show"
player=
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after Escape, expected 0"
echo "PASS"
