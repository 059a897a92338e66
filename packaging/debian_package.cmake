# The Debian package, made by CPack: "cmake --build build --target package"
# writes emberwick_<version>_<arch>.deb into the build folder. It holds what the
# install rules put under the prefix /usr, plus the documents below.

# The package's documents: the copyright file as it is, the changelog compressed.
# The changelog's latest entry names the version the package gets.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog EMBERWICK_CHANGELOG_HEAD LIMIT_COUNT 1)
if(NOT EMBERWICK_CHANGELOG_HEAD MATCHES "^emberwick \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog has no entry for version ${PROJECT_VERSION} at its top")
endif()
set(EMBERWICK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/emberwick)
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  COMMENT "Compressing the changelog")
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${EMBERWICK_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME emberwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Emberwick authors")
set(EMBERWICK_PACKAGE_MAINTAINER "Emberwick maintainers <maintainers@emberwick.example>"
  CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${EMBERWICK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${EMBERWICK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual demo with its capture and studio tools")
# CPack writes the summary as the first line and this text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Emberwick plays one fixed production of about two minutes: OpenGL scenes,
picture layers and sync-track animation in step with its soundtrack, after a
setup dialog that picks the resolution and the display options.
.
emberwick-capture renders the show offline to PNG pictures or, with ffmpeg,
to a video. emberwick-studio plays it in a window with seek, pause, loop
and live reload of the production's files, for the people who make it.")
# "games" would ask for the programs in /usr/games; they are in /usr/bin, and
# the package shows, captures and edits an audiovisual production.
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ffmpeg encodes the capture's videos; Xvfb is the display of a capture on a
# machine without one.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg, xvfb")
# Folders that the staging makes are 0755 whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# CPack runs the install rules with this prefix and DESTDIR set to its staging
# folder, so the paths the rules write into files (the launcher's, the manual
# pages') name /usr.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Both players of the release kit, or no package (the Windows one comes from
# scripts/build-windows.sh).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/require_both_release_players.cmake)
include(CPack)
