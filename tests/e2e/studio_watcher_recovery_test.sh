#!/usr/bin/env bash
# emberwick-studio keeps hearing saves whatever happens to the watch: after
# the system dropped file changes (20,000 files touched while the studio was
# stopped) and after Data was replaced by a copy of itself, a saved shader
# still reloads, and the studio says on standard error what happened.
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"
source "$(dirname "$0")/lib/studio.bash"
trap '[ -n "${player:-}" ] && kill -CONT "$player" 2>/dev/null; stop_player; rm -rf "$work"' EXIT
work_on_data_copy
shader=Data/Shaders/NormalMap.frag
mkdir Data/Many  # watched from the start, so touching files in it fills the queue

launch_studio --size 320x180 --from 20 --paused --mute
wait_for_time 0:20.000

count() { grep -c "^emberwick-studio: NormalMap.frag: $1" "$work/studio.txt"; }
# Waits until the shader has $2 lines of kind $1 ("reloaded, on screen", "not reloaded").
wait_for_count() {
    for ((i = 0; i < 600; i++)); do
        [ "$(count "$1")" -ge "$2" ] && return 0
        sleep 0.1
    done
    fail "the shader has not $2 lines \"$1\": $(tail -20 "$work/studio.txt")"
}
# Saves the shader in place, broken: only that save can give its refusal,
# whatever else is reloaded meanwhile. Then saves a good one with colour $1,
# which must reload after it.
save_shader_twice() {
    local refused
    refused=$(count "not reloaded")
    printf 'void main() { gl_FragColor = vec4(1.0) }\n' >"$shader"
    wait_for_count "not reloaded" $((refused + 1))
    local reloaded
    reloaded=$(count "reloaded, on screen")
    printf 'void main() { gl_FragColor = vec4(%s, 1.0); }\n' "$1" >"$shader"
    wait_for_count "reloaded, on screen" $((reloaded + 1))
}

# The queue overflows while nobody reads it.
kill -STOP "$player"
(cd Data/Many && seq -f 'f%05g' 20000 | xargs touch) || fail "cannot touch the files"
kill -CONT "$player"
wait_for_line "^emberwick-studio: the system lost file changes in Data, so it was rescanned" 600
save_shader_twice "1.0, 0.0, 0.0"
rm -rf Data/Many

# Data replaced by a copy: every file in it is new, so each reloads; a save
# of the shader in the new Data is heard.
mv Data Data.old && cp -r Data.old Data || fail "cannot replace Data"
wait_for_line "^emberwick-studio: Data was moved away or removed" 600
wait_for_line "^emberwick-studio: a new Data is watched" 600
save_shader_twice "0.0, 1.0, 0.0"
kill -0 "$player" 2>/dev/null || fail "the studio ended: $(tail -20 "$work/studio.txt")"

quit_studio
echo "PASS"
