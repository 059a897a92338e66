# The Windows programs: emberwick.exe and emberwick-capture.exe, cross-built
# with MinGW-w64 (scripts/mingw-w64-x86_64.cmake) against the libraries that
# scripts/build-windows-deps.sh builds into EMBERWICK_WINDOWS_DEPS. Everything
# lands in one folder, the build folder: the programs, the DLLs they load and
# the production's Data tree, which the Linux build in EMBERWICK_HOST_BUILD
# made (its generators and the dialog's pictures are drawn by host programs).
set(EMBERWICK_HOST_BUILD "" CACHE PATH "The Linux build folder whose Data tree and make_pictures the Windows build takes")
if(NOT EXISTS "${EMBERWICK_HOST_BUILD}/Data" OR NOT EXISTS "${EMBERWICK_HOST_BUILD}/resources/make_pictures")
  message(FATAL_ERROR "EMBERWICK_HOST_BUILD must name a Linux build folder (with Data and resources/make_pictures)")
endif()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# Windows 7 and later (CancelIoEx); no min/max macros over the standard library's.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX)
# The C and C++ runtimes and the threads library linked in: the programs need
# no MinGW DLL on the party's machine.
add_link_options(-static-libgcc -static-libstdc++ -static)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
find_path(GLEW_INCLUDE_DIR GL/glew.h REQUIRED)
find_library(GLEW_LIBRARY NAMES glew32.dll glew32 REQUIRED)
add_library(emberwick_glew INTERFACE)
target_include_directories(emberwick_glew INTERFACE ${GLEW_INCLUDE_DIR})
target_link_libraries(emberwick_glew INTERFACE ${GLEW_LIBRARY} glu32 opengl32)

# The version as a header, for the capture's --version.
configure_file(resources/emberwick_version.h.in ${CMAKE_BINARY_DIR}/generated/emberwick_version.h @ONLY)
add_library(emberwick_version INTERFACE)
target_include_directories(emberwick_version INTERFACE ${CMAKE_BINARY_DIR}/generated)

# The DevIL calls of the texture store and the frame writer, answered by our
# own layer on libpng and libjpeg-turbo (DevIL has no Windows build here).
add_library(emberwick_devil_windows STATIC platform/devil_layer/devil_layer.cpp platform/devil_layer/il_shim.cpp)
target_include_directories(emberwick_devil_windows PUBLIC ${CMAKE_SOURCE_DIR}/platform/devil_layer)
target_link_libraries(emberwick_devil_windows PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB)

