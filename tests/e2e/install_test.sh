#!/usr/bin/env bash
# "cmake --install" under a fresh prefix puts the player, its Data tree, the
# icon and the launcher in place; the launcher starts the player in the folder
# that holds Data, where the setup dialog appears ("Quit" ends it).
set -u
exe=$1
build=$2
source "$(dirname "$0")/lib/x11.bash"

prefix=$(mktemp -d)
trap 'stop_player; rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

launcher=$prefix/share/applications/emberwick.desktop
[ -f "$launcher" ] || fail "no launcher at $launcher"
[ -x "$prefix/bin/emberwick" ] || fail "no player in $prefix/bin"
[ -f "$prefix/share/icons/hicolor/128x128/apps/emberwick.png" ] || fail "no icon"
grep -qx "Icon=emberwick" "$launcher" || fail "the launcher names no icon"
grep -qx "Type=Application" "$launcher" || fail "the launcher is not an application"

exec_line=$(sed -n 's/^Exec=//p' "$launcher")
run_dir=$(sed -n 's/^Path=//p' "$launcher")
command=$(eval "printf '%s' $exec_line")  # the Exec value is quoted as a shell word
[ "$command" = "$prefix/bin/emberwick" ] || fail "the launcher runs '$command'"
[ -d "$run_dir/Data/Shaders" ] || fail "the launcher's folder $run_dir holds no Data tree"
# The same tree, but for the build's record of its choreography text, which
# names a file of the source tree and is not installed.
diff -rq -x choreography.source "$build/Data" "$run_dir/Data" >/dev/null || fail "the installed Data tree differs from the build's"
[ -e "$build/Data/Rocket/choreography.source" ] || fail "the build's Data has no choreography record"
[ -e "$run_dir/Data/Rocket/choreography.source" ] && fail "the installed Data carries the choreography record"

# Start it the way a desktop would: in the Path folder, with the Exec command.
(cd "$run_dir" && exec "$command") &
player=$!
dialog=$(wait_for_window "$kCaption" 20) || fail "the installed player showed no setup dialog"
focus "$dialog"
xdotool key Tab space
wait_for_exit "$player" 10 || fail "Quit did not end the installed player"
player=
[ "$exit_status" -eq 255 ] || fail "exit status $exit_status after Quit, expected 255"
echo "PASS"
