#!/usr/bin/env bash
# How reliably the player starts on a freshly started X server.
#
# Usage: bench/start_reliability.sh [starts] [player] [working-folder]
#   starts          how many starts (default 500)
#   player          the executable (default build/emberwick beside this script)
#   working-folder  where the player runs (default the player's folder)
#
# Each start gets a virtual X server of its own, started just before the player
# and WITHOUT -noreset, so it resets whenever its last client leaves. While the
# player starts up, a short-lived client (xdotool) connects and leaves over and
# over, and one core is kept busy by a `yes` started and ended here: the
# conditions under which a connection of the player used to meet a reset.
# A start counts as good when the setup dialog appears within 20 s and "Quit"
# ends the player with status 255. Prints one line per failure and a total;
# exits 1 when any start failed. Not run by ctest: it takes a while
# (about 2-3 s per start).
set -u
here="$(cd "$(dirname "$0")" && pwd)"
starts=${1:-500}
player=${2:-$here/../build/emberwick}
workdir=${3:-$(dirname "$player")}
[ -x "$player" ] || { echo "no player at $player (build the emberwick target)" >&2; exit 2; }
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 2; }
done

caption="^Emberwick demosystem\$"
scratch=$(mktemp -d)
busy=
server=
prober=
pid=

cleanup() {
    for p in $pid $prober $server $busy; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

yes >/dev/null &
busy=$!

# Starts a server on a free display number; sets server and display.
start_server() {
    : >"$scratch/displayfd"
    Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$scratch/displayfd" 2>"$scratch/xvfb.log" &
    server=$!
    for ((t = 0; t < 100; t++)); do
        display=$(tr -dc 0-9 <"$scratch/displayfd")
        [ -n "$display" ] && return 0
        sleep 0.05
    done
    return 1
}

stop_server() {
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=
}

# The short-lived client: connects, asks for the pointer, leaves; again and again.
start_prober() {
    (while :; do DISPLAY=":$display" xdotool getmouselocation >/dev/null 2>&1; done) &
    prober=$!
}

stop_prober() {
    [ -n "$prober" ] && { kill "$prober" 2>/dev/null; wait "$prober" 2>/dev/null; }
    prober=
}

# Runs one start; prints why it failed, if it did.
one_start() {
    start_server || { echo "the X server did not start"; return 1; }
    export DISPLAY=":$display"
    start_prober
    (cd "$workdir" && exec "$player") >"$scratch/player.out" 2>&1 &
    pid=$!

    local dialog= status
    for ((t = 0; t < 200; t++)); do
        dialog=$(xdotool search --onlyvisible --name "$caption" 2>/dev/null | head -1)
        [ -n "$dialog" ] && break
        if [ -n "$(xdotool search --onlyvisible --name '^ERROR$' 2>/dev/null)" ]; then
            stop_prober
            echo "a message box instead of the dialog: $(tr '\n' ' ' <"$scratch/player.out")"
            return 1
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            status=$?
            pid=
            stop_prober
            echo "ended with status $status before the dialog: $(tr '\n' ' ' <"$scratch/player.out")"
            return 1
        fi
        sleep 0.1
    done
    stop_prober
    [ -n "$dialog" ] || { echo "no dialog within 20 s"; return 1; }

    xdotool windowfocus --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
    xdotool key Tab space  # from "Start" to "Quit", and press it
    for ((t = 0; t < 100; t++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && { echo "Quit did not end the player"; return 1; }
    wait "$pid"
    status=$?
    pid=
    [ "$status" -eq 255 ] || { echo "status $status after Quit: $(tr '\n' ' ' <"$scratch/player.out")"; return 1; }
    return 0
}

failures=0
started=$(date +%s)
for ((run = 1; run <= starts; run++)); do
    if ! one_start >"$scratch/reason"; then
        failures=$((failures + 1))
        echo "start $run: $(cat "$scratch/reason")"
    fi
    stop_prober
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        pid=
    fi
    stop_server
    (( run % 50 == 0 )) && echo "... $run starts, $failures failed"
done
echo "$starts starts, $failures failed ($(( $(date +%s) - started )) s)"
[ "$failures" -eq 0 ]
