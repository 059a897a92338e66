# Shared by the studio's benchmark scripts. Sourced with $studio set to the
# executable and the script's own arguments after the file name: checks the
# studio and the Data tree beside it; with no display, runs the script again
# under a virtual X server of its own; then works in a scratch copy of that
# Data (the choreography text its record names is copied too, so nothing a
# benchmark does reaches the sources), removed at exit with the studio whose
# process id is in $pid. The studio's standard error goes to $log.
# launch_studio_at_20 starts one.
[ -x "$studio" ] || { echo "no studio at $studio (build the emberwick-studio target)" >&2; exit 2; }
data="$(dirname "$studio")/../Data"
[ -d "$data" ] || { echo "no Data beside $studio" >&2; exit 2; }
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" env LIBGL_ALWAYS_SOFTWARE=1 "$0" "$@"
fi

scratch=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$scratch"' EXIT
# The studio remembers sessions per Data folder: here, in the scratch folder.
export XDG_STATE_HOME=$scratch/state
cp -r "$data" "$scratch/Data"
cd "$scratch" || exit 2
if [ -f Data/Rocket/choreography.source ]; then
    cp "$(cat Data/Rocket/choreography.source)" "$scratch/choreography.txt"
    printf '%s\n' "$scratch/choreography.txt" >Data/Rocket/choreography.source
fi
log=$scratch/studio.txt

# Starts the studio from the scratch folder at 20 s ($1 --paused holds it
# still there), its standard error in $log, and waits for its window: sets
# pid, win and the window's geometry (X, Y, WIDTH, HEIGHT; declare them local
# in the caller to keep them there).
launch_studio_at_20() {
    local held=
    [ "$1" = --paused ] && held=--paused
    "$studio" --size "$size" --from 20 --mute $held 2>"$log" &
    pid=$!
    for ((i = 0; i < 1200; i++)); do
        win=$(xdotool search --name "^Emberwick studio" 2>/dev/null | head -1)
        [ -n "$win" ] && break
        sleep 0.1
    done
    eval "$(xdotool getwindowgeometry --shell "$win")"
}
