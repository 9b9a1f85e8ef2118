# Run by cpack between installing into its staging folders (one a package)
# and packing them, so that what the project installs meets Debian's rules as
# dh_strip and dh_compress would leave it: programs stripped, static libraries
# without their debug sections, no .comment or .note sections, manual pages
# compressed with gzip -9n; and the game's lintian overrides in place.
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(strip "${CPACK_BASTIONA_STRIP}")
if(NOT strip)
  find_program(strip strip REQUIRED)
endif()

function(run)
  execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Every staged file, whatever the folders above the prefix are called.
file(GLOB_RECURSE files "${stage}/*")

foreach(file IN LISTS files)
  if(file MATCHES "/(bin|games)/[^/]+$")
    run("${strip}" --remove-section=.comment --remove-section=.note "${file}")
  elseif(file MATCHES "\\.a$")
    run("${strip}" --strip-debug --remove-section=.comment --remove-section=.note
        --enable-deterministic-archives "${file}")
  elseif(file MATCHES "/share/man/man[^/]+/[^/]+$" AND NOT file MATCHES "\\.gz$")
    run(gzip -9n "${file}")
  endif()
  # The game's lintian overrides go into the package that holds the game's manual page.
  if(file MATCHES "^(.*/share)/man/man6/bastiona\\.6$")
    set(overrides "${CMAKE_MATCH_1}/lintian/overrides/bastiona")
    file(MAKE_DIRECTORY "${CMAKE_MATCH_1}/lintian/overrides")
    file(COPY_FILE "${CPACK_BASTIONA_OVERRIDES}" "${overrides}")
    file(CHMOD "${overrides}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
