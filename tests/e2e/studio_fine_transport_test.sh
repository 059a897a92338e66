#!/usr/bin/env bash
# emberwick-studio's fine transport: comma and period step one 60 Hz frame;
# Right from between two beats lands on the next beat; Ctrl+Left/Right land on
# the timeline's segment boundaries and End on the show's end; a held key
# repeats; at a quarter of the speed the clock runs at a quarter and the held
# frame is still the capture's; F12 writes the frame, without the HUD, byte
# for byte as the capture writes that time; F11 twice gives back the same
# window and time; a restart resumes where the last session stopped, --from
# overrides that, and --loop starts looping.
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"
source "$(dirname "$0")/lib/studio.bash"
cd "$build" || fail "no build folder"
work_on_data_copy
studio_state=$work/state  # kept from start to start

caption() { xdotool getwindowname "$win"; }
# The pointer back onto the window: keys go to the window under it.
point_at_window() { xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 4)); sleep 0.3; }

launch_studio --size 320x180 --from 20 --paused --mute
wait_for_time 0:20.000
press h
press period; wait_for_time 0:20.017
press comma comma; wait_for_time 0:19.983
press period period period; wait_for_time 0:20.033

# F12: the frame as the capture writes it, named by its time to the sample.
press F12
shot=frame-0m20.033333s.png
for ((i = 0; i < 50; i++)); do [ -f "$shot" ] && break; sleep 0.1; done
[ -f "$shot" ] || fail "F12 wrote no $shot ($(ls))"
wait_for_line "wrote $shot"
"$capture" --time 20.033333 --size 320x180 --out "$work/capture.png" >/dev/null 2>&1 || fail "capture at 20.033333 failed"
cmp -s "$shot" "$work/capture.png" || fail "the screenshot differs from the capture's picture of 20.033333 s"

# F12 while playing in the break (which draws over the frame before without
# clearing): the shot is still the capture's frame of the time in its name.
press Home Next Next Next Next Next Next shift+Right shift+Right shift+Right shift+Right Right
wait_for_time 1:40.320
press space; sleep 1; press F12; sleep 1; press space
wait_for_line "wrote frame-1m4"
shot=$(sed -n 's/^emberwick-studio: wrote \(frame-1m4.*\.png\)$/\1/p' "$work/studio.txt" | tail -1)
t=$(echo "$shot" | sed 's/^frame-1m\(.*\)s\.png$/\1/')
t=$(awk -v s="$t" 'BEGIN { printf "%.6f", 60 + s }')
"$capture" --time "$t" --size 320x180 --out "$work/playing.png" >/dev/null 2>&1 || fail "capture at $t failed"
cmp -s "$shot" "$work/playing.png" || fail "the screenshot taken while playing ($shot) differs from the capture at $t s"
press Home; wait_for_time 0:00.000
press Next; wait_for_time 0:15.360
press shift+Right shift+Right; wait_for_time 0:19.200
press ctrl+Right; wait_for_time 0:29.000
press Home Next Right Right Right Right Right Right Right Right Right Right; wait_for_time 0:20.160
press Left; wait_for_time 0:19.680
press period; wait_for_time 0:19.697
press Left; wait_for_time 0:19.680
press period Right; wait_for_time 0:20.160

# The beat grid, the segments and the end.
press shift+Right; wait_for_time 0:21.120
press ctrl+Right; wait_for_time 0:29.000
press ctrl+Left ctrl+Left; wait_for_time 0:00.000
press ctrl+Right; wait_for_time 0:16.000
press End; wait_for_time 2:05.000
press Home; wait_for_time 0:00.000

# Held, Right repeats: many beats on.
xdotool keydown Right; sleep 1.5; xdotool keyup Right
t=$(seconds_of "$(settled_time)")
awk -v t="$t" 'BEGIN { exit !(t >= 1.92) }' || fail "Right held for 1.5 s went only to $t s"

# A quarter of the speed: two seconds of play move the clock about half a
# second, and the held frame is the capture's at its time.
press Home; wait_for_time 0:00.000
press Next Next; wait_for_time 0:30.720
press 1 space; sleep 2; press space
wait_until_paused
t=$(seconds_of "$(settled_time)")
awk -v t="$t" 'BEGIN { d = t - 30.72; exit !(d > 0.3 && d < 0.9) }' || fail "at 1/4x, 2 s of play moved the clock to $t s"
window_shot "$work/studio.ppm"
capture_shot "$t" "$work/capture.ppm"
cmp -s "$work/studio.ppm" "$work/capture.ppm" || fail "after playing at 1/4x the frame at $t s differs from the capture's"
press 3

# Full screen and back: the same window, time and pause.
before=$(caption)
eval "$(xdotool getwindowgeometry --shell "$win")"; geometry="$X $Y $WIDTH $HEIGHT"
press F11; sleep 1.5; point_at_window
press F11; sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$X $Y $WIDTH $HEIGHT" = "$geometry" ] || fail "F11 twice left the window at $X $Y $WIDTH $HEIGHT, not $geometry"
point_at_window
[ "$(caption)" = "$before" ] || fail "F11 twice changed the caption from '$before' to '$(caption)'"

# Where it stopped, with its loop, comes back on the next start.
press i Right Right o l
stopped=$(settled_time)
quit_studio
launch_studio --size 320x180 --mute --paused
wait_for_time "$stopped"
press space; sleep 3; press space
wait_until_paused
t=$(seconds_of "$(settled_time)")
awk -v t="$t" -v a="$(seconds_of "$stopped")" 'BEGIN { exit !(t >= a - 0.97 && t <= a) }' ||
    fail "the remembered loop did not hold the clock: $t s"
quit_studio
launch_studio --size 320x180 --mute --paused --from 40
wait_for_time 0:40.000
quit_studio

# --loop starts looping.
launch_studio --size 320x180 --mute --loop 16.32 17.28
sleep 3
press space
wait_until_paused
t=$(seconds_of "$(settled_time)")
awk -v t="$t" 'BEGIN { exit !(t >= 16.32 && t <= 17.28) }' || fail "--loop 16.32 17.28 let the clock reach $t s"
quit_studio
echo "PASS"
