#!/usr/bin/env bash
# The soundtrack saved in two parts while the studio holds 1:40: the first
# half is shorter than the play position and is held (the old soundtrack and
# the time stay); the whole file then goes in at the same time.
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"
source "$(dirname "$0")/lib/studio.bash"
work_on_data_copy
mp3=Data/Sound/Skyloom.mp3
cp "$mp3" "$work/whole.mp3"
size=$(stat -c %s "$work/whole.mp3")

launch_studio --size 320x180 --from 100 --paused --mute
wait_for_time 1:40.000

head -c $((size / 2)) "$work/whole.mp3" >"$mp3"
wait_for_line "shorter than the play position (100.00 s)"
[ "$(studio_time)" = "1:40.000" ] || fail "the half file moved the time to $(studio_time)"
tail -c +$((size / 2 + 1)) "$work/whole.mp3" >>"$mp3"
wait_for_line "^emberwick-studio: Skyloom.mp3: reloaded"
[ "$(studio_time)" = "1:40.000" ] || fail "the whole file moved the time to $(studio_time)"
xdotool getwindowname "$win" | grep -q "paused" || fail "the studio is no longer paused"
quit_studio

echo PASS
