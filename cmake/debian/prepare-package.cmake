# Run by cpack between installing into its staging folder and packing it, so
# that whatever the project installs meets Debian's rules: manual pages
# compressed with gzip -9n, and the section games only when a game is in
# /usr/games, where Debian keeps games (a program elsewhere in a package of
# section games is an error to lintian).
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*")
foreach(page IN LISTS pages)
  if(NOT page MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9n "${page}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

file(GLOB games "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/games/*")
if(games)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
else()
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
endif()
