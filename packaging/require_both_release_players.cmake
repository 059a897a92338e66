# Run by CPack once the package's files are staged, before the package is
# written: the package carries the release kit whole, so that the installed
# emberwick-release makes both archives. Without the Windows player (the
# cross-build has not run) no package is written.
file(GLOB_RECURSE staged LIST_DIRECTORIES false RELATIVE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/emberwick.exe" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/emberwick")
list(FILTER staged INCLUDE REGEX "/release-kit/(windows-x64/emberwick\\.exe|linux-x86_64/emberwick)$")
list(LENGTH staged players)
if(NOT players EQUAL 2)
  message(FATAL_ERROR "the release kit lacks its Windows player: run scripts/build-windows.sh before "
    "making the package, which carries both players so that emberwick-release makes both archives")
endif()
