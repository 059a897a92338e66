#!/usr/bin/env bash
# The row grid as a maker used to the tracker-style sync editors works it:
# held at 20 s, R shows the grid (the play head on the cursor row's time,
# 19.98 s); the cursor goes one column right
# (camview.y) and down the rows, values are typed at two rows and Ctrl+S
# saves them: the choreography text then holds exactly those two keys in
# camview.y's block (the track tool builds from it the same files as from the
# original text with those two keys added), every track file is the one the
# track tool writes from the saved text, and the frame shown equals the
# capture at the cursor row's time. Then a block of two rows is biased, the
# bias undone and redone, moved a row later, and saved: the track tool
# reproduces the files again, and the keys are where the block put them.
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"
source "$(dirname "$0")/lib/studio.bash"
work_on_data_copy
work_on_text_copy

# The track files the track tool makes from text $1, in folder $2.
tracks_of() {
    mkdir -p "$2" && "$build/content/make_tracks" "$1" "$2" || fail "the track tool refuses $1"
}
# Every track file in Data/Rocket equals those in folder $1.
same_tracks() {
    local file
    for file in "$1"/sync_*.track; do
        cmp -s "$file" "Data/Rocket/$(basename "$file")" || fail "$2: $(basename "$file") differs"
    done
}
# The original text with key lines "$@" added to camview.y's block.
with_keys() {
    awk -v keys="$(printf '%s\n' "$@")" '{ print } /^track camview.y/ { printf "%s\n", keys }' "$work/original.txt"
}
caption_unsaved() { xdotool getwindowname "$win" | grep -q "unsaved"; }

launch_studio --size 480x270 --from 20 --paused --mute
wait_for_time 0:20.000
# Row 333 (19.98 s) is the cursor row at 20 s: showing the grid puts the
# play head on its time. Two rows down is row 335.
press r
wait_for_time 0:19.980
press Right Down Down; sleep 1
wait_for_time 0:20.100
press 1 period 5 Return; sleep 1.5
press Down Down; sleep 1
wait_for_time 0:20.220
press minus 2 Return; sleep 1.5
caption_unsaved || fail "the typed values do not show as unsaved in the title"
press ctrl+s
wait_for_line "saved 1 track into choreography.txt"
with_keys "  r335 1.5 smooth" "  r337 -2 smooth" >"$work/expected.txt"
tracks_of "$work/expected.txt" "$work/expected"
same_tracks "$work/expected" "the typed keys"
tracks_of "$text" "$work/rebuilt"
same_tracks "$work/rebuilt" "rebuilt from the saved text"

# The frame shown is the capture's at the cursor row's time (337 x 60 ms).
press r h; sleep 2
window_shot "$work/studio.ppm"
capture_shot 20.22 "$work/capture.ppm"
cmp -s "$work/studio.ppm" "$work/capture.ppm" || fail "the frame at the cursor row differs from the capture's"
press h r; sleep 1

# Rows 335 and 337 selected, biased by 1 (the step), undone, redone, then
# moved a row later; saved and rebuilt.
press Up Up; sleep 1
wait_for_time 0:20.100
press shift+Down shift+Down ctrl+equal; sleep 1.5
press ctrl+z; sleep 1
press ctrl+y; sleep 1
press ctrl+shift+Down; sleep 1.5
wait_for_time 0:20.280
press ctrl+s
for ((i = 0; i < 150; i++)); do
    [ "$(grep -c "saved 1 track into choreography.txt" "$work/studio.txt")" -ge 2 ] && break
    sleep 0.1
done
[ "$i" -lt 150 ] || fail "the second save did not happen: $(tail -5 "$work/studio.txt")"
tracks_of "$text" "$work/rebuilt2"
same_tracks "$work/rebuilt2" "rebuilt after the block edits"
with_keys "  r336 2.5 smooth" "  r338 -1 smooth" >"$work/expected2.txt"
tracks_of "$work/expected2.txt" "$work/expected2"
same_tracks "$work/expected2" "the biased and moved block"

# A word that is not a number leaves the cell as it was and says so.
press Down; sleep 1
press 1 a b c Return; sleep 1.5
wait_for_line 'not a value: "1abc"'
caption_unsaved && fail "a word typed into a cell changed a track"
quit_studio
echo "studio row grid test passed"
