#!/usr/bin/env bash
# A FIFO (with no writer) in place of a file of Data freezes nothing: an open
# that waited for a writer would never return, and no signal would help. With
# FIFOs at a picture's, a track's, a material library's and the soundtrack's
# paths, emberwick-capture renders its still; the player starts as without
# those files (the soundtrack's three messages) and ends by Escape and by
# SIGTERM; the studio starts, refuses each FIFO saved into place while it
# runs (a picture, a track, the soundtrack), keeps its time, and ends by
# Escape.
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"
source "$(dirname "$0")/lib/studio.bash"
work_on_data_copy

# Replaces Data file $1 by a FIFO, renamed into place as an editor saves.
fifo_in_place() {
    mkfifo "$work/fifo.tmp" || fail "cannot make a FIFO"
    mv -f "$work/fifo.tmp" "Data/$1" || fail "cannot put a FIFO at $1"
}
fifos="Textures/02.png Rocket/sync_camdist.track Models/Spikeball.mtl Sound/Skyloom.mp3"
for file in $fifos; do fifo_in_place "$file"; done

# The capture: a time limit turns a hang into a failure.
timeout 120 "$capture" --time 20 --out "$work/still.png" --size 160x90 >"$work/capture.txt" 2>&1
status=$?
[ $status -ne 124 ] || fail "the capture hung on a FIFO"
[ $status -eq 0 ] || fail "capture status $status ($(cat "$work/capture.txt"))"
[ -s "$work/still.png" ] || fail "no still written"

# The player: as without the soundtrack, three messages, then the show, which
# Escape ends; a second start is ended by SIGTERM while the first message is up.
launch_player "with FIFOs in Data"
start_with_default_options "$dialog"
wait_for_window "^ERROR\$" 120 >/dev/null || fail "no message about the soundtrack ($(cat "$work/stderr.txt"))"
[ "$(dismiss_messages)" -eq 3 ] || fail "not the three messages of a missing soundtrack"
show=$(wait_for_window "$kCaption" 30 "$dialog") || fail "the show did not start"
hold_escape "$show"
wait_for_exit "$player" 30 || fail "Escape did not end the player"
player=
[ "$exit_status" -eq 0 ] || fail "player status $exit_status after Escape"

launch_player "with FIFOs in Data, ended by a signal"
start_with_default_options "$dialog"
wait_for_window "^ERROR\$" 120 >/dev/null || fail "no message about the soundtrack"
end_player_by_signal "while the soundtrack's message is up" TERM 60 143
grep -q "Music failed to play" "$work/stderr.txt" && fail "start-up went on to play the soundtrack after SIGTERM"

# The studio starts with the FIFOs in place (the picture, absent from the
# listing, and the rest as missing files), then is given them again as saves.
for file in $fifos; do rm -f "Data/$file"; cp "$build/Data/$file" "Data/$file"; done
fifo_in_place Rocket/sync_camdist.track
saved="Textures/02.png Rocket/sync_camdist.track Sound/Skyloom.mp3"
launch_studio --size 320x180 --from 20 --paused --mute
wait_for_time 0:20.000
refusals() { grep -c "^emberwick-studio: $1: not reloaded" "$work/studio.txt"; }
for file in $saved; do fifo_in_place "$file"; done
for file in $saved; do
    name=$(basename "$file")
    for ((i = 0; i < 100; i++)); do
        [ "$(refusals "$name")" -ge 1 ] && break
        sleep 0.1
    done
    [ "$(refusals "$name")" -ge 1 ] || fail "no refusal of the FIFO at $file: $(cat "$work/studio.txt")"
done
grep -q "cannot open Data/Sound/Skyloom.mp3: a FIFO, not a regular file" "$work/studio.txt" ||
    fail "the soundtrack's refusal does not say why: $(cat "$work/studio.txt")"
kill -0 "$player" 2>/dev/null || fail "the studio ended: $(cat "$work/studio.txt")"
[ "$(studio_time)" = "0:20.000" ] || fail "the studio's time moved: $(studio_time)"
quit_studio

echo PASS
