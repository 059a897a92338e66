#!/usr/bin/env bash
# Builds the player's libraries for 64-bit Windows (x86_64-w64-mingw32) from
# Debian's own source packages, at the versions the Linux build uses, with
# Debian's patches applied: SDL 1.2, GLEW, libpng, libjpeg-turbo and libmpg123.
# Each one is installed into PREFIX as a DLL (bin/), its import library (lib/),
# its headers (include/) and its pkg-config file (lib/pkgconfig/); zlib1.dll
# from Debian's libz-mingw-w64 is copied beside them for libpng.
#
# The sources are fetched with apt-get through a private apt configuration
# (deb-src entries made from this machine's own package entries, private lists
# and cache), so nothing system-wide changes and no root is needed. They and
# the build trees are kept in PREFIX/../deps-src, so that a later run neither
# downloads nor builds again: a stamp per library in PREFIX/share/emberwick-deps
# records the version it was built from, and a library is rebuilt only when
# the installed Linux version changes (or RECIPE below does).
#
# Ends by listing every DLL's imports, and fails when a DLL needs anything but
# the other DLLs in PREFIX/bin or a part of Windows (no MinGW runtime DLLs).
#
# Needs the packages of the "windows_packages" group of scripts/install-deps.sh.
# Usage: scripts/build-windows-deps.sh PREFIX
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 PREFIX" >&2
  exit 2
fi

root="$(cd "$(dirname "$0")/.." && pwd)"
toolchain="$root/scripts/mingw-w64-x86_64.cmake"
mkdir -p "$1"
prefix="$(cd "$1" && pwd)"
work="$(dirname "$prefix")/deps-src"
stamps="$prefix/share/emberwick-deps"
logs="$work/logs"
# Bump to rebuild every library after a change to how they are built.
RECIPE=1

host=x86_64-w64-mingw32
sysroot="/usr/$host"
export CC="$host-gcc-posix" CXX="$host-g++-posix"
objdump="$host-objdump"
jobs=2

# Every library is configured against the Windows sysroot and PREFIX only,
# never against the host's .pc files.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:$sysroot/lib/pkgconfig"
export PKG_CONFIG_PATH=
unset PKG_CONFIG_SYSROOT_DIR CFLAGS CXXFLAGS CPPFLAGS LDFLAGS CONFIG_SITE
# libgcc is linked into each DLL, so that none of them needs libgcc_s_seh-1.dll
# beside it (all five are C libraries: libstdc++ does not come into it).
opt_cflags="-O2"
dll_ldflags="-static-libgcc"

die() { echo "build-windows-deps: $*" >&2; exit 1; }
note() { echo "build-windows-deps: $*"; }

missing=()
for tool in "$CC" "$CXX" "$objdump" "$host-dlltool" "$host-windres" "$host-ld" "$host-strip" \
            apt-get apt-cache dpkg-source dpkg-query cmake make patch \
            autoreconf aclocal libtoolize nasm sha256sum; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[ -f "$sysroot/lib/libz.dll.a" ] || missing+=("libz-mingw-w64-dev")
[ ${#missing[@]} -eq 0 ] ||
  die "missing ${missing[*]}: run scripts/install-deps.sh (its windows_packages)"

mkdir -p "$work/src" "$work/build" "$logs" "$stamps"

# ---------------------------------------------------------------------------
# Private apt: deb-src twins of this machine's own deb entries.

apt_dir="$work/apt"
apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Acquire::Languages=none"
)
# As root, apt would hand downloads to the _apt user, who cannot write to a
# private folder owned by root; download as root instead of warning about it.
[ "$(id -u)" -eq 0 ] && apt_opts+=(-o "APT::Sandbox::User=root")

write_apt_sources() {
  rm -rf "$apt_dir/sources.list.d"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : >"$apt_dir/sources.list"
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n -E 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >>"$apt_dir/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # One deb822 stanza per repository: the same URIs, suites, components and
    # keys, with its types replaced by deb-src.
    awk 'tolower($0) ~ /^types:/ { print "Types: deb-src"; next } { print }' \
      "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
  done
}

apt_updated=
apt_update_once() {
  [ -n "$apt_updated" ] && return 0
  write_apt_sources
  note "apt-get update (private lists in $apt_dir)"
  apt-get "${apt_opts[@]}" -q update >>"$logs/apt.log" 2>&1 ||
    die "apt-get update failed; see $logs/apt.log"
  apt_updated=1
}

# The files a .dsc lists, as "sha256 name" lines.
dsc_files() {
  awk '/^Checksums-Sha256:/ { f = 1; next } /^[^ ]/ { f = 0 } f && NF == 3 { print $1, $3 }' "$1"
}

# True when the .dsc and every file it lists are present and intact. Upstream
# signatures (.asc) are not needed for building and the mirror may not serve
# them, so they may be missing.
sources_complete() {
  local dsc="$1" dir sum name
  [ -f "$dsc" ] || return 1
  dir="$(dirname "$dsc")"
  while read -r sum name; do
    if [ ! -f "$dir/$name" ]; then
      case "$name" in *.asc) continue ;; esac
      return 1
    fi
    [ "$(sha256sum "$dir/$name" | cut -d' ' -f1)" = "$sum" ] || return 1
  done < <(dsc_files "$dsc")
}

