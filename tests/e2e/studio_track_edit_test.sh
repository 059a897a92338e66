#!/usr/bin/env bash
# The studio edits the show's timing as a maker would: with the lanes shown
# (T) on the camera group, a key inserted at the play head, nudged and its
# interpolation cycled shows in the next frames; undo brings back the saved
# picture and redo the edit; Ctrl+S writes it into the choreography text (only
# that track's block changes) and into the track file, which equals what the
# build's track tool writes from the saved text, and the capture draws the
# edited frame. Unsaved edits are kept on SIGTERM and offered at the next
# start (Escape leaves them for the start after); Escape with unsaved edits
# asks first.
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"
source "$(dirname "$0")/lib/studio.bash"
work_on_data_copy
work_on_text_copy
cp Data/Rocket/sync_camview.x.track "$work/camview.x.original"

caption_unsaved() { xdotool getwindowname "$win" | grep -q "unsaved"; }
same_shot() { cmp -s "$1" "$2"; }

launch_studio --size 480x270 --from 20 --paused --mute
wait_for_time 0:20.000
press h; sleep 1
window_shot "$work/saved.ppm"

# Insert a key on camview.x (the camera group's first lane) at the play head,
# raise it by three coarse steps and make it hold.
press t; sleep 1
press k shift+equal shift+equal shift+equal e; sleep 1
caption_unsaved || fail "an edit does not show as unsaved in the title"
press t; sleep 1.5
window_shot "$work/edited.ppm"
same_shot "$work/saved.ppm" "$work/edited.ppm" && fail "the edit does not change the frame"

# Five steps back reach the saved keys; five forward the edit again.
press ctrl+z ctrl+z ctrl+z ctrl+z ctrl+z; sleep 1.5
caption_unsaved && fail "undone to the saved keys, the title still says unsaved"
window_shot "$work/undone.ppm"
same_shot "$work/saved.ppm" "$work/undone.ppm" || fail "after undo the frame is not the saved one"
press ctrl+y ctrl+y ctrl+y ctrl+y ctrl+y; sleep 1.5
window_shot "$work/redone.ppm"
same_shot "$work/edited.ppm" "$work/redone.ppm" || fail "after redo the frame is not the edited one"

# Saved: the text changes inside camview.x's block only, and the track file
# is the track tool's for the saved text.
press ctrl+s
wait_for_line "saved 1 track into choreography.txt"
sleep 0.5
caption_unsaved && fail "saved, the title still says unsaved"
first=$(grep -n "^track camview.x" "$work/original.txt" | cut -d: -f1)
next=$(awk -v f="$first" 'NR > f && /^track / { print NR; exit }' "$work/original.txt")
[ -n "$first" ] && [ -n "$next" ] || fail "cannot find camview.x's block"
head -n $((first - 1)) "$work/original.txt" | cmp -s - <(head -n $((first - 1)) "$text") ||
    fail "the save changed lines before camview.x's block"
orig_tail=$(($(wc -l <"$work/original.txt") - next + 1))
tail -n "$orig_tail" "$work/original.txt" | cmp -s - <(tail -n "$orig_tail" "$text") ||
    fail "the save changed lines after camview.x's block"
cmp -s "$work/original.txt" "$text" && fail "the save left the text as it was"
mkdir -p "$work/rebuilt"
"$build/content/make_tracks" "$text" "$work/rebuilt" || fail "the track tool refuses the saved text"
cmp -s "$work/rebuilt/sync_camview.x.track" Data/Rocket/sync_camview.x.track ||
    fail "the saved track file differs from the track tool's"
cmp -s "$work/camview.x.original" Data/Rocket/sync_camview.x.track && fail "the track file was not saved"
grep -q "Rocket/sync" "$work/studio.txt" && grep "not reloaded" "$work/studio.txt" && fail "the save came back as a reload"
capture_shot 20 "$work/capture.ppm"
same_shot "$work/capture.ppm" "$work/edited.ppm" || fail "the capture does not draw the saved edit"

# The text saved in an editor comes in without a rebuild, only the track that
# changed; a text that does not parse keeps the keys and names its line.
awk '/^track camrot/ { inside = 1 } inside && $1 == "33" && !done { sub(/1\.4/, "1.9"); done = 1 } { print }' \
    "$text" >"$work/edited.txt"
cmp -s "$text" "$work/edited.txt" && fail "the test could not edit camrot's key at beat 33"
cat "$work/edited.txt" >"$text"
wait_for_line "choreography.txt: reloaded.*tracks changed: camrot$"
sleep 1.5
window_shot "$work/text-edit.ppm"
same_shot "$work/edited.ppm" "$work/text-edit.ppm" && fail "the text's edit does not change the frame"
echo "track camdist oops" >>"$text"
wait_for_line "choreography.txt: not reloaded"
grep -q "choreography.txt:$(wc -l <"$text"): " "$work/studio.txt" || fail "the text's error does not name its line"
window_shot "$work/text-broken.ppm"
same_shot "$work/text-edit.ppm" "$work/text-broken.ppm" || fail "a broken text changed the frame"
cp "$work/edited.txt" "$text"

# An unsaved edit survives SIGTERM in the recovery file and comes back.
press t; sleep 1
press k shift+minus; sleep 1
caption_unsaved || fail "the second edit is not unsaved"
kill -TERM "$player"
wait_for_exit "$player" 30 || fail "SIGTERM did not end the studio"
player=
[ "$exit_status" -eq 143 ] || fail "after SIGTERM the studio's status is $exit_status, not that of SIGTERM"
[ -s emberwick-studio-recovery.txt ] || fail "SIGTERM left no recovery file"
# Escape answers its question with "not now": nothing restored, and the file
# stays for the next start.
launch_studio --size 480x270 --from 20 --paused --mute
sleep 1
press Escape; sleep 1
caption_unsaved && fail "Escape at the recovery question restored the edits"
[ -s emberwick-studio-recovery.txt ] || fail "Escape at the recovery question removed the file"
quit_studio
launch_studio --size 480x270 --from 20 --paused --mute
sleep 1
press r; sleep 1.5
caption_unsaved || fail "the recovery file's edits were not restored"
[ -e emberwick-studio-recovery.txt ] && fail "the recovery file stays after it was restored"

# Escape asks while edits are unsaved; Cancel keeps the studio, Discard ends it.
press Escape; sleep 1
press c; sleep 1
kill -0 "$player" 2>/dev/null || fail "Cancel ended the studio"
press Escape; sleep 1
press d
wait_for_exit "$player" 30 || fail "Discard did not end the studio"
player=
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after Discard"
cmp -s "$work/rebuilt/sync_camview.x.track" Data/Rocket/sync_camview.x.track ||
    fail "discarded edits reached the track file"
echo "studio track edit test passed"
