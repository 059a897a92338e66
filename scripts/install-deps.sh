#!/usr/bin/env bash
# Installs the Debian packages that building and running the player need, and
# with "all" (the default) also those that testing, fuzzing, benchmarking and
# packaging it need, and building and testing it for Windows. Does nothing
# (and needs no network) when every package is already present.
# Usage: scripts/install-deps.sh [run|all]
set -euo pipefail

run_packages=(
  # toolchain
  build-essential cmake pkg-config
  # the player's libraries
  libsdl1.2-dev libglew-dev libglu1-mesa-dev libgl-dev libdevil-dev
  libgtk-3-dev libxrandr-dev libx11-dev libmpg123-dev
  # the sound output: PulseAudio's client library (PipeWire serves it too)
  libpulse-dev
  libfreetype-dev libfontconfig-dev fonts-liberation
  # the studio's tools UI (Dear ImGui with its OpenGL2 renderer)
  libimgui-dev
  # CRCs of PNG chunks in the picture guard
  zlib1g-dev
  # the generators of the production's Data tree (tools/)
  libpng-dev libjpeg-dev libcairo2-dev libmp3lame-dev fonts-dejavu-core
  # software GL, for machines without a GL driver of their own
  libgl1-mesa-dri
  # the release archives (zip and tar.gz) that emberwick-release writes
  libarchive-dev
)
test_packages=(
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the fuzz harnesses (scripts/fuzz.sh): clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # the baseline the OBJ loader benchmark compares against
  libtinyobjloader-dev
  # listening to and measuring the soundtrack by hand (not needed by the build)
  sox libsox-fmt-mp3
  # listing and unpacking the release archives in their tests
  libarchive-tools
  # a real sound server for the tests and the A/V benchmark (a private
  # PulseAudio with a null sink, tests/e2e/lib/pulse.bash) and its clients
  pulseaudio pulseaudio-utils
  # the A/V benchmark's screen watcher (X damage events)
  libxdamage-dev
  # the virtual X server the tests run under, and driving windows on it
  xvfb xauth xdotool
  # screenshots of the setup dialog in the end-to-end tests
  imagemagick
  # video encoding for emberwick-capture
  ffmpeg
  # the Debian package: CPack finds the programs' libraries with dpkg-shlibdeps,
  # which needs the file utility; the package test renders the manual pages
  dpkg-dev file man-db groff-base
  # the definitions of the comma-decimal locales made below
  locales
)
windows_packages=(
  # the Windows build: MinGW-w64 with posix threads (std::thread) and its
  # binutils (windres, objdump), its pkg-config wrapper and Windows zlib for
  # libpng
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  # scripts/build-windows-deps.sh: Debian's source packages of the player's
  # libraries unpacked and patched (dpkg-source), SDL's build system
  # regenerated as Debian does, libjpeg-turbo's SIMD code assembled
  dpkg-dev autoconf automake libtool nasm
  # running the Windows programs and their tests
  wine wine64
)

case "${1:-all}" in
  run) packages=("${run_packages[@]}") ;;
  all) packages=("${run_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}") ;;
  *) echo "usage: $0 [run|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Locales that write decimals with a comma, for the tests that run the studio
# as makers in much of Europe do (they skip without them): made once, from
# the definitions the locales package ships.
if [ "${1:-all}" = all ]; then
  for name in de_DE fr_FR; do
    locale -a 2>/dev/null | grep -qx "$name.utf8" && continue
    echo "Making the locale $name.UTF-8"
    "${sudo_cmd[@]}" localedef -i "$name" -f UTF-8 "$name.UTF-8" ||
      echo "cannot make the locale $name.UTF-8: the tests that need it skip" >&2
  done
fi