# Downloads source package $1 at version $2 into $3; true when complete.
download_source() {
  local srcpkg="$1" version="$2" dir="$3"
  mkdir -p "$dir"
  sources_complete "$dir/${srcpkg}_${version#*:}.dsc" && return 0
  apt_update_once
  note "downloading $srcpkg $version"
  # apt-get fails as a whole when an upstream signature it lists is not
  # served, though it has fetched the rest; completeness is checked below.
  (cd "$dir" && apt-get "${apt_opts[@]}" -q source --only-source --download-only \
    "$srcpkg=$version") >>"$logs/apt.log" 2>&1 || true
  sources_complete "$dir/${srcpkg}_${version#*:}.dsc"
}

# Fetches the source of $1 for Linux version $2. When the mirror no longer
# serves that Debian revision (a point release replaced it), falls back to the
# newest one it serves of the same upstream version, and later runs reuse
# that download. Sets dsc to the .dsc's path.
fetch_source() {
  local srcpkg="$1" wanted="$2" dir="$work/src/$srcpkg" upstream v
  upstream="${wanted%-*}"
  if ! sources_complete "$dir/${srcpkg}_${wanted#*:}.dsc"; then
    while read -r v; do
      if sources_complete "$v"; then
        note "$srcpkg: using the earlier download $(basename "$v") for $wanted"
        dsc="$v"
        return 0
      fi
    done < <(printf '%s\n' "$dir/${srcpkg}_${upstream#*:}"-*.dsc | sort -V -r)
  fi
  if download_source "$srcpkg" "$wanted" "$dir"; then
    dsc="$dir/${srcpkg}_${wanted#*:}.dsc"
    return 0
  fi
  apt_update_once
  while read -r v; do
    [ "$v" = "$wanted" ] && continue
    [ "${v%-*}" = "$upstream" ] || continue
    if download_source "$srcpkg" "$v" "$dir"; then
      note "WARNING: $srcpkg $wanted is not served any more; using $v (same upstream version)"
      dsc="$dir/${srcpkg}_${v#*:}.dsc"
      return 0
    fi
  done < <(apt-cache "${apt_opts[@]}" showsrc --only-source "$srcpkg" 2>/dev/null |
             sed -n 's/^Version: //p' | sort -u -V -r)
  die "cannot download the source of $srcpkg $wanted (see $logs/apt.log)"
}

# Unpacks the source package of $1 (a .dsc) into the fresh folder $2, with
# Debian's patches applied.
unpack_source() {
  local dsc="$1" dest="$2" dir sum name complete=1 orig debian p opt
  dir="$(dirname "$dsc")"
  rm -rf "$dest"
  while read -r sum name; do
    [ -f "$dir/$name" ] || complete=
  done < <(dsc_files "$dsc")
  if [ -n "$complete" ]; then
    dpkg-source -x "$dsc" "$dest" >>"$logs/unpack.log" 2>&1 ||
      die "dpkg-source -x $dsc failed; see $logs/unpack.log"
    return 0
  fi
  # dpkg-source refuses a package with a listed file missing (an upstream
  # signature here): unpack and patch as it would for "3.0 (quilt)".
  grep -q '^Format: 3.0 (quilt)' "$dsc" || die "$dsc: not a 3.0 (quilt) package"
  orig="$(dsc_files "$dsc" | awk '$2 ~ /\.orig\.tar\./ && $2 !~ /\.asc$/ { print $2 }')"
  debian="$(dsc_files "$dsc" | awk '$2 ~ /\.debian\.tar\./ { print $2 }')"
  [ "$(printf '%s\n' "$orig" | wc -w)" -eq 1 ] && [ -n "$debian" ] ||
    die "$dsc: expected one .orig.tar and one .debian.tar"
  if dsc_files "$dsc" | awk '{ print $2 }' | grep -q '\.orig-.*\.tar\.'; then
    die "$dsc: extra upstream tarballs are not handled"
  fi
  mkdir -p "$dest"
  tar -xf "$dir/$orig" -C "$dest" --strip-components=1
  rm -rf "$dest/debian"
  tar -xf "$dir/$debian" -C "$dest"
  if [ -f "$dest/debian/patches/series" ]; then
    while read -r p opt _; do
      case "$p" in ''|'#'*) continue ;; esac
      patch -d "$dest" -s -f -N ${opt:--p1} --no-backup-if-mismatch \
        <"$dest/debian/patches/$p" >>"$logs/unpack.log" 2>&1 ||
        die "$p does not apply to $(basename "$dest"); see $logs/unpack.log"
    done <"$dest/debian/patches/series"
  fi
}

