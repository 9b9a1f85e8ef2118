# Finds what the two libraries stand on, each from the file that its installed
# package config uses too, and stops the build when something is missing. Each
# file is made here with the Debian packages its messages name.
include(${CMAKE_CURRENT_LIST_DIR}/DebianPackages.cmake)
bastiona_debian_packages(PKG_CONFIG_DEBIAN_PACKAGES pkg_config)
list(JOIN PKG_CONFIG_DEBIAN_PACKAGES " " PKG_CONFIG_DEBIAN_PACKAGES)
foreach(lib graphics_lib tonex_lib)
  string(TOUPPER ${lib} LIB)
  bastiona_debian_packages(${LIB}_DEBIAN_PACKAGES ${lib})
  list(JOIN ${LIB}_DEBIAN_PACKAGES " " ${LIB}_DEBIAN_PACKAGES)
  bastiona_pkg_config_modules(${LIB}_MODULES ${lib})
  list(JOIN ${LIB}_MODULES " " ${LIB}_MODULES)
  set(dependencies ${CMAKE_BINARY_DIR}/cmake/${lib}-dependencies.cmake)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${lib}-dependencies.cmake.in ${dependencies} @ONLY)
  include(${dependencies})
  if(${LIB}_MISSING)
    message(FATAL_ERROR "${lib} needs ${${LIB}_MISSING}")
  endif()
endforeach()
