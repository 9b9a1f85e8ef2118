# Installs both libraries for other programs (component "libraries"): headers,
# static libraries, the font, a pkg-config file and a CMake package for each
# (find_package(graphics_lib) / find_package(tonex_lib)), every one of them
# correct for any prefix and libdir, Debian's multiarch libdir included.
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

foreach(lib graphics_lib tonex_lib)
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
                cmake/${lib}-dependencies.cmake
          DESTINATION ${cmake_dir} COMPONENT libraries)
endforeach()
