# Installs both libraries for other programs: headers, static libraries, a
# pkg-config file for each, and a CMake package config for each
# (find_package(graphics_lib) / find_package(tonex_lib)).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(BASTIONA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake)
set(PORTMIDI_PC_LIBS "-lportmidi")
if(PORTTIME_LIBRARY)
  string(APPEND PORTMIDI_PC_LIBS " -lporttime")
endif()

install(FILES cmake/Dependencies.cmake DESTINATION ${BASTIONA_CMAKE_DIR}/bastiona
        RENAME bastiona-dependencies.cmake)

foreach(lib graphics_lib tonex_lib)
  install(TARGETS ${lib} EXPORT ${lib}Targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES include/${lib}.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT ${lib}Targets NAMESPACE ${lib}:: DESTINATION ${BASTIONA_CMAKE_DIR}/${lib})

  configure_file(cmake/${lib}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${lib}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${lib}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

  set(BASTIONA_LIB ${lib})
  configure_package_config_file(cmake/libConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${lib}Config.cmake
    INSTALL_DESTINATION ${BASTIONA_CMAKE_DIR}/${lib})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${lib}ConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${lib}Config.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/${lib}ConfigVersion.cmake
          DESTINATION ${BASTIONA_CMAKE_DIR}/${lib})
endforeach()
