#!/usr/bin/env bash
# emberwick-studio reloads what a maker saves while it runs: a changed shader,
# picture (a layer's or a model's) and track show in the next frames; a broken
# shader keeps the last good program and says why; fixing it recovers the very
# same picture; an
# editor's burst of writes or a save through a renamed temporary file gives
# one reload; a deleted file changes nothing.
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"
source "$(dirname "$0")/lib/studio.bash"
work_on_data_copy
shaders=Data/Shaders
cp "$shaders/NormalMap.frag" "$work/NormalMap.frag.good"
cp Data/Textures/02.png "$work/02.png.good"           # the subtitle, shown at 20 s
cp Data/Rocket/sync_camdist.track "$work/camdist.good"

# At 20 s the glowing ball melts into lines under the subtitle.
launch_studio --size 320x180 --from 20 --paused --mute
wait_for_time 0:20.000
press h; sleep 1
window_shot "$work/base.ppm"

reloads() { grep -c "^emberwick-studio: $1: reloaded, on screen" "$work/studio.txt"; }
refusals() { grep -c "^emberwick-studio: $1: not reloaded" "$work/studio.txt"; }
# Waits for the studio's count of lines of kind $1 ("reloads"/"refusals") for file $2 to reach $3.
wait_for_count() {
    for ((i = 0; i < 150; i++)); do
        [ "$($1 "$2")" -ge "$3" ] && { sleep 0.5; return 0; }
        sleep 0.1
    done
    fail "no $1 of $2 number $3: $(cat "$work/studio.txt")"
}
alive() { kill -0 "$player" 2>/dev/null || fail "the studio ended: $(cat "$work/studio.txt")"; }

# A shader: a plain red ball.
printf 'void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n' >"$shaders/NormalMap.frag"
wait_for_count reloads NormalMap.frag 1
window_shot "$work/red.ppm"
cmp -s "$work/base.ppm" "$work/red.ppm" && fail "the changed fragment shader did not change the frame"

# A syntax error: the red program stays, the log is reported.
printf 'void main() { gl_FragColor = vec4(1.0, 0.0, 0.0 1.0) }\n' >"$shaders/NormalMap.frag"
wait_for_count refusals NormalMap.frag 1
alive
grep -qi "error" "$work/studio.txt" || fail "no compiler log for the broken shader"
window_shot "$work/broken.ppm"
cmp -s "$work/red.ppm" "$work/broken.ppm" || fail "the broken shader changed the frame"

# Fixed again: the very first picture comes back.
cp "$work/NormalMap.frag.good" "$shaders/NormalMap.frag"
wait_for_count reloads NormalMap.frag 2
window_shot "$work/fixed.ppm"
cmp -s "$work/base.ppm" "$work/fixed.ppm" || fail "the original shader did not bring the original frame back"

# A picture: the subtitle becomes a red card; a broken file keeps it.
convert -size 64x64 xc:red "PNG32:$work/red.png"
cp "$work/red.png" Data/Textures/02.png
wait_for_count reloads 02.png 1
window_shot "$work/card.ppm"
cmp -s "$work/base.ppm" "$work/card.ppm" && fail "the changed picture did not change the frame"
head -c 100 "$work/red.png" >Data/Textures/02.png
wait_for_count refusals 02.png 1
alive
window_shot "$work/card2.ppm"
cmp -s "$work/card.ppm" "$work/card2.ppm" || fail "a broken picture changed the frame"
cp "$work/02.png.good" Data/Textures/02.png
wait_for_count reloads 02.png 2

# A model's picture, read from Data/Models at start-up, reloads from there.
cp Data/Models/Spikeball_core.jpg "$work/core.jpg.good"
convert -size 64x64 xc:blue "$work/blue.jpg"
cp "$work/blue.jpg" Data/Models/Spikeball_core.jpg
wait_for_count reloads Spikeball_core.jpg 1
window_shot "$work/blue.ppm"
cmp -s "$work/base.ppm" "$work/blue.ppm" && fail "the model's changed picture did not change the frame"
cp "$work/core.jpg.good" Data/Models/Spikeball_core.jpg
wait_for_count reloads Spikeball_core.jpg 2

# A track: the camera far away; an unreadable file keeps the keys.
printf '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x48\x42\x00' >Data/Rocket/sync_camdist.track  # one key: 50.0
wait_for_count reloads sync_camdist.track 1
window_shot "$work/far.ppm"
cmp -s "$work/base.ppm" "$work/far.ppm" && fail "the changed track did not change the frame"
printf '\x05' >Data/Rocket/sync_camdist.track
wait_for_count refusals sync_camdist.track 1
window_shot "$work/far2.ppm"
cmp -s "$work/far.ppm" "$work/far2.ppm" || fail "an unreadable track changed the frame"
cp "$work/camdist.good" Data/Rocket/sync_camdist.track
wait_for_count reloads sync_camdist.track 2
window_shot "$work/back.ppm"
cmp -s "$work/base.ppm" "$work/back.ppm" || fail "the original files did not bring the original frame back"

# A save in five writes, then a save through a renamed temporary file: one reload each.
before=$(reloads NormalMap.frag)
{ for part in 1 2 3 4 5; do head -c $((part * 40)) "$work/NormalMap.frag.good" | tail -c 40; sleep 0.02; done
  tail -c +201 "$work/NormalMap.frag.good"; } >"$shaders/NormalMap.frag"
wait_for_count reloads NormalMap.frag $((before + 1))
cp "$work/NormalMap.frag.good" "$shaders/.NormalMap.frag.swp"
mv "$shaders/.NormalMap.frag.swp" "$shaders/NormalMap.frag"
wait_for_count reloads NormalMap.frag $((before + 2))
sleep 1
[ "$(reloads NormalMap.frag)" -eq $((before + 2)) ] || fail "two saves gave $(($(reloads NormalMap.frag) - before)) reloads"
cmp -s "$work/NormalMap.frag.good" "$shaders/NormalMap.frag" || fail "the test's own save went wrong"

# A deleted file: the last good version stays on screen.
rm "$shaders/NormalMap.frag" Data/Textures/02.png
sleep 1
alive
window_shot "$work/deleted.ppm"
cmp -s "$work/base.ppm" "$work/deleted.ppm" || fail "deleting files changed the frame"

quit_studio
echo "PASS"
