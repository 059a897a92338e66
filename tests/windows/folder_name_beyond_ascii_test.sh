#!/usr/bin/env bash
# emberwick.exe and emberwick-capture.exe under Wine from a folder whose name
# has letters beyond ASCII ("Jürgen Démo"), with a sound device (a private
# PulseAudio): the player, started with the dialog's defaults (full screen)
# from the folder above, as a shortcut or a script elsewhere starts it, takes
# the Data beside it, shows no box at all (the watcher opens Data), plays its
# music to the sound server and the show moves; the capture draws the
# same frames there as the Linux capture, into files and folders so named.
set -u
windows=$1
linux=$2
source "$(dirname "$0")/lib/wine.bash"
source "$(dirname "$0")/../e2e/lib/pulse.bash"

folder="$work/Jürgen Démo"
windows_copy "$folder"
start_private_pulse "$work/pulse" || fail "no private sound server"
trap 'stop_private_pulse; cleanup' EXIT
[ -d "$folder/Data" ] && [ ! -e "$work/Data" ] || fail "no copy of the Windows folder"
cd "$work" || fail "no work folder"

on_wine "$folder/emberwick.exe" >"$work/player.txt" 2>&1 &
player=$!
dialog=$(wait_for_window "$kCaption" 60) || fail "the setup dialog did not appear"
sleep 1
focus "$dialog"
xdotool key Return
show=$(wait_for_window "$kCaption" 120 "$dialog") || fail "no show window appeared ($(cat "$work/player.txt"))"
# The loading ends and the music starts; a box would come meanwhile.
boxes=0
box_pictures=$work
answer_box 20 && fail "a box came: $(cat "$work/player.txt")"
playing=$(pactl list short sink-inputs | wc -l)
echo "streams playing to the sound server: $playing"
[ "$playing" -ge 1 ] || fail "the music does not play to the sound server ($(cat "$work/player.txt"))"
import -window root "$work/first.png" 2>/dev/null || fail "no screenshot"
sleep 1.5
import -window root "$work/second.png" 2>/dev/null || fail "no screenshot"
moved=$(differing_pixels "$work/first.png" "$work/second.png")
echo "pixels of the show that changed in 1.5 s: $moved"
[ "$moved" != 0 ] || fail "the show stands still"
end_show_with_escape "$show"
[ -n "$ended" ] || fail "Escape did not end the show ($(cat "$work/player.txt"))"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after Escape, expected 0"
[ "$boxes" -eq 0 ] || fail "$boxes boxes came: $(cat "$work/player.txt")"

# The capture there, also into files and folders named beyond ASCII: a
# still and a range of frames, as the Linux capture draws them.
cd "$folder" || fail "no copy of the Windows folder"
frames="Bilder für Jürgen"
on_wine ./emberwick-capture.exe --time 21.04 --size 192x108 --out "Standbild für Jürgen.png" >"$work/still.txt" 2>&1 ||
    fail "the capture of a still failed: $(cat "$work/still.txt")"
on_wine ./emberwick-capture.exe --from 3.5 --to 3.6 --fps 30 --size 160x90 --frames "$frames" >"$work/frames.txt" 2>&1 ||
    fail "the capture of a range failed: $(cat "$work/frames.txt")"
(cd "$linux" && ./capture/emberwick-capture --time 21.04 --size 192x108 --out "$work/linux-still.png" &&
    ./capture/emberwick-capture --from 3.5 --to 3.6 --fps 30 --size 160x90 --frames "$work/linux-frames") \
    >"$work/linux.txt" 2>&1 || fail "the Linux capture failed: $(cat "$work/linux.txt")"
same_as_linux() {
    [ -f "$1" ] || fail "the capture wrote no $1"
    local differing
    differing=$(differing_pixels "$1" "$2")
    echo "$1: $differing pixels differ from the Linux capture"
    [ "$differing" = 0 ] || fail "$1 differs in $differing pixels from the Linux capture"
}
same_as_linux "Standbild für Jürgen.png" "$work/linux-still.png"
for frame in "$work"/linux-frames/frame_*.png; do same_as_linux "$frames/$(basename "$frame")" "$frame"; done
[ "$(ls "$frames" | wc -l)" -eq "$(ls "$work/linux-frames" | wc -l)" ] || fail "the captures wrote different numbers of frames"
echo PASS