# ---------------------------------------------------------------------------
# The libraries. Each build_* function runs in the unpacked, patched source
# folder and installs into $prefix.

build_libpng() {
  ./configure --host="$host" --prefix="$prefix" --disable-static --enable-shared \
    CFLAGS="$opt_cflags" LDFLAGS="$dll_ldflags"
  make -j"$jobs" libpng16.la
  # Only the library, its headers and .pc (with libpng's unversioned names);
  # not the test programs and tools that "make all" builds.
  make install-libLTLIBRARIES install-pkgincludeHEADERS install-nodist_pkgincludeHEADERS \
    install-pkgconfigDATA install-header-links install-library-links install-libpng-pc
}

build_libjpeg_turbo() {
  # SIMD on, as in Debian's amd64 build, so that both builds run the same
  # IDCT and colour conversion code; the TurboJPEG API is not needed.
  cmake -S . -B obj -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DEMBERWICK_WINDOWS_DEPS="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_INSTALL_DOCDIR="$PWD/unused/doc" -DCMAKE_INSTALL_MANDIR="$PWD/unused/man" \
    -DENABLE_STATIC=OFF -DENABLE_SHARED=ON -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
    -DWITH_SIMD=ON -DREQUIRE_SIMD=ON \
    -DCMAKE_SHARED_LINKER_FLAGS="$dll_ldflags" -DCMAKE_EXE_LINKER_FLAGS="$dll_ldflags"
  cmake --build obj -j"$jobs"
  cmake --install obj
  # The shared build always makes cjpeg, djpeg and friends; the player needs
  # none of them.
  rm -f "$prefix"/bin/{cjpeg,djpeg,jpegtran,rdjpgcom,wrjpgcom}.exe
}

build_mpg123() {
  # As Debian configures it, less the output modules and programs.
  ./configure --host="$host" --prefix="$prefix" --disable-static --enable-shared \
    --enable-lfs-alias --disable-modules --with-audio=dummy \
    CFLAGS="$opt_cflags" LDFLAGS="$dll_ldflags"
  make -j"$jobs" src/libmpg123/libmpg123.la
  # Only libmpg123 (not libout123, libsyn123 or the programs).
  make install-libLTLIBRARIES install-nodist_includeHEADERS install-includeHEADERS \
    install-pkgconfigDATA \
    lib_LTLIBRARIES=src/libmpg123/libmpg123.la \
    nodist_include_HEADERS=src/libmpg123/mpg123.h \
    include_HEADERS=src/libmpg123/fmt123.h \
    pkgconfig_DATA=libmpg123.pc
}

build_glew() {
  # GLEW's own makefile for MinGW-w64: glew32.dll with libglew32.dll.a, linked
  # by ld without any C runtime. GLEW_NO_GLU keeps "Requires: glu" out of
  # glew.pc (MinGW-w64 has libglu32.a but no glu.pc). ld, unlike gcc, needs
  # to be told where the Windows system libraries are (LDFLAGS.EXTRA), which
  # keeps that folder out of glew.pc.
  local args=(SYSTEM=linux-mingw64 HOST="$host" CC="$CC" LD="$host-ld" STRIP=
              LDFLAGS.EXTRA=-L"$sysroot/lib"
              GLEW_PREFIX="$prefix" GLEW_DEST="$prefix" LIBDIR="$prefix/lib"
              GLEW_NO_GLU=-DGLEW_NO_GLU POPT="$opt_cflags"
              'LDFLAGS.GL=-lopengl32 -lgdi32 -luser32 -lkernel32')
  make -j"$jobs" "${args[@]}" glew.lib.shared
  make "${args[@]}" install.include install.pkgconfig
  install -d "$prefix/bin" "$prefix/lib"
  install -m 0755 lib/glew32.dll "$prefix/bin/"
  install -m 0644 lib/libglew32.dll.a "$prefix/lib/"
}

