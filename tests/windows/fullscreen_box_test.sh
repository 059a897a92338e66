#!/usr/bin/env bash
# emberwick.exe under Wine with the dialog's defaults (full screen) on a
# machine without a sound device: the music's boxes come over the full-screen
# show, and once they are answered the show is back, full screen and moving,
# and Escape still ends it with status 0.
set -u
windows=$1
linux=$2
source "$(dirname "$0")/lib/wine.bash"

windows_copy "$work/windows"
cd "$work/windows" || fail "no copy of the Windows folder"
# No sound device: without the run's sound server, Wine's WASAPI finds none here.
unset PULSE_SERVER
on_wine ./emberwick.exe >"$work/player.txt" 2>&1 &
player=$!

dialog=$(wait_for_window "$kCaption" 60) || fail "the setup dialog did not appear"
sleep 1
focus "$dialog"
xdotool key Return

boxes=0
box_pictures=$windows
answer_box 180 || fail "no message box came ($(cat "$work/player.txt"))"
while answer_box 5; do :; done
echo "message boxes answered: $boxes"

# The show is back: its window is on screen and the picture changes.
show=$(wait_for_window "$kCaption" 10) || fail "no show window after the box"
sleep 1
import -window root "$work/first.png" 2>/dev/null || fail "no screenshot"
sleep 1.5
import -window root "$work/second.png" 2>/dev/null || fail "no screenshot"
moved=$(differing_pixels "$work/first.png" "$work/second.png")
echo "pixels that changed in 1.5 s after the box: $moved"
geometry=$(xwininfo -id "$show" | sed -n 's/.*geometry \([0-9x]*\).*/\1/p')
screen=$(xwininfo -root | sed -n 's/.*geometry \([0-9x]*\).*/\1/p')
echo "show window $geometry on a $screen screen"
cp "$work/second.png" "$windows/windows-fullscreen-after-box.png"
[ "$moved" != 0 ] || fail "the screen stayed frozen after the box (see windows-fullscreen-after-box.png)"
[ "$geometry" = "$screen" ] || fail "the show is not full screen after the box ($geometry on $screen)"

end_show_with_escape "$show"
[ -n "$ended" ] || fail "Escape did not end the show ($(cat "$work/player.txt"))"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after Escape, expected 0"
echo PASS
