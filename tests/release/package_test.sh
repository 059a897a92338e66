#!/usr/bin/env bash
# The Debian package that "cmake --build <build> --target package" makes, as a
# person unpacking it would find it: the four programs (stripped) and the
# release command's Linux player with its run path, the Data
# tree, the launcher that starts the player where Data is, the icon, the
# manual pages and the documents under /usr; control fields that name the
# shared libraries and recommend ffmpeg and xvfb; folders 0755 whatever the
# builder's umask; a capture that prints the package's
# version and renders the same still from the packaged Data as the build does;
# manual pages that render without warnings and name every option of --help;
# the installed emberwick-release, which makes both archives from the
# packaged kit. Run once the Windows build has put its player into the kit.
set -u
build=$(cd "$2" && pwd)
source "$(dirname "$0")/../e2e/lib/x11.bash"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Without the Windows player in the kit, no package: it would make the
# installed emberwick-release refuse the Windows archive.
rm -f "$build"/emberwick_*.deb
mv "$build/release-kit/windows-x64" "$work/windows-x64"
cmake --build "$build" --target package >"$work/refused.log" 2>&1 && refused= || refused=1
mv "$work/windows-x64" "$build/release-kit/windows-x64"
[ -n "$refused" ] || fail "a package was made without the Windows player"
grep -q "the release kit lacks its Windows player" "$work/refused.log" || fail "no reason given: $(tail -5 "$work/refused.log")"
ls "$build"/emberwick_*.deb >/dev/null 2>&1 && fail "a package file was left without the Windows player"

# Made under a permissive umask, as a builder's may be: the folders are still 0755.
(umask 002 && cmake --build "$build" --target package) >"$work/package.log" 2>&1 ||
    fail "the package target failed: $(tail -20 "$work/package.log")"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no package version in $build/CPackConfig.cmake"
deb=$build/emberwick_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no package at $deb"

# Control fields.
[ "$(dpkg-deb -f "$deb" Package)" = emberwick ] || fail "the package is not named emberwick"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), not $version"
# ffmpeg for the capture's videos, Xvfb for captures without a display.
[ "$(dpkg-deb -f "$deb" Recommends)" = "ffmpeg, xvfb" ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
loose=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { print $1, $6 }')
[ -z "$loose" ] || fail "folders that are not 0755 in the package: $loose"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libsdl1.2debian libglew libgtk-3-0 libmpg123-0 libdevil1c2 libfreetype6 libfontconfig1; do
    [[ ", $depends" == *", $library"* ]] || fail "Depends names no $library: $depends"
done

root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x could not unpack $deb"
usr=$root/usr

# Contents.
for program in emberwick emberwick-capture emberwick-studio emberwick-release; do
    [ -x "$usr/bin/$program" ] || fail "no $program in /usr/bin"
    readelf -S "$usr/bin/$program" | grep -q -E '\.symtab|\.debug_' && fail "$program is not stripped"
done
[ -d "$usr/share/emberwick/Data/Shaders" ] || fail "no Data tree in /usr/share/emberwick"
# The same tree, but for the build's record of its choreography text (not packaged).
diff -rq -x choreography.source "$build/Data" "$usr/share/emberwick/Data" >/dev/null ||
    fail "the packaged Data tree differs from the build's"
[ -e "$usr/share/emberwick/Data/Rocket/choreography.source" ] && fail "the package carries the choreography record"
[ -f "$usr/share/icons/hicolor/128x128/apps/emberwick.png" ] || fail "no icon"
launcher=$usr/share/applications/emberwick.desktop
[ -f "$launcher" ] || fail "no launcher"
grep -qx 'Exec="/usr/bin/emberwick"' "$launcher" || fail "the launcher runs $(grep '^Exec=' "$launcher")"
grep -qx 'Path=/usr/share/emberwick' "$launcher" || fail "the launcher starts in $(grep '^Path=' "$launcher")"
pages=("$usr/share/man/man6/emberwick.6.gz" "$usr/share/man/man1/emberwick-capture.1.gz"
    "$usr/share/man/man1/emberwick-studio.1.gz" "$usr/share/man/man1/emberwick-release.1.gz")
# The release command's kit: the Linux player with its run path into lib/.
kit_player=$usr/lib/emberwick/release-kit/linux-x86_64/emberwick
[ -x "$kit_player" ] || fail "no release player at $kit_player"
readelf -d "$kit_player" | grep -q 'RPATH.*\[\$ORIGIN/lib\]' || fail "the release player has no run path \$ORIGIN/lib"
for page in "${pages[@]}"; do
    [ -f "$page" ] || fail "no manual page $page"
done
copyright=$usr/share/doc/emberwick/copyright
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
zcat "$usr/share/doc/emberwick/changelog.gz" | head -1 | grep -q "^emberwick ($version) " ||
    fail "the changelog's latest entry is not for $version"

# The packaged programs: their version, and a still from the packaged Data
# that equals the build's capture of the same moment.
for program in emberwick-capture emberwick-studio emberwick-release; do
    printed=$("$usr/bin/$program" --version) || fail "$program --version failed"
    [ "$printed" = "$program $version" ] || fail "$program --version printed '$printed'"
done
(cd "$usr/share/emberwick" && "$usr/bin/emberwick-capture" --time 20 --size 160x90 --out "$work/packaged.png") \
    >"$work/capture.log" 2>&1 || fail "the packaged capture failed: $(cat "$work/capture.log")"
[ "$(head -c 8 "$work/packaged.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
    fail "the packaged capture wrote no PNG"
(cd "$build" && ./capture/emberwick-capture --time 20 --size 160x90 --out "$work/built.png") >/dev/null 2>&1 ||
    fail "the build's capture failed"
cmp -s "$work/packaged.png" "$work/built.png" || fail "the packaged capture's still differs from the build's"

# The installed release command makes both archives from the packaged kit and Data.
(cd "$usr/share/emberwick" && "$usr/bin/emberwick-release" --out "$work/dist") >"$work/release.log" 2>&1 ||
    fail "the packaged emberwick-release failed: $(cat "$work/release.log")"
for archive in skyloom-windows-x64.zip skyloom-linux-x86_64.tar.gz; do
    [ -s "$work/dist/$archive" ] || fail "the packaged emberwick-release wrote no $archive"
done

# Manual pages: rendered without a warning, each naming every option its program's --help lists.
for page in "${pages[@]}"; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings: $warnings"
done
for program in emberwick-capture emberwick-studio emberwick-release; do
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$usr/share/man/man1/$program.1.gz" 2>/dev/null)
    for option in $("$usr/bin/$program" --help | grep -o -E -- '--[a-z]+' | sort -u); do
        grep -q -F -- "$option" <<<"$text" || fail "the manual page of $program does not mention $option"
    done
done
echo "PASS"
