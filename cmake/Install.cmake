# Installs both libraries for other programs (component "libraries"): headers,
# static libraries, the font, a pkg-config file, a CMake package
# (find_package(graphics_lib) / find_package(tonex_lib)) and a manual page for
# each, every one of them correct for any prefix and libdir, Debian's
# multiarch libdir included.
include(CMakePackageConfigHelpers)

install(FILES data/fixed_font.tga DESTINATION ${GRAPHICS_LIB_INSTALL_DATADIR} COMPONENT libraries)

# A path of the install tree as the pkg-config files name it: relative to the
# file's own folder, so that a tree unpacked anywhere (DESTDIR, dpkg-deb -x)
# still works; absolute when it lies outside the prefix.
set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
set(PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()

set(PORTMIDI_PC_LIBS "-lportmidi")
if(PORTTIME_LIBRARY)
  string(APPEND PORTMIDI_PC_LIBS " -lporttime")
endif()
# Both libraries look up a dependency's symbols at run time.
set(DL_PC_LIBS "")
if(CMAKE_DL_LIBS)
  set(DL_PC_LIBS "-l${CMAKE_DL_LIBS}")
endif()
string(APPEND PORTMIDI_PC_LIBS " ${DL_PC_LIBS}")
# On Linux tonex_lib calls ALSA's sequencer itself.
set(TONEX_LIB_PC_REQUIRES "portaudio-2.0 sndfile")
if(NOT WIN32)
  string(APPEND TONEX_LIB_PC_REQUIRES " alsa")
endif()

foreach(lib graphics_lib tonex_lib)
  # The manual page is made from the block at the top of the header, the
  # library's manual, whenever the library is built.
  if(lib STREQUAL "graphics_lib")
    set(see_also "tonex_lib(3),pkg-config(1)")
  else()
    set(see_also "graphics_lib(3),pkg-config(1)")
  endif()
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${lib}.3)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DHEADER=${CMAKE_CURRENT_SOURCE_DIR}/include/${lib}.h -DPAGE=${page}
            -DLIB=${lib} -DVERSION=${PROJECT_VERSION} -DSEE_ALSO=${see_also}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/manpage-from-header.cmake
    DEPENDS include/${lib}.h cmake/manpage-from-header.cmake
    COMMENT "Writing the manual page ${lib}(3)" VERBATIM)
  add_custom_target(${lib}_manual DEPENDS ${page})
  add_dependencies(${lib} ${lib}_manual)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT libraries)

  set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${lib})
  install(TARGETS ${lib} EXPORT ${lib}Targets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libraries)
  install(FILES include/${lib}.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT libraries)
  install(EXPORT ${lib}Targets NAMESPACE ${lib}:: DESTINATION ${cmake_dir} COMPONENT libraries)

  configure_file(cmake/${lib}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${lib}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${lib}.pc DESTINATION ${pc_dir} COMPONENT libraries)

  # Each package finds only what its own library stands on.
  set(BASTIONA_LIB ${lib})
  string(TOUPPER ${lib} BASTIONA_LIB_UPPER)
  configure_package_config_file(cmake/libConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${lib}Config.cmake INSTALL_DESTINATION ${cmake_dir})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${lib}ConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${lib}Config.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/${lib}ConfigVersion.cmake
                ${CMAKE_BINARY_DIR}/cmake/${lib}-dependencies.cmake
          DESTINATION ${cmake_dir} COMPONENT libraries)
endforeach()
