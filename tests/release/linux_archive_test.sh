#!/usr/bin/env bash
# The Linux archive as a party's stock Linux meets it: made by
# emberwick-release in the build folder, one folder holding the player, its
# libraries, Data and the info text (no studio, no capture, no choreography
# record), no ELF file asking for a glibc newer than 2.35 or for GLVND's
# libOpenGL.so.0, and the show played end to end from a read-only folder,
# started from another folder as a launcher does, with the system's own copy
# of every library the archive carries made unreadable, so only the
# archive's can be loaded, and with libOpenGL.so.0 hidden as on a desktop
# without it. Escape ends it with status 0 and the folder is unchanged.
set -u
windows=$1
linux=$2
source "$(dirname "$0")/../e2e/lib/x11.bash"
source "$(dirname "$0")/lib.bash"
work=$(mktemp -d)
show=$work/unpacked/skyloom
trap 'stop_player; cd /; umount "$show" 2>/dev/null; rm -rf "$work"' EXIT

(cd "$linux" && ./emberwick-release --out "$work/dist") >"$work/report.txt" 2>&1 ||
    fail "emberwick-release failed: $(cat "$work/report.txt")"
cat "$work/report.txt"
archive=$work/dist/skyloom-linux-x86_64.tar.gz
listing=$(tar -tzf "$archive") || fail "tar cannot list $archive"
outside=$(echo "$listing" | grep -v '^skyloom/' || true)
[ -z "$outside" ] || fail "entries outside skyloom/: $outside"
for entry in skyloom/skyloom skyloom/skyloom.txt skyloom/lib/libSDL-1.2.so.0 skyloom/lib/libIL.so.1 \
    skyloom/lib/libGLEW.so.2.2 skyloom/lib/libmpg123.so.0 skyloom/Data/Sound/Skyloom.mp3 \
    skyloom/Data/Shaders/Filters.frag skyloom/Data/Rocket/sync_camview.x.track; do
    echo "$listing" | grep -qx "$entry" || fail "the archive has no $entry"
done
echo "$listing" | grep -E 'emberwick-studio|emberwick-capture|choreography|CMake|\.o$|\.a$' &&
    fail "the archive carries what a release must not"

mkdir "$work/unpacked"
tar -C "$work/unpacked" -xzf "$archive" || fail "the archive does not unpack"
grep -q '^    ./skyloom$' "$show/skyloom.txt" || fail "the info text does not say how to start it"
# No ELF file asks for more than a stock Ubuntu 22.04 has.
for file in "$show/skyloom" "$show"/lib/*; do
    too_new=$(objdump -T "$file" | grep -oE 'GLIBC_2\.(3[6-9]|[4-9][0-9])' | sort -u)
    [ -z "$too_new" ] || fail "$(basename "$file") asks for $too_new"
    readelf -d "$file" | grep -q 'NEEDED.*\[libOpenGL\.so\.0\]' && fail "$(basename "$file") needs libOpenGL.so.0"
done

# The system's copies of the bundled libraries, hidden: an empty file over each.
empty=$work/empty
: >"$empty"
hidden=0
for library in "$show"/lib/*; do
    for path in $(ldconfig -p | awk -v soname="$(basename "$library")" '$1 == soname { print $NF }'); do
        real=$(readlink -f "$path")
        [ -s "$real" ] || continue
        mount --bind "$empty" "$real" || fail "cannot hide $real"
        hidden=$((hidden + 1))
    done
done
# GLVND's libOpenGL.so.0, which stock desktops often lack, hidden as well.
for path in $(ldconfig -p | awk '$1 == "libOpenGL.so.0" { print $NF }'); do
    real=$(readlink -f "$path")
    [ -s "$real" ] && { mount --bind "$empty" "$real" || fail "cannot hide $real"; }
done
echo "system libraries hidden: $hidden"
[ "$hidden" -ge 10 ] || fail "only $hidden of the bundled libraries were found on the system to hide"
# The build's own player cannot start any more: the hiding works.
"$linux/emberwick" >/dev/null 2>&1
[ $? -eq 127 ] || fail "the build's player still starts with its libraries hidden"

mount_read_only "$show"
before=$(folder_state "$show")
# Started from another folder, as a desktop launcher or a script does: the
# player takes the Data beside it.
mkdir "$work/elsewhere" && cd "$work/elsewhere" || fail "cannot enter $work/elsewhere"
"$show/skyloom" &
player=$!
dialog=$(wait_for_window "$kCaption" 20) || fail "the setup dialog did not appear"
sleep 1
start_windowed "$dialog"
window=$(wait_for_window "$kCaption" 30 "$dialog") || fail "Enter did not open the show's window"
# Every bundled library the player loaded came from the archive.
sleep 3
kill -0 "$player" 2>/dev/null || fail "the player ended before the show ran"
loaded=$(awk '{ print $6 }' "/proc/$player/maps" | grep '\.so' | sort -u)
for library in libSDL-1.2.so.0 libIL.so.1 libGLEW.so.2.2 libmpg123.so.0; do
    echo "$loaded" | grep -qx "$show/lib/$library" || fail "$library was not loaded from the archive: $loaded"
done
ended=
for ((round = 0; round < 60; round++)); do
    dismiss_messages >/dev/null
    hold_escape "$window"
    if wait_for_exit "$player" 2; then
        ended=1
        break
    fi
done
player=
[ -n "$ended" ] || fail "Escape did not end the show"
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after Escape, expected 0"
[ "$before" = "$(folder_state "$show")" ] || fail "the player changed its folder"
echo PASS
