#!/usr/bin/env bash
# emberwick-studio after real use: played through the cross-fade, paused,
# seeked back and forth and looped, every held frame (HUD hidden) equals
# emberwick-capture's frame at the time the title shows; played to the end of
# the soundtrack it holds the last frame, paused, and Space plays from 0.
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"
source "$(dirname "$0")/lib/studio.bash"
cd "$build" || fail "no build folder"

paused() { xdotool getwindowname "$win" | grep -q "paused$"; }

# Waits up to 60 s for the caption's time to pass $1 seconds.
wait_past() {
    for ((i = 0; i < 600; i++)); do
        t=$(studio_time)
        [ -n "$t" ] && awk -v t="$(seconds_of "$t")" -v s="$1" 'BEGIN { exit !(t > s) }' && return 0
        sleep 0.1
    done
    fail "the studio did not play past $1 s (caption: $(xdotool getwindowname "$win"))"
}

# The held frame equals the capture's at the time the title shows. The time
# is read once the frames of every key pressed before have been shown (a
# caption read earlier can be a key's time between two steps), and read again
# after the shot, so the picture is the one of that time.
expect_held_frame() {
    paused || fail "$1: not paused (caption: $(xdotool getwindowname "$win"))"
    local t
    t=$(settled_time)
    window_shot "$work/studio.ppm"
    [ "$(studio_time)" = "$t" ] || fail "$1: the time moved from $t to $(studio_time) while held"
    capture_shot "$(seconds_of "$t")" "$work/capture.ppm"
    cmp -s "$work/studio.ppm" "$work/capture.ppm" || fail "$1: the studio's frame at $t differs from the capture's"
}

launch_studio --size 320x180 --from 15.36 --mute
press h
# Played into the cross-fade, then held: the fade counts from where a viewer's does.
wait_past 16.5
press space; sleep 0.5
expect_held_frame "paused after playing into the cross-fade"
# Back to 16.32 s, the first beat steps inside the fade.
press Home Next Right Right
wait_for_time 0:16.320
expect_held_frame "seeked to 16.32 s after playing"
# Played on, looped over two beats, held inside the loop.
press i Right Right o l Left Left space
wait_past 16.9
sleep 2
press space; sleep 0.5
t=$(seconds_of "$(studio_time)")
awk -v t="$t" 'BEGIN { exit !(t >= 16.32 && t <= 17.28) }' || fail "the loop let the clock reach $t s"
expect_held_frame "held inside a loop after it wrapped"
# Seeked back and forth: beats, bars, the break.
press l shift+Right Left
expect_held_frame "a bar on and a beat back"
press Next Next Next Next Next Next Next Next Next Next Next Next Prior Prior Prior Prior Prior Right Right
expect_held_frame "in the break"
press space; sleep 1.5; press space; sleep 0.5
expect_held_frame "played on in the break, then held"
quit_studio

# The end of the soundtrack: reached, held paused, and Space plays from 0.
launch_studio --size 320x180 --from 131.8 --mute
press h
for ((i = 0; i < 300; i++)); do paused && break; sleep 0.1; done
paused || fail "the end of the soundtrack did not hold (caption: $(xdotool getwindowname "$win"))"
end=$(studio_time)
sleep 1
[ "$(studio_time)" = "$end" ] || fail "held at the end, the clock moved from $end to $(studio_time)"
expect_held_frame "the end of the soundtrack"
press space; sleep 1
paused && fail "Space at the end did not play"
t=$(seconds_of "$(studio_time)")
awk -v t="$t" 'BEGIN { exit !(t < 10) }' || fail "Space at the end played on from $t s, not from 0"
quit_studio
echo "PASS"
