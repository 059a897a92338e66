#!/usr/bin/env bash
# emberwick-studio as a maker runs it: its options, the window at the asked
# size, pause holding picture and clock, beat/bar/eight-bar steps, Home, a
# loop, Escape; and every frame after a seek, HUD hidden, equal to
# emberwick-capture's frame at that time.
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"
source "$(dirname "$0")/lib/studio.bash"
cd "$build" || fail "no build folder"

# Options: help, refusals with the usage and status 2, no Data with status 1.
"$studio" --help | grep -q -- "--from T" || fail "--help does not describe --from"
for bad in "--loud" "--size 0x0" "--from -3" "--from"; do
    # shellcheck disable=SC2086
    "$studio" $bad >"$work/out.txt" 2>&1
    status=$?
    [ $status -eq 2 ] || fail "status $status for '$bad', expected 2"
    grep -q "Usage" "$work/out.txt" || fail "no usage after '$bad'"
done
(cd "$work" && "$studio" >"$work/out.txt" 2>&1)
[ $? -eq 1 ] || fail "no Data: status is not 1"
grep -q "no Data folder" "$work/out.txt" || fail "no Data: no message"

launch_studio --size 320x180 --from 20 --paused --mute
[ "${WIDTH}x$HEIGHT" = 320x180 ] || fail "window is ${WIDTH}x$HEIGHT, asked for 320x180"
wait_for_time 0:20.000

# Held still: the same picture and time a second apart, HUD shown or hidden.
window_shot "$work/a.ppm"; sleep 1; window_shot "$work/b.ppm"
cmp -s "$work/a.ppm" "$work/b.ppm" || fail "paused with the HUD, the picture changed"
press h; sleep 1
window_shot "$work/a.ppm"; sleep 1; window_shot "$work/b.ppm"
cmp -s "$work/a.ppm" "$work/b.ppm" || fail "paused without the HUD, the picture changed"
[ "$(studio_time)" = 0:20.000 ] || fail "paused, the clock moved to $(studio_time)"

# The frame after a seek is the capture's frame at that time.
expect_frame() {
    wait_for_time "$1"
    window_shot "$work/studio.ppm"
    capture_shot "$2" "$work/capture.ppm"
    cmp -s "$work/studio.ppm" "$work/capture.ppm" || fail "the studio's frame at $2 s differs from the capture's"
}
expect_frame 0:20.000 20
# Steps land on the beat grid (a beat is 8 rows, 0.48 s; a bar 1.92 s): from
# between two lines the first step goes to the next line.
press Right; expect_frame 0:20.160 20.16             # beat 41.67 -> 42
press shift+Right; expect_frame 0:21.120 21.12       # bar 10.5 -> 11
press Next; expect_frame 0:36.480 36.48              # eight bars: bar 19
press shift+Left Left; expect_frame 0:34.080 34.08
press Prior; expect_frame 0:19.200 19.2              # bar 17.75 -> 18, then 7 more back
press Home; expect_frame 0:00.000 0
press Prior; wait_for_time 0:00.000                  # clamped at the start
# Into the break, which draws over the frame before it without clearing.
press Next Next Next Next Next Next shift+Right shift+Right shift+Right shift+Right Right
expect_frame 1:40.320 100.32
press Next; expect_frame 1:55.200 115.2              # the second cross-fade

# Playing moves the clock and the picture; pausing again holds them.
press space; sleep 2; press space
wait_until_paused
t=$(studio_time)
[ "$t" != 1:55.200 ] || fail "playing did not move the clock"
sleep 1
[ "$(studio_time)" = "$t" ] || fail "paused again, the clock moved from $t to $(studio_time)"

# Clamped at the end of the soundtrack.
press Next Next Next; end=$(settled_time)
press Right; sleep 0.5
[ "$(studio_time)" = "$end" ] || fail "Right went past the end ($end -> $(studio_time))"

# A loop of one bar from 15.36 s: after four seconds of play it is still inside.
press Home Next i shift+Right o l shift+Left
wait_for_time 0:15.360
press space; sleep 4; press space
wait_until_paused
t=$(studio_time)
awk -v t="${t#0:}" 'BEGIN { exit !(t >= 15.36 && t <= 17.28) }' || fail "the loop 0:15.360-0:17.280 let the clock reach $t"

# The HUD's timeline bar runs along the bottom of the window, 0 s at its left
# end: a click half way lands near half the soundtrack, a drag where it ends.
near() {  # time $1 ("m:ss.mmm") within 2 s of $2 seconds
    awk -v t="$1" -v want="$2" 'BEGIN { split(t, p, ":"); s = p[1] * 60 + p[2]; exit !(s > want - 2 && s < want + 2) }'
}
press h; sleep 0.5
bar_y=$((Y + HEIGHT - 14))
xdotool mousemove $((X + WIDTH / 2)) $bar_y click 1; sleep 1
near "$(studio_time)" "$(awk -v e="${end#*:}" -v m="${end%%:*}" 'BEGIN { print (m * 60 + e) / 2 }')" ||
    fail "a click half way along the timeline went to $(studio_time) (the end is $end)"
xdotool mousemove $((X + WIDTH / 2)) $bar_y mousedown 1 mousemove $((X + 8)) $bar_y mouseup 1; sleep 1
near "$(studio_time)" 0 || fail "a drag to the timeline's left end went to $(studio_time)"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 4))

quit_studio
echo "PASS"
