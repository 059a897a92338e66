#!/usr/bin/env bash
# emberwick-release refuses, naming the cause, and writes no archive (not
# even a partial one) when a party rule would be broken: a library the
# Linux player needs that is nowhere to bundle, a symbol version newer than
# a stock Ubuntu 22.04 has, a DLL the Windows player imports that is neither
# beside it nor a part of Windows, a missing or broken Data file, a layer's
# picture that start-up would not find, an archive already there without
# --overwrite, a name that is not a plain file name, a full disk. Files the
# show never opens are listed and left out.
set -u
windows=$1
linux=$2
source "$(dirname "$0")/../e2e/lib/x11.bash"
source "$(dirname "$0")/lib.bash"
work=$(mktemp -d)
trap 'umount "$work/full" 2>/dev/null; rm -rf "$work"' EXIT

# The command in a folder of its own, with a copy of the release kit, so the
# kit can be broken; the show's Data in another.
tool=$work/tool
mkdir -p "$tool" && cp "$linux/emberwick-release" "$tool/" && cp -r "$linux/release-kit" "$tool/" ||
    fail "cannot copy the command and its kit"
[ -f "$tool/release-kit/windows-x64/emberwick.exe" ] || fail "the kit has no Windows player (run scripts/build-windows.sh)"
cp -r "$tool/release-kit" "$work/kit.good"
mkdir -p "$work/show" && cp -r "$linux/Data" "$work/show/Data"
cd "$work/show" || fail "no show folder"

# Runs the command with the arguments given; sets status and output.
release() {
    output=$("$tool/emberwick-release" "$@" 2>&1)
    status=$?
}
# The command must refuse with status $1 and say $2 (a fixed text), leaving
# no file at all in the output folder $3.
expect_refusal() {
    [ "$status" -eq "$1" ] || fail "status $status, expected $1, for \"$2\": $output"
    [[ "$output" == *"$2"* ]] || fail "no \"$2\" in: $output"
    [ -z "$(ls -A "$3" 2>/dev/null)" ] || fail "files left in $3: $(ls -A "$3")"
}
restore() {
    rm -rf "$tool/release-kit" "$work/show/Data" "$work/out"
    cp -r "$work/kit.good" "$tool/release-kit" && cp -r "$linux/Data" "$work/show/Data"
}

# The sound case first: it works, and a file the show never opens is listed
# and not packed.
echo "notes" >Data/Textures/notes.txt
release --out "$work/out"
[ "$status" -eq 0 ] || fail "the release failed: $output"
[[ "$output" == *"not packed, the show never opens it: Data/Textures/notes.txt"* ]] || fail "notes.txt not listed: $output"
tar -tzf "$work/out/skyloom-linux-x86_64.tar.gz" | grep -q notes.txt && fail "notes.txt was packed"
[ -z "$(ls -A "$work/out" | grep -v -e '^skyloom-windows-x64.zip$' -e '^skyloom-linux-x86_64.tar.gz$')" ] ||
    fail "more than the two archives in the output folder: $(ls -A "$work/out")"
# Already there: refused without --overwrite, replaced with it.
before=$(stat -c %Y "$work/out/skyloom-windows-x64.zip")
release --out "$work/out"
[ "$status" -eq 1 ] && [[ "$output" == *"skyloom-windows-x64.zip is already there"* ]] ||
    fail "an existing archive was not refused: $output"
[ "$(stat -c %Y "$work/out/skyloom-windows-x64.zip")" = "$before" ] || fail "the refused run changed the archive"
sleep 1
release --out "$work/out" --overwrite
[ "$status" -eq 0 ] && [ "$(stat -c %Y "$work/out/skyloom-windows-x64.zip")" != "$before" ] ||
    fail "--overwrite did not replace the archives: $output"
restore

# Linux players that break the rules, built here with the release's run path.
cat >"$work/gone.c" <<'C'
int emberwick_gone(void) { return 0; }
C
cat >"$work/needs_gone.c" <<'C'
int emberwick_gone(void);
int main(void) { return emberwick_gone(); }
C
cat >"$work/too_new.c" <<'C'
#include <stdlib.h>
int main(void) { return (int)(arc4random() & 1); }
C
# One that links GLVND's libOpenGL.so.0 (a stand-in of that name): refused
# with its reason, though this machine has the library to bundle.
mkdir -p "$work/glvnd"
cc -shared -fPIC -o "$work/glvnd/libOpenGL.so.0" -Wl,-soname,libOpenGL.so.0 "$work/gone.c" &&
    cc -o "$work/needs_opengl" "$work/needs_gone.c" "$work/glvnd/libOpenGL.so.0" -Wl,--disable-new-dtags,-rpath,'$ORIGIN/lib' &&
    cc -shared -fPIC -o "$work/libemberwickgone.so.1" -Wl,-soname,libemberwickgone.so.1 "$work/gone.c" &&
    cc -o "$work/needs_gone" "$work/needs_gone.c" "$work/libemberwickgone.so.1" -Wl,--disable-new-dtags,-rpath,'$ORIGIN/lib' &&
    cc -o "$work/too_new" "$work/too_new.c" -Wl,--disable-new-dtags,-rpath,'$ORIGIN/lib' ||
    fail "cannot build the rule-breaking players"
rm "$work/libemberwickgone.so.1"

cp "$work/needs_gone" "$tool/release-kit/linux-x86_64/emberwick"
release --out "$work/out"
expect_refusal 1 "skyloom needs libemberwickgone.so.1, which is neither on this machine to bundle nor a part of a stock Linux" "$work/out"
restore

cp "$work/needs_opengl" "$tool/release-kit/linux-x86_64/emberwick"
release --out "$work/out"
expect_refusal 1 "skyloom needs libOpenGL.so.0: GLVND's \"OpenGL only\" library is the package libopengl0" "$work/out"
restore

cp "$work/too_new" "$tool/release-kit/linux-x86_64/emberwick"
release --out "$work/out"
expect_refusal 1 "skyloom asks libc.so.6 for GLIBC_2.36, newer than GLIBC_2.35" "$work/out"
restore

rm "$tool/release-kit/windows-x64/zlib1.dll"
release --out "$work/out"
expect_refusal 1 "imports zlib1.dll, which is neither in" "$work/out"
restore

rm Data/Rocket/sync_camview.x.track
release --out "$work/out"
expect_refusal 1 "Data/Rocket/sync_camview.x.track: " "$work/out"
restore

head -c 500 "$linux/Data/Textures/05.png" >Data/Textures/05.png
release --out "$work/out"
expect_refusal 1 "Data/Textures/05.png: the file ends too early" "$work/out"
restore

head -c 20000 "$linux/Data/Sound/Skyloom.mp3" | tr '\000-\377' '\001-\377\000' >Data/Sound/Skyloom.mp3
release --out "$work/out"
expect_refusal 1 "Data/Sound/Skyloom.mp3: cannot be decoded as MP3 audio" "$work/out"
restore

rm Data/Textures/QV52.png
release --out "$work/out"
expect_refusal 1 "QV52.png is in neither Data/Textures/ or Data/Models/ (a picture layer shows it)" "$work/out"
restore

release --name ../escape --out "$work/out"
expect_refusal 2 "is not a plain file name" "$work/out"
[ -e "$work/escape-windows-x64.zip" ] && fail "a name with a path wrote outside the output folder"

# A disk that fills while the archives are written: 4 MiB for 40 MB of archives.
mkdir "$work/full"
mount -t tmpfs -o size=4m tmpfs "$work/full" || fail "cannot mount a small tmpfs"
release --out "$work/full"
expect_refusal 1 "No space left on device" "$work/full"
echo PASS