build_sdl() {
  # Regenerate the build system as Debian does (its patches change
  # configure.in, and the shipped libtool predates 64-bit MinGW).
  AUTOHEADER=true ACLOCAL="aclocal --force --install -I /usr/share/aclocal/ -I acinclude" \
    LIBTOOLIZE="libtoolize -fi" autoreconf -f -i
  # --disable-stdio-redirect: SDL_main writes no stdout.txt/stderr.txt beside
  # the program (a show may run from read-only media). pass_all: libtool
  # would not link the static-only libdxguid.a (GUIDs for the DirectX video
  # and sound drivers) into the DLL and would fall back to a static SDL.
  ./configure --host="$host" --prefix="$prefix" --disable-static --enable-shared \
    --disable-rpath --disable-stdio-redirect --disable-nasm \
    lt_cv_deplibs_check_method=pass_all \
    CFLAGS="$opt_cflags" LDFLAGS="$dll_ldflags"
  make -j"$jobs"
  make install-bin install-hdrs install-lib install-data
  # Debian's patch that keeps -lpthread out of sdl.pc also drops SDL_main's
  # libraries from it; on Windows a program needs them (sdl.pc's Cflags
  # rename main to SDL_main). The GUI subsystem (-mwindows), which upstream
  # adds too, is left to each program.
  sed -i -E 's/^(Libs: .*)-lSDL$/\1-lmingw32 -lSDLmain -lSDL/' "$prefix/lib/pkgconfig/sdl.pc"
  grep -q '^Libs: .*-lmingw32 -lSDLmain -lSDL$' "$prefix/lib/pkgconfig/sdl.pc"
}

# name | source package | Linux package whose version is built | build function
# | the DLL it installs
libraries=(
  "libpng|libpng1.6|libpng-dev|build_libpng|libpng16-16.dll"
  "libjpeg-turbo|libjpeg-turbo|libjpeg62-turbo-dev|build_libjpeg_turbo|libjpeg-62.dll"
  "mpg123|mpg123|libmpg123-dev|build_mpg123|libmpg123-0.dll"
  "glew|glew|libglew-dev|build_glew|glew32.dll"
  "sdl|libsdl1.2|libsdl1.2-dev|build_sdl|libSDL-1-2-0.dll"
)

# zlib1.dll (or whatever DLL libz.dll.a names) beside libpng's DLL, which
# imports it.
install_zlib_dll() {
  local dll d
  dll="$("$host-dlltool" -I "$sysroot/lib/libz.dll.a")"
  for d in "$sysroot/bin" "$sysroot/lib"; do
    if [ -f "$d/$dll" ]; then
      cmp -s "$d/$dll" "$prefix/bin/$dll" || install -D -m 0755 "$d/$dll" "$prefix/bin/$dll"
      return 0
    fi
  done
  die "$dll (named by $sysroot/lib/libz.dll.a) not found"
}
install_zlib_dll

for entry in "${libraries[@]}"; do
  IFS='|' read -r name srcpkg devpkg fn dll <<<"$entry"
  wanted="$(dpkg-query -W -f='${source:Version}' "$devpkg" 2>/dev/null)" ||
    die "$devpkg is not installed: run scripts/install-deps.sh"
  stamp="$stamps/$name.stamp"
  if [ -f "$stamp" ] && [ -f "$prefix/bin/$dll" ] &&
     grep -qxF "linux=$wanted" "$stamp" && grep -qxF "recipe=$RECIPE" "$stamp"; then
    note "$name: up to date ($(sed -n 's/^built=//p' "$stamp"))"
    continue
  fi
  fetch_source "$srcpkg" "$wanted"
  built="$(sed -n 's/^Version: //p' "$dsc" | head -n1)"
  note "$name: building $srcpkg $built"
  start=$SECONDS
  rm -f "$stamp"
  src="$work/build/$srcpkg"
  unpack_source "$dsc" "$src"
  # Not in an "if": errexit must stay in force inside the build function.
  set +e
  (set -e; cd "$src"; "$fn") >"$logs/$name.log" 2>&1
  rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    tail -n 40 "$logs/$name.log" >&2
    die "$name failed; the full log is $logs/$name.log"
  fi
  [ -f "$prefix/bin/$dll" ] || die "$name built no $dll; see $logs/$name.log"
  # The programs carry these DLLs; their symbol tables serve no one.
  "$host-strip" --strip-unneeded "$prefix/bin/$dll"
  printf 'source=%s\nlinux=%s\nbuilt=%s\nrecipe=%s\n' "$srcpkg" "$wanted" "$built" "$RECIPE" >"$stamp"
  note "$name: done in $((SECONDS - start)) s"
done

# libtool archives hold absolute paths and nothing a CMake build uses.
rm -f "$prefix"/lib/*.la

# ---------------------------------------------------------------------------
# Every DLL may import only the other DLLs here and parts of Windows.
"$(dirname "$0")/check-windows-imports.sh" "$prefix/bin" ||
  die "a DLL needs a DLL that the programs would not carry"
note "all DLLs in $prefix/bin import only each other and Windows ($SECONDS s)"
