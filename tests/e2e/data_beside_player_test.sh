#!/usr/bin/env bash
# The player started from a folder without Data (a file manager, a desktop
# launcher, a script elsewhere) takes the Data beside its own file, also
# when started through a link to it; a current folder with its own Data
# keeps it.
set -u
exe=$1
source "$(dirname "$0")/lib/x11.bash"
work=$(mktemp -d)
player=
trap 'stop_player; rm -rf "$work"' EXIT
program_folder=$(cd "$(dirname "$exe")" && pwd -P)
[ -d "$program_folder/Data" ] || fail "no Data beside $exe"
mkdir -p "$work/elsewhere" "$work/own/Data" "$work/bin"
ln -s "$program_folder/$(basename "$exe")" "$work/bin/skyloom"

# Starts $2 in folder $1 and checks, once its setup dialog is up, that its
# current folder is $3; then ends it.
expect_folder() {
    local from=$1 program=$2 expected=$3
    (cd "$from" && exec "$program") &
    player=$!
    wait_for_window "$kCaption" 20 >/dev/null || fail "no setup dialog when started from $from"
    local current
    current=$(readlink "/proc/$player/cwd")
    [ "$current" = "$expected" ] || fail "started from $from as $program: its folder is $current, expected $expected"
    kill "$player"
    wait_for_exit "$player" 10 || fail "the player did not end on SIGTERM"
    player=
}

expect_folder "$work/elsewhere" "$program_folder/$(basename "$exe")" "$program_folder"
expect_folder "$work/elsewhere" "$work/bin/skyloom" "$program_folder"
expect_folder "$work/own" "$program_folder/$(basename "$exe")" "$work/own"
echo PASS
