#!/usr/bin/env bash
# The studio as makers in much of Europe run it: LANG=de_DE.UTF-8, then
# fr_FR.UTF-8, whose decimals have a comma, with a broken picture in Data, so
# that the message box at start-up starts GTK, which takes the locale from the
# environment. Keys inserted, typed (0.25, -1.5e-3), nudged and saved: the
# text parses, the build's track tool writes the studio's track files from it
# byte for byte; the state file brings the next start back to where the
# session stopped; the recovery file that SIGTERM writes gives the edits back.
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"
source "$(dirname "$0")/lib/studio.bash"

locales=()
for name in de_DE fr_FR; do
    locale -a 2>/dev/null | grep -qx "$name.utf8" && locales+=("$name.UTF-8")
done
if [ ${#locales[@]} -eq 0 ]; then
    echo "SKIPPED: no comma-decimal locale (scripts/install-deps.sh makes de_DE.UTF-8 and fr_FR.UTF-8)"
    exit 0
fi

work_on_data_copy
text=$work/choreography.txt
cp "$(cat Data/Rocket/choreography.source)" "$text" || fail "no choreography record in the build's Data"
printf '%s\n' "$text" >Data/Rocket/choreography.source
# A layer picture cut short: its message box opens while the show loads.
size=$(stat -c %s Data/Textures/UL01.png)
head -c $((size / 2)) "$build/Data/Textures/UL01.png" >Data/Textures/UL01.png
cp "$text" "$work/original.txt"
cp -r Data/Rocket "$work/rocket.original"
studio_state=$work/state

# Starts the studio in locale $1 with arguments "${@:2}", answers the broken
# picture's box and waits for the studio's window.
launch_in_locale() {
    local lang=$1
    shift
    env -u LC_ALL -u LC_NUMERIC -u LANGUAGE LANG="$lang" XDG_STATE_HOME="$studio_state" "$studio" "$@" \
        2>"$work/studio.txt" &
    player=$!
    wait_for_window "^ERROR\$" 180 >/dev/null || fail "no message box for the broken picture ($(cat "$work/studio.txt"))"
    [ "$(dismiss_messages)" -ge 1 ] || fail "the broken picture's box could not be answered"
    win=$(wait_for_window "$kStudioCaption" 180) || fail "the studio's window did not appear ($(cat "$work/studio.txt"))"
    eval "$(xdotool getwindowgeometry --shell "$win")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 4))
    sleep 1
}

# Types $1 into the selected key's value field (Enter opens it), straight
# after Enter: what is typed before the field has the keyboard goes into it
# all the same ('-' and 'e' are the studio's keys too).
type_value() {
    xdotool key Return ctrl+a
    xdotool type --delay 120 -- "$1"
    press Return
    sleep 0.5
}

# The little-endian bytes of float $1 as hex.
float_hex() { python3 -c "import struct, sys; print(struct.pack('<f', float(sys.argv[1])).hex())" "$1"; }

# The saved text holds no comma in camview.x's block and the build's track
# tool, run on it, writes every track file the studio has.
check_saved() {
    local block
    block=$(awk '/^track / { inside = $2 == "camview.x" } inside' "$text")
    [ -n "$block" ] || fail "camview.x's block is gone"
    grep -v '#' <<<"$block" | grep -q ',' && fail "a comma in camview.x's block: $block"
    rm -rf "$work/rebuilt"
    mkdir -p "$work/rebuilt"
    "$build/content/make_tracks" "$text" "$work/rebuilt" 2>"$work/make_tracks.txt" ||
        fail "the track tool refuses the saved text: $(cat "$work/make_tracks.txt")"
    for file in "$work"/rebuilt/sync_*.track; do
        cmp -s "$file" "Data/Rocket/$(basename "$file")" || fail "$(basename "$file") differs from the track tool's"
    done
    local bytes
    bytes=$(od -An -tx1 -v Data/Rocket/sync_camview.x.track | tr -d ' \n')
    for value in 0.25 -1.5e-3; do
        grep -q "$(float_hex "$value")" <<<"$bytes" || fail "the typed value $value is not in camview.x's track file"
    done
    grep -q "not a value" "$work/studio.txt" && fail "a typed value was refused: $(grep "not a value" "$work/studio.txt")"
    return 0
}

for lang in "${locales[@]}"; do
    echo "== $lang"
    # Each locale starts from the build's text and tracks, with nothing remembered.
    cp "$work/original.txt" "$text"
    rm -rf Data/Rocket "$studio_state" emberwick-studio-recovery.txt
    cp -r "$work/rocket.original" Data/Rocket
    mkdir -p "$studio_state"
    launch_in_locale "$lang" --size 480x270 --from 20 --paused --mute
    # camview.x, the camera group's first lane: a key typed 0.25 at the play
    # head, one a beat later typed -1.5e-3, one a beat after that nudged.
    press t
    sleep 1
    press k
    type_value 0.25
    press Right k
    type_value -1.5e-3
    press Right k equal
    sleep 1
    xdotool getwindowname "$win" | grep -q "unsaved" || fail "$lang: the edits do not show as unsaved"
    press ctrl+s
    wait_for_line "saved 1 track into choreography.txt"
    check_saved
    stopped=$(settled_time)
    quit_studio
    grep -qE '^time [0-9]+\.[0-9]{9}$' "$studio_state"/emberwick/studio/*.state ||
        fail "$lang: the state file's time is not in the files' notation: $(cat "$studio_state"/emberwick/studio/*.state)"

    # The next start comes back to where this one stopped (the state file
    # read in the same locale); an unsaved edit is kept by SIGTERM and given
    # back at the start after.
    launch_in_locale "$lang" --size 480x270 --paused --mute
    [ "$(settled_time)" = "$stopped" ] || fail "$lang: started at $(studio_time), not where the last session stopped ($stopped)"
    press t
    sleep 1
    press Right k
    type_value 0.25
    kill -TERM "$player"
    wait_for_exit "$player" 30 || fail "$lang: SIGTERM did not end the studio"
    player=
    grep -q ' 0\.25 ' emberwick-studio-recovery.txt && ! grep -v '#' emberwick-studio-recovery.txt | grep -q ',' ||
        fail "$lang: the recovery file is not in the files' notation: $(cat emberwick-studio-recovery.txt)"
    launch_in_locale "$lang" --size 480x270 --paused --mute
    press r
    sleep 1.5
    xdotool getwindowname "$win" | grep -q "unsaved" || fail "$lang: the recovery file's edits were not restored"
    press ctrl+s
    wait_for_line "saved 1 track into choreography.txt"
    check_saved
    quit_studio
done
echo "studio comma locale test passed"
