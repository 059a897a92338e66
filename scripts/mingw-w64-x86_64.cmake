# CMake toolchain for building the Windows programs (64-bit) with MinGW-w64 on
# Debian. The posix-thread compilers are used because the player needs
# std::thread; the libraries the programs link against come from MinGW-w64
# itself (/usr/x86_64-w64-mingw32) and from the prefix that
# scripts/build-windows-deps.sh fills (EMBERWICK_WINDOWS_DEPS).
#
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=scripts/mingw-w64-x86_64.cmake \
#              [-DEMBERWICK_WINDOWS_DEPS=/path/to/deps] ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(EMBERWICK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${EMBERWICK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${EMBERWICK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${EMBERWICK_MINGW_TRIPLET}-windres)
# Without these CMake may pick the host's ar/ranlib, which cannot index
# PE objects.
set(CMAKE_AR ${EMBERWICK_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${EMBERWICK_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "Ranlib")

# Where the Windows builds of the player's libraries are installed.
set(EMBERWICK_WINDOWS_DEPS "${CMAKE_BINARY_DIR}/deps" CACHE PATH
    "Prefix holding the Windows builds of SDL, GLEW, libpng, libjpeg-turbo and mpg123")
# try_compile projects are configured from a fresh cache; hand the prefix on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES EMBERWICK_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${EMBERWICK_MINGW_TRIPLET} "${EMBERWICK_WINDOWS_DEPS}")
# Build tools are the host's; libraries, headers and CMake packages only ever
# the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config: only the target's .pc files, with their paths left as installed
# (they already name the prefix).
set(ENV{PKG_CONFIG_LIBDIR} "${EMBERWICK_WINDOWS_DEPS}/lib/pkgconfig:/usr/${EMBERWICK_MINGW_TRIPLET}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Lets CTest (and add_custom_command with the built programs) run the .exe
# files under Wine. Debian 12 has wine64 in /usr/bin with wine-stable, or
# only in /usr/lib/wine.
find_program(EMBERWICK_WINE64 NAMES wine64 wine64-stable
             PATHS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine NO_CMAKE_FIND_ROOT_PATH)
if(EMBERWICK_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${EMBERWICK_WINE64}")
endif()
