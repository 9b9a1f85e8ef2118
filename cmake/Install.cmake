# Installs both libraries for other programs (component "libraries"): headers,
# static libraries, the font, a pkg-config file, a CMake package
# (find_package(graphics_lib) / find_package(tonex_lib)) and a manual page for
# each, every one of them correct for any prefix and libdir, Debian's
# multiarch libdir included. On Windows the installation goes into the zip
# (scripts/build-windows.sh), beside the libraries both stand on: no manual
# pages, and CMake packages that find those libraries in the same tree.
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

# A program's flags; on Windows also what shows M_PI under any standard, as
# the CMake targets have it (CMakeLists.txt).
set(PC_CFLAGS "-I\${includedir}")
if(WIN32)
  string(APPEND PC_CFLAGS " -D_USE_MATH_DEFINES")
endif()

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
# Each library's modules, those of the platform it is built for
# (dependencies.txt, read by cmake/Dependencies.cmake). And what PortMidi
# needs besides in a program linked whole (-static), which it ships no
# pkg-config file to say.
set(GRAPHICS_LIB_PC_REQUIRES "${GRAPHICS_LIB_MODULES}")
set(TONEX_LIB_PC_REQUIRES "${TONEX_LIB_MODULES}")
set(PORTMIDI_STATIC_LIBS "")
if(WIN32)
  set(PORTMIDI_STATIC_LIBS winmm)
endif()
list(TRANSFORM PORTMIDI_STATIC_LIBS PREPEND -l OUTPUT_VARIABLE PORTMIDI_PC_LIBS_PRIVATE)
list(JOIN PORTMIDI_PC_LIBS_PRIVATE " " PORTMIDI_PC_LIBS_PRIVATE)

# bundled_import(VARIABLE TARGET LIBRARY...): appends to VARIABLE the code of a
# package's dependency file that makes the imported target TARGET of the
# libraries in the package's own tree (the Windows zip), with no pkg-config.
# The libraries are given by name, so that the linker takes a DLL's import
# library, or with -static the static library; those only a static link needs
# cost nothing otherwise. Each is named once, where pkg-config named it last,
# which keeps every library before those it needs.
function(bundled_import variable target)
  set(libraries ${ARGN})
  list(REVERSE libraries)
  list(REMOVE_DUPLICATES libraries)
  list(REVERSE libraries)
  string(APPEND ${variable} "if(NOT TARGET ${target})
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES \"\${_bastiona_prefix}/include\"
    INTERFACE_LINK_DIRECTORIES \"\${_bastiona_prefix}/lib\"
    INTERFACE_LINK_LIBRARIES \"${libraries}\")
endif()
")
  set(${variable} "${${variable}}" PARENT_SCOPE)
endfunction()
set(graphics_lib_BUNDLED_IMPORTS "")
set(tonex_lib_BUNDLED_IMPORTS "")
if(WIN32)
  bundled_import(graphics_lib_BUNDLED_IMPORTS PkgConfig::ALLEGRO ${ALLEGRO_STATIC_LIBRARIES})
  bundled_import(tonex_lib_BUNDLED_IMPORTS PkgConfig::TONEX_AUDIO ${TONEX_AUDIO_STATIC_LIBRARIES})
  bundled_import(tonex_lib_BUNDLED_IMPORTS PortMidi::PortMidi portmidi ${PORTMIDI_STATIC_LIBS})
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
  if(NOT WIN32)
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT libraries)
  endif()

  set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${lib})
  install(TARGETS ${lib} EXPORT ${lib}Targets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libraries)
  install(FILES include/${lib}.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT libraries)
  install(EXPORT ${lib}Targets NAMESPACE ${lib}:: DESTINATION ${cmake_dir} COMPONENT libraries)

  configure_file(cmake/${lib}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${lib}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${lib}.pc DESTINATION ${pc_dir} COMPONENT libraries)

  # Each package finds only what its own library stands on: through
  # pkg-config, as the build did; on Windows, in the package's own tree.
  set(BASTIONA_LIB ${lib})
  string(TOUPPER ${lib} BASTIONA_LIB_UPPER)
  configure_package_config_file(cmake/libConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${lib}Config.cmake INSTALL_DESTINATION ${cmake_dir})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${lib}ConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  set(dependencies ${CMAKE_BINARY_DIR}/cmake/${lib}-dependencies.cmake)
  if(WIN32)
    set(BUNDLED_IMPORTS "${${lib}_BUNDLED_IMPORTS}")
    set(dependencies ${CMAKE_BINARY_DIR}/cmake/bundled/${lib}-dependencies.cmake)
    configure_file(cmake/bundled-dependencies.cmake.in ${dependencies} @ONLY)
  endif()
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${lib}Config.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/${lib}ConfigVersion.cmake ${dependencies}
          DESTINATION ${cmake_dir} COMPONENT libraries)
endforeach()