# The subsystems, as on Linux.
file(GLOB_RECURSE EMBERWICK_CORE_SOURCES CONFIGURE_DEPENDS
  app/*.cpp sync/*.cpp assets/*.cpp render/*.cpp watch/*.cpp)
list(FILTER EMBERWICK_CORE_SOURCES EXCLUDE REGEX ".*/app/main\\.cpp$")
add_library(emberwick_core STATIC ${EMBERWICK_CORE_SOURCES})
target_include_directories(emberwick_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(emberwick_core PUBLIC
  PkgConfig::SDL emberwick_glew emberwick_devil_windows ZLIB::ZLIB Threads::Threads)

# The Windows platform layer, with what both platforms share (platform/common/).
file(GLOB EMBERWICK_PLATFORM_SOURCES CONFIGURE_DEPENDS platform/windows/*.cpp platform/common/*.cpp)
# The exports that ask hybrid laptops for the discrete GPU belong in each
# program itself.
set(EMBERWICK_DISCRETE_GPU ${CMAKE_SOURCE_DIR}/platform/windows/discrete_gpu_windows.cpp)
list(REMOVE_ITEM EMBERWICK_PLATFORM_SOURCES ${EMBERWICK_DISCRETE_GPU})
add_library(emberwick_platform_windows STATIC ${EMBERWICK_PLATFORM_SOURCES})
target_include_directories(emberwick_platform_windows PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(emberwick_platform_windows PUBLIC
  PkgConfig::SDL PkgConfig::MPG123 emberwick_glew Threads::Threads user32 gdi32 comctl32 ole32)

# The dialog's banner as a bitmap and the icon, drawn by the host's
# make_pictures, for the resource script.
set(EMBERWICK_PICTURES ${CMAKE_BINARY_DIR}/resources)
add_custom_command(OUTPUT ${EMBERWICK_PICTURES}/banner.bmp ${EMBERWICK_PICTURES}/emberwick.ico
  COMMAND ${CMAKE_COMMAND} -E make_directory ${EMBERWICK_PICTURES}
  COMMAND ${EMBERWICK_HOST_BUILD}/resources/make_pictures ${EMBERWICK_PICTURES}/banner.png
    ${EMBERWICK_PICTURES}/emberwick.png ${EMBERWICK_PICTURES}/banner.bmp ${EMBERWICK_PICTURES}/emberwick.ico
  COMMENT "Drawing the banner and the icon")
add_custom_target(emberwick_pictures DEPENDS ${EMBERWICK_PICTURES}/banner.bmp ${EMBERWICK_PICTURES}/emberwick.ico)
set_source_files_properties(resources/emberwick.rc PROPERTIES
  OBJECT_DEPENDS "${EMBERWICK_PICTURES}/banner.bmp;${EMBERWICK_PICTURES}/emberwick.ico;${CMAKE_SOURCE_DIR}/resources/emberwick.manifest")

# The player: a GUI program (no console window); SDL's WinMain (SDLmain, which
# the SDL package names) calls its main.
add_executable(emberwick WIN32 app/main.cpp ${EMBERWICK_DISCRETE_GPU} resources/emberwick.rc)
target_include_directories(emberwick PRIVATE ${EMBERWICK_PICTURES} ${CMAKE_SOURCE_DIR}/resources)
add_dependencies(emberwick emberwick_pictures)
target_link_libraries(emberwick PRIVATE emberwick_core emberwick_platform_windows PkgConfig::SDL)

# The capture: a console program, as it is run from a shell.
add_executable(emberwick-capture
  capture/main.cpp capture/capture_audio.cpp capture/capture_message_box.cpp capture/profile_capture.cpp
  capture/capture_options.cpp capture/option_values.cpp capture/progress_bar.cpp capture/frame_writer.cpp
  capture/profile_report.cpp capture/video_arguments.cpp
  capture/windows/capture_system_windows.cpp capture/windows/virtual_display_windows.cpp
  capture/windows/video_encoder_windows.cpp capture/windows/profile_plot_windows.cpp
  ${EMBERWICK_DISCRETE_GPU} resources/emberwick.rc)
target_include_directories(emberwick-capture PRIVATE ${EMBERWICK_PICTURES} ${CMAKE_SOURCE_DIR}/resources)
add_dependencies(emberwick-capture emberwick_pictures)
target_link_libraries(emberwick-capture PRIVATE
  emberwick_version emberwick_core emberwick_platform_windows PkgConfig::SDL)

# Beside the programs: the DLLs they load and the Data tree (without the
# studio's record of where the tracks came from).
file(GLOB EMBERWICK_DEPENDENCY_DLLS ${EMBERWICK_WINDOWS_DEPS}/bin/*.dll)
find_file(EMBERWICK_ZLIB_DLL zlib1.dll PATHS /usr/x86_64-w64-mingw32/bin /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH)
if(EMBERWICK_ZLIB_DLL)
  list(APPEND EMBERWICK_DEPENDENCY_DLLS ${EMBERWICK_ZLIB_DLL})
endif()
add_custom_target(emberwick_folder ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${EMBERWICK_DEPENDENCY_DLLS} ${CMAKE_BINARY_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/Data
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${EMBERWICK_HOST_BUILD}/Data ${CMAKE_BINARY_DIR}/Data
  COMMAND ${CMAKE_COMMAND} -E rm -f ${CMAKE_BINARY_DIR}/Data/Rocket/choreography.source
  COMMENT "Putting the DLLs and the Data tree beside the programs")

if(EMBERWICK_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
